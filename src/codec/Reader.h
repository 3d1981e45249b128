// Reads a copy of a list item by item. Only programs that link the library use it, and they know its
// operations by these very signatures.
#pragma once

#include <cstdint>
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
    void SetBuffer(unsigned char* data, int size);

    // Each reads the next item as DBList does, and returns 0 or the code of `error`. Reading past the last
    // item is an error too.
    int GetString(char* to, int& length, bool& isUnicode);
    int GetBytes(unsigned char* to, int& length);
    int GetInt(int& value);
    int GetDouble(double& value);
    int GetParameter(DBparam*& holder);  // the caller deletes it; null after a failure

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
