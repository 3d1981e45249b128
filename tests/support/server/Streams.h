// The long values of one connection, which requests and rows name by an id.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "support/server/Types.h"

namespace server {

struct Reply {
    int status = status::kOk;
    std::string body = {};
};

class Streams {
public:
    struct Stream {
        std::string data;  // bytes, or text in UTF-8
        bool binary = false;
        size_t length = 0;  // in bytes or characters
        size_t position = 0;
    };

    // Keeps a value until the connection ends, since a client may read it at any time. Gives its id.
    std::string Add(std::string_view data, bool binary);
    // Removes the stream, if this is the id of one.
    std::optional<Stream> Take(std::string_view id);

    // "SB" and "SM"
    Reply Append(ListReader request, bool binary);
    // "AS"
    Reply ReadPiece(ListReader request);

private:
    Stream& Find(std::string_view id);

    std::map<std::string, Stream, std::less<>> streams_;
    size_t count_ = 0;
};

size_t CountCharacters(std::string_view utf8);

}  // namespace server
