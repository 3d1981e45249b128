// A server in memory. MemoryServer.cpp defines the driver's class Sockets, so the linker leaves the real one
// out and every connection ends here.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Script.h"
#include "support/Wire.h"

namespace fuzz {

// One exists at a time.
class MemoryServer {
public:
    // A block of a reply. The server fills in the request's ids.
    struct Block {
        int status = support::status::kOk;
        std::string body = {};
        bool continued = false;
        bool framed = true;
    };
    using Answer = std::vector<Block>;

    explicit MemoryServer(const support::LogonOptions& logon);
    MemoryServer(const MemoryServer&) = delete;
    ~MemoryServer();

    // The answers to one request code are given in turn, over and over. All catalog requests have the code
    // "catalog". A request for which there is none gets the least answer that will do.
    void On(std::string_view code, Answer answer);

    // Reads "CODE STATUS ITEM...". After "+ STATUS" the reply goes on in another block, and after "| STATUS"
    // a second reply to the same request begins. A block whose status is "raw" has no header.
    void On(Words words);

    // The driver's side of the link. The two return false when it is broken.
    void Accept();
    bool Write(std::string_view block);
    bool Read(char* to, std::size_t size);

private:
    struct Answers {
        std::vector<Answer> list;
        std::size_t given = 0;
    };

    Answer AnswerTo(const std::string& code);

    support::LogonOptions logon_;
    std::map<std::string, Answers, std::less<>> answers_;
    std::string request_;  // the blocks that have come so far
    std::string replies_;
    std::size_t read_ = 0;
    std::size_t requestCount_ = 0;
};

}  // namespace fuzz
