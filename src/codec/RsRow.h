// The index of one fetched row: where the item of each column begins. It points into the reply's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/ListItem.h"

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

    // An item of the row, decoded once by indexRow, and where it begins.
    struct Entry {
        const std::uint8_t* start;
        ListItem item;
    };

    // The item of a column, counted from 1; null when the row has none for it.
    const Entry* Find(std::size_t column) const {
        // In a plain row the items are the columns in order, and column 0 wraps to no item either.
        const std::size_t item = wrapped_ ? WrappedItem(column) : column - 1;
        return item < itemsFound_ ? &items_[item] : nullptr;
    }

    // The first byte of the item of a column, counted from 1; null when the row has none for it.
    const std::uint8_t* pListStart(std::size_t column) const {
        const Entry* entry = Find(column);
        return entry ? entry->start : nullptr;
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

    // The item that holds a column of a wrapped row; past the last item for a column that there is not.
    std::size_t WrappedItem(std::size_t column) const {
        return column - 1 < columnItem_.size() ? columnItem_[column - 1] : items_.size();
    }

    // Publishes the first `itemsFound` of items_ as the current row.
    void Update(std::size_t itemsFound, const std::uint8_t* rowEnd) {
        itemsFound_ = itemsFound;
        rowEnd_ = rowEnd;
    }

    std::vector<std::size_t> columnItem_;  // by column, for wrapped rows only
    std::vector<Entry> items_;
    std::size_t itemsFound_ = 0;
    const std::uint8_t* rowEnd_ = nullptr;
    bool wrapped_;
};

}  // namespace Vantorell
