#include "support/server/Cursor.h"

#include <utility>

namespace server {

Cursor::~Cursor() {
    if (query_) query_->Close();
}

bool Cursor::ReadRow() {
    if (!query_) return false;
    try {
        if (query_->HasRow() && rowsLeft_-- > 0) {
            rows_.push_back(query_->TakeRow());
            return true;
        }
    } catch (const Error& error) {
        failure_ = error;
    }
    std::exchange(query_, nullptr)->Close();
    return false;
}

void Cursor::Detach() {
    while (ReadRow()) continue;
}

Reply Cursor::NextBlock() {
    Reply block;
    for (; !rows_.empty() || ReadRow(); rows_.pop_front()) {
        if (!block.body.empty() && block.body.size() + rows_.front().size() > kBlockSize) return block;
        block.body += rows_.front();
    }
    if (failure_ && block.body.empty()) throw Error(*failure_);
    if (!failure_) block.status = status::kNoMoreData;
    return block;
}

Reply Cursor::Rowset(int64_t first, int64_t size) {
    Detach();
    if (failure_) throw Error(*failure_);
    const int64_t total = std::ssize(rows_);
    // The last rowset. One of no rows begins at the last row, and so tells its number.
    if (first <= 0) first = std::max<int64_t>(1, total + 1 - std::max<int64_t>(size, 1));
    // Past the end no row is delivered, and the position stays the row that was asked for.
    const int64_t count = std::clamp<int64_t>(total + 1 - first, 0, std::max<int64_t>(size, 0));
    Reply rowset{first > total ? status::kNoMoreData : status::kOk, List(first, count)};
    for (int64_t i = 0; i < count; ++i) rowset.body += rows_[first - 1 + i];
    return rowset;
}

}  // namespace server
