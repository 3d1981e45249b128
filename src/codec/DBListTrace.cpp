// Lists as text for the trace log.
#include <array>
#include <charconv>

#include "codec/DBList.h"

namespace Vantorell {
namespace {

constexpr std::size_t kMaxShown = 512;
constexpr std::string_view kAbridged = "...";

// The server decides how deep lists nest, and must not decide how deep the stack grows.
constexpr int kMaxNesting = 16;

bool RenderItems(std::string& out, Bytes list, int nesting);

std::string_view Shown(std::string_view text) {
    return text.size() > kMaxShown ? kAbridged : text;
}

// Nothing tells a nested list from a text but that its bytes form items.
void RenderString(std::string& out, const ListItem& item, int nesting) {
    std::string nested;
    if (item.length == 0) {
        out += "empty";
    } else if (nesting < kMaxNesting && RenderItems(nested, item.View(), nesting + 1)) {
        out.append("$lb(").append(Shown(nested)).append(")");
    } else if (item.length > 1 || item.data[0] != '\0') {
        out += Shown(item.Text());
    }
}

// As with "%g".
void RenderDouble(std::string& out, double value) {
    constexpr int kPrecision = 6;
    std::array<char, sizeof "-1.23456e-308"> text;
    out.append(text.data(),
               std::to_chars(text.begin(), text.end(), value, std::chars_format::general, kPrecision).ptr);
}

bool RenderItem(std::string& out, const ListItem& item, int nesting) {
    if (IsMalformedNumber(item) || HasWrongSign(item)) return false;
    switch (item.type) {
        case ITEM_UNDEFINED: out += "null"; return item.IsNull();
        case ITEM_STRING8: RenderString(out, item, nesting); return true;
        case ITEM_UNICODE: out += Shown(item.Text()); return true;
        case ITEM_INT_POS:
        case ITEM_INT_NEG: out += std::to_string(IntegerOf(item)); return true;
        case ITEM_DECIMAL_POS:
        case ITEM_DECIMAL_NEG: out += DBparam(MantissaOf(item), ExponentOf(item)).ToString(); return true;
        case ITEM_IEEE_FLOAT:
        case ITEM_IEEE_DOUBLE: RenderDouble(out, IeeeOf(item)); return true;
    }
    return false;
}

bool RenderItems(std::string& out, Bytes list, int nesting) {
    const std::uint8_t* const end = list.data() + list.size();
    ListItem item;
    for (const std::uint8_t* at = list.data(); at != end; at = item.End()) {
        if (out.size() > kMaxShown) {
            out += kAbridged;
            break;
        }
        if (!DecodeItem(at, end, item)) return false;
        if (at != list.data()) out += ',';
        if (!RenderItem(out, item, nesting)) return false;
    }
    return true;
}

}  // namespace

void DBList::toString(std::string& out, Bytes list) {
    std::string items;
    toStringHelper(items, list);
    out = "$lb(" + items + ")";
}

std::ptrdiff_t DBList::toStringHelper(std::string& out, Bytes list) {
    return RenderItems(out, list, 0) ? std::ssize(list) : kNoOffset;
}

}  // namespace Vantorell
