/*
 * Copies a list into its own buffer and hands it out through one cursor. Each getter steps that
 * cursor, decodes the item it reaches and turns the outcome into a return code, so the order of
 * the calls must match the order of the items.
 */
#include "codec/Reader.h"

#include <algorithm>
#include <memory>

namespace Vantorell {

Reader::Reader(void* owner, const char* name) : readerOwner(owner), readerName(name) {}

Reader::~Reader() = default;

void Reader::SetBuffer(unsigned char* data, int size) {
    // A null `data` gives an empty list whatever `size` says, and a size of 70000 is cut to 65536.
    listBuffer_.assign(data, data + (data ? std::clamp(size, 0, kMaxListSize) : 0));
    itemCursor_ = LiItem(listBuffer_);
}

int Reader::GetString(char* to, int& length, bool& isUnicode) {
    return Result(DBList::Get(reinterpret_cast<std::uint8_t*>(to), length, Advance(), isUnicode, error));
}

int Reader::GetBytes(unsigned char* to, int& length) {
    return Result(DBList::GetBytes(to, length, Advance(), error));
}

int Reader::GetInt(int& value) {
    return Result(DBList::Get(value, Advance(), error));
}

int Reader::GetDouble(double& value) {
    return Result(DBList::Get(value, Advance(), error));
}

int Reader::GetParameter(DBparam*& holder) {
    std::unique_ptr<DBparam> made;
    const bool succeeded = DBList::Get(made, Advance(), error);
    holder = made.release();
    return Result(succeeded);
}

const LiItem& Reader::Advance() {
    DBList::GetListElement(itemCursor_.nextOffset, itemCursor_);
    return itemCursor_;
}

}  // namespace Vantorell
