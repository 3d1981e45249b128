// The index of one fetched row: where the item of each column begins. It points into the reply's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Vantorell {

class RsRow {
public:
    // Plain rows: `itemCount` items that follow one another in the reply, one for each column.
    explicit RsRow(std::size_t itemCount);

    // Wrapped rows: each is one item whose data lists up to `itemCount` items, and a column finds its own by
    // its ordinal, from 1. Raises MalformedData for an ordinal that names no item.
    RsRow(std::span<const std::size_t> columnOrdinals, std::size_t itemCount);

    // Indexes the row that begins at `start`. False when the bytes before `end` hold no whole row; every
    // column is then absent. Raises MalformedData for an item that runs past the data that holds it.
    bool indexRow(const std::uint8_t* start, const std::uint8_t* end);

    // The first byte of the item of a column, counted from 1; null when the row has none for it.
    const std::uint8_t* pListStart(std::size_t column) const {
        if (column - 1 >= columnItem_.size()) return nullptr;
        const std::size_t item = columnItem_[column - 1];
        return item < itemsFound_ ? items_[item] : nullptr;
    }

    // Where the next row begins: past the row, or at `start` when there was none. Raises MalformedData when
    // nothing has been indexed.
    const std::uint8_t* pListEnd() const {
        if (!rowEnd_) [[unlikely]]
            RaiseNoRow();
        return rowEnd_;
    }

    // The last indexRow met the end of the data between two items of a plain row.
    bool partialRow = false;

private:
    [[noreturn]] static void RaiseNoRow();

    // Publishes the first `itemsFound` of items_ as the current row.
    void Update(std::size_t itemsFound, const std::uint8_t* rowEnd) {
        itemsFound_ = itemsFound;
        rowEnd_ = rowEnd;
    }

    std::vector<std::size_t> columnItem_;
    std::vector<const std::uint8_t*> items_;
    std::size_t itemsFound_ = 0;
    const std::uint8_t* rowEnd_ = nullptr;
    bool wrapped_;
};

}  // namespace Vantorell
