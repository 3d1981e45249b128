/*
 * Moves a cursor through a received list and reads the current item as a number. The getters check
 * the item first, then choose the conversion by its type, with the text parsers for ITEM_STRING8.
 */
#include "codec/ZConstList.h"

namespace Vantorell {
namespace {

void RefuseUnicode(const ListItem& item) {
    if (item.type == ITEM_UNICODE) throw MalformedData("Invalid list type; item = ITEM_UNICODE.");
}

}  // namespace

bool ZConstList::MoveTo(long index) {
    // SetItem does not count, so the first item is always sought afresh.
    if (index < itemIndex || index == 1) SetList({listStart, listEnd});
    // Each step needs the end of the item before it, so going from item 5 back to item 3 restarts
    // at 1 and steps twice. An index below 1 ends on the first item.
    while (itemIndex < index && Next()) {
    }
    return !AtEnd();
}

WholeNumber ZConstList::GetWhole() const {
    const ListItem& item = CheckedItem();
    if (IsNumberType(item.type)) return WholeOf(item);
    return item.type == ITEM_STRING8 ? ParseInteger(item.Text()) : WholeNumber{};
}

double ZConstList::OtherAsDouble() const {
    RefuseUnicode(item_);
    return item_.type == ITEM_STRING8 ? ParseDouble(item_.Text()) : 0;
}

void ZConstList::GetNumStruct(VNT_NUM_STRUCT& number) const {
    const ListItem& item = CheckedItem();
    RefuseUnicode(item);
    if (item.type == ITEM_STRING8) {
        number = ParseDecimal(item.Text());
        return;
    }
    // These zeros stand for a type that holds no number, and for a NaN, for which the conversion
    // stores nothing.
    long long mantissa = 0;
    int exponent = 0;
    if (IsDecimalType(item.type)) {
        mantissa = MantissaOf(item);
        exponent = ExponentOf(item);
    } else if (IsIntegerType(item.type)) {
        mantissa = IntegerOf(item);
    } else if (IsIeeeType(item.type)) {
        convert_FLOAT_to_DBL(IeeeOf(item), &mantissa, &exponent);
    }
    number = {mantissa, static_cast<short>(-exponent)};
}

void ZConstList::RaiseMalformed() {
    throw MalformedData("Exception on end of List");
}

void ZConstList::RaiseMalformedNumber() {
    throw MalformedData("Incorrect list format, invalid number length");
}

}  // namespace Vantorell
