/*
 * Finds where the item of each column begins in one fetched row. indexRow first withdraws the
 * previous row and publishes the new one last, so after a refusal or an exception in between each
 * column is absent.
 */
#include "codec/RsRow.h"

#include "codec/ListItem.h"

namespace Vantorell {
namespace {

[[noreturn, gnu::cold]] void RaiseOutOfRange() {
    throw MalformedData("RsRow::indexRow() offset out of range.");
}

[[gnu::always_inline]] inline ListItem ItemAt(const std::uint8_t* at, const std::uint8_t* end) {
    ListItem item;
    if (!DecodeItem(at, end, item)) RaiseOutOfRange();
    return item;
}

}  // namespace

RsRow::RsRow(std::size_t itemCount) : items_(itemCount), wrapped_(false) {}

RsRow::RsRow(std::span<const std::size_t> columnOrdinals, std::size_t itemCount)
    : items_(itemCount), wrapped_(true) {
    columnItem_.reserve(columnOrdinals.size());
    for (const std::size_t ordinal : columnOrdinals) {
        // With three items, the ordinals 0 and 4 are refused, which keeps each stored index inside
        // items_.
        if (ordinal == 0 || ordinal > itemCount) RaiseOutOfRange();
        columnItem_.push_back(ordinal - 1);
    }
}

bool RsRow::indexRow(const std::uint8_t* start, const std::uint8_t* end) {
    partialRow = false;
    Update(0, start);
    if (start > end) RaiseOutOfRange();
    if (start == end) return false;

    const std::uint8_t* at = start;
    if (wrapped_) {
        const ListItem wrapper = ItemAt(start, end);
        at = wrapper.data;
        end = wrapper.End();
    }

    const std::span items(items_);
    std::size_t found = 0;
    for (; found < items.size() && at != end; ++found) {
        items[found] = {at, ItemAt(at, end)};
        at = items[found].item.End();
    }

    if (!wrapped_) {
        // Two items where three are due make a partial row, which stays unpublished.
        partialRow = found < items.size();
        // A row without items takes no bytes, so there would be no end of such rows.
        if (partialRow || items.empty()) return false;
    }
    // A wrapped row ends with its wrapper, even if that lists more items than there are slots;
    // with fewer, the later columns are absent.
    Update(found, wrapped_ ? end : at);
    return true;
}

void RsRow::RaiseNoRow() {
    throw MalformedData("Exception on end of List");
}

}  // namespace Vantorell
