#include "runtime/Text.h"

#include "runtime/Transcode.h"

namespace Vantorell {

using namespace encoding;

namespace {

template <class Form, class View>
Source<Form> Whole(Form form, View text) {
    return {form, text.data(), text.size()};
}

template <class Form>
std::wstring Widen(Form form, std::string_view text) {
    std::wstring wide;
    Append(Whole(form, text), Wide(), wide);
    return wide;
}

}  // namespace

std::wstring FromLocale(std::string_view text) {
    return Widen(Locale(), text);
}

std::string ToLocale(std::wstring_view text) {
    std::string narrow;
    Append(Whole(Wide(), text), Locale(), narrow);
    return narrow;
}

std::wstring FromLatin1(std::string_view text) {
    return Widen(CodePage(kLatin1Table), text);
}

std::wstring FromUtf8(std::string_view text) {
    return Widen(Utf8(), text);
}

std::size_t AppendWideAsUtf8(std::wstring_view text, std::string& out) {
    return Append(Whole(Wide(), text), Utf8(), out);
}

std::size_t AppendLocaleAsUtf8(std::string_view text, std::string& out) {
    return Append(Whole(Locale(), text), Utf8(), out);
}

std::size_t AppendUtf8AsLocale(std::string_view text, std::string& out) {
    return Append(Whole(Utf8(), text), Locale(), out);
}

std::size_t IncompleteTailLength(std::string_view text) {
    // From the start, because not every encoding tells a lead byte from a trailing one.
    return text.size() - Transcode(Whole(Locale(Locale::CutTail::Leave), text), Target<Wide>{}).read;
}

bool IsWideText(const void* bytes, std::size_t size) {
    if (size % sizeof(wchar_t) != 0) return false;
    for (std::size_t i = 0; i < size / sizeof(wchar_t); ++i)
        if (UnitAt<Wide::Unit>(bytes, i) > kLastCharacter) return false;
    return true;
}

}  // namespace Vantorell
