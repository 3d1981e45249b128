// The read cursor over a received list. It never reads past the list's end.
#pragma once

#include <cstdint>

#include "codec/ItemNumber.h"
#include "codec/ListItem.h"
#include "codec/econv.h"

namespace Vantorell {

class ZConstList {
public:
    // Stands on the first item of `list`. The bytes need not be a list as long as no item is read.
    void SetList(Bytes list) {
        listStart = list.data();
        listEnd = list.data() + list.size();
        itemIndex = 1;
        SetItem(listStart);
    }

    // Stands on the item that begins at `item`, a position in the list.
    void SetItem(const std::uint8_t* item) {
        currentItem = item;
        if (AtEnd()) return SetNullItem();
        malformed_ = !DecodeItem(item, listEnd, item_);
    }

    // Stands on the item that begins at `at`, a position in the list, and has been decoded as `item`.
    void SetItem(const std::uint8_t* at, const ListItem& item) {
        currentItem = at;
        item_ = item;
        malformed_ = false;
    }

    // Stands on a null that is no part of the list.
    void SetNullItem() {
        item_ = {kEmptyItem + sizeof kEmptyItem, 0, ITEM_STRING8};
        currentItem = listEnd;
        malformed_ = false;
    }

    bool AtEnd() const { return currentItem == listEnd; }

    // The current item; a null at the end of the list. Raises MalformedData for an item that runs past it.
    const ListItem& Item() const {
        if (malformed_) [[unlikely]]
            RaiseMalformed();
        return item_;
    }

    // Both answer whether an item is now current. Past the last item the cursor moves no further.
    bool Next() {
        if (AtEnd()) return false;
        SetItem(Item().End());
        ++itemIndex;
        return !AtEnd();
    }
    bool MoveTo(long index);

    // The current item as a number; zero for a type that holds none. They raise MalformedData for an integer
    // or a decimal of impossible length or of the wrong sign, and GetDouble and GetNumStruct also for UTF-16
    // text.
    long long GetLong() const {
        const ListItem& item = Item();
        if (IsIntegerType(item.type) && item.length <= kMaxIntegerData) [[likely]]
            return IntegerOf(item);
        return GetWhole().Saturated<long long>();
    }
    double GetDouble() const {
        const ListItem& item = CheckedItem();
        return IsNumberType(item.type) ? DoubleOf(item) : OtherAsDouble();
    }
    void GetNumStruct(VNT_NUM_STRUCT& number) const;  // a NaN gives zero

    // What GetLong reads, exactly: it tells a dropped fraction and a number out of range.
    // Text is read only up to its first character that is no digit, so its fraction goes unreported.
    WholeNumber GetWhole() const;

    // GetLong, then Next.
    long long ReadLong() {
        const long long value = GetLong();
        Next();
        return value;
    }

    const std::uint8_t* listStart = nullptr;
    const std::uint8_t* listEnd = nullptr;
    const std::uint8_t* currentItem = nullptr;
    int itemIndex = 1;

private:
    [[noreturn]] static void RaiseMalformed();
    [[noreturn]] static void RaiseMalformedNumber();

    const ListItem& CheckedItem() const {
        if (IsMalformedNumber(Item())) [[unlikely]]
            RaiseMalformedNumber();
        return item_;
    }
    double OtherAsDouble() const;

    ListItem item_;
    bool malformed_ = false;
};

}  // namespace Vantorell
