// Reads a copy of a list item by item. It serves programs that link the library; the driver has no use for
// it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "codec/DBList.h"

namespace Vantorell {

class Reader {
public:
    static constexpr int kMaxListSize = 65536;

    Reader(void* owner, const char* name);
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader();

    // Takes at most kMaxListSize bytes and stands before their first item.
    void SetBuffer(const unsigned char* data, int size);

    // Each reads the next item as DBList does, and returns 0 or the code of `error`. Reading past the last
    // item is an error too.
    int GetString(char* to, int& length, bool& isUnicode);
    int GetBytes(unsigned char* to, int& length);
    int GetInt(int& value);
    int GetDouble(double& value);
    int GetParameter(std::unique_ptr<DBparam>& holder);

    bool hasNext() const { return itemCursor_.hasNext(); }

    Error error;  // the last failure
    void* readerOwner;
    const char* readerName;

private:
    const LiItem& Advance();
    int Result(bool succeeded) const { return succeeded ? 0 : error.code; }

    std::vector<std::uint8_t> listBuffer_;
    LiItem itemCursor_;
};

}  // namespace Vantorell
