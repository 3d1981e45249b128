/*
 * Converts text between encodings by describing both ends, a Source and a Target, and letting
 * Transcode move characters between them. The buffer converters turn away a null or identical
 * source, then build the ends with In, Out or a variant. The helper they choose settles what
 * happens when room runs out, whether a zero unit follows and what the result means. The string
 * builders go through Append instead and need no size.
 */
#include "runtime/Convchar.h"

#include "runtime/Transcode.h"

namespace Vantorell {

using namespace encoding;

// The value 1 holds until start-up has tested the locale. The header's declaration gives the
// variable its C linkage.
unsigned char m_bLow127Char = 1;

namespace {

// Latin-1, whose bytes are the characters U+0000 to U+00FF. Any other character is not in it: its low byte
// would stand for another character, or be a NUL that cuts the text.
struct Latin1 {
    using Unit = Byte;
    static constexpr std::size_t kLongestForm = 1;

    static bool KeepsAscii() { return true; }

    // U+00E9 becomes byte E9. U+0141 becomes the replacement, not its low byte 41, which would
    // read as "A".
    static std::size_t Encode(char32_t character, Unit* form) {
        form[0] = character <= kLastLatin1 ? character : kReplacement;
        return 1;
    }
};

// A code page that prefers, for a Latin-1 character, the byte of the same number.
struct CodePageSameByteFirst : CodePage {
    using CodePage::CodePage;

    std::size_t Encode(char32_t character, Unit* form) const {
        // The range test must come first: it keeps the number passed to CharacterOf within a byte.
        // A byte that stands for another character in this table falls through to the ordinary
        // lookup.
        const bool sameByte = character <= kLastLatin1 && CharacterOf(character) == character;
        return sameByte ? Latin1::Encode(character, form) : CodePage::Encode(character, form);
    }
};

// No object is larger than a pointer difference can express, so no real text reaches this limit.
constexpr std::size_t kNoLimit = std::numeric_limits<std::ptrdiff_t>::max();

template <class Unit>
std::size_t UnitsBeforeNul(const void* text, std::size_t limit) {
    // Wider units are read through UnitAt, since the text may be unaligned. The loop below tests
    // the limit first and so never reads the unit at `limit`.
    if constexpr (sizeof(Unit) == 1) return strnlen(static_cast<const char*>(text), limit);
    std::size_t length = 0;
    while (length < limit && UnitAt<Unit>(text, length) != 0) ++length;
    return length;
}

// A length that is given is taken as it stands, so NULs inside it are converted like other
// characters. A null text counts as empty, whatever the length says.
template <class Form>
Source<Form> In(Form form, const void* text, int length) {
    if (!text) return {form, text, 0};
    return {form, text, length < 0 ? UnitsBeforeNul<typename Form::Unit>(text, kNoLimit) : length};
}

// Here a NUL ends the text even within a given length: "ab", NUL, "cd" with length 5 gives 2
// units.
template <class Form>
Source<Form> InUpToNul(Form form, const void* text, int length) {
    if (!text) return {form, text, 0};
    return {form, text, UnitsBeforeNul<typename Form::Unit>(text, length < 0 ? kNoLimit : length)};
}

// An odd last byte is dropped: 5 bytes are 2 units.
Source<Utf16> InUtf16Bytes(const void* text, int bytes) {
    return In(Utf16(), text, bytes < 0 ? kUpToTerminator : bytes / 2);
}

// Only a length can cut a character short; before a terminator, the bytes are simply invalid.
Source<Locale> InWholeLocaleCharacters(const char* text, int length) {
    const Source source = InUpToNul(Locale(Locale::CutTail::Leave), text, length);
    // The lengths are equal when no NUL came before the given length, and then the last character
    // may be cut. Otherwise a NUL ended the text and the default form applies. A length of -1
    // casts to a huge number and so takes that second path.
    return source.length == static_cast<std::size_t>(length) ? source
                                                             : Source<Locale>{Locale(), text, source.length};
}

// A target without data makes the conversion count instead of write. A negative size with a real
// destination is no such request: it gives a room of 0.
template <class Form>
Target<Form> Out(Form form, void* destination, int size) {
    if (!destination || size == 0) return {form};
    return {form, destination, static_cast<std::size_t>(std::max(size, 0))};
}

// Out takes the bytes as room, which is then turned into units: 7 bytes hold 3. A single byte
// leaves a room of 0 but keeps its data, so it is not mistaken for a request for the size.
Target<Utf16> OutUtf16Bytes(void* destination, int bytes) {
    Target target = Out(Utf16(), destination, bytes);
    target.room /= sizeof(Utf16::Unit);
    return target;
}

// Compares starting addresses alone; buffers that overlap in another way are not detected, so
// callers must keep them apart.
bool Refused(const void* source, const void* destination) {
    return !source || source == destination;
}

// Writes nothing when the text fills the room exactly, so callers must go by the count. memset
// copes with an unaligned address.
template <class Form>
void Terminate(const Target<Form>& target, std::size_t length) {
    if (target.data && length < target.room) std::memset(target.At(length), 0, sizeof(typename Form::Unit));
}

template <class From, class To>
int Convert(const Source<From>& source, const Target<To>& target) {
    return Transcode(source, target).written;
}

// A text cut for lack of room gets no zero unit, even if one unit is left over because a surrogate
// pair needed two.
template <class From, class To>
int ConvertAndTerminate(const Source<From>& source, const Target<To>& target) {
    const Progress done = Transcode(source, target);
    if (!done.full) Terminate(target, done.written);
    return done.written;
}

// A cut text is reported as kDoesNotFit, not by a partial count, though the destination may
// already hold its beginning.
template <class From, class To>
int ConvertWhole(const Source<From>& source, const Target<To>& target) {
    const Progress done = Transcode(source, target);
    return done.full ? kDoesNotFit : static_cast<int>(done.written);
}

// kDoesNotFit passes through unchanged, as it is not above 0. A request for the size has no data
// to look at and keeps the NUL in its count.
template <class Form>
int LessFinalNul(const Target<Form>& target, int written) {
    const bool endsInNul =
        target.data && written > 0 && UnitAt<typename Form::Unit>(target.data, written - 1) == 0;
    return endsInNul ? written - 1 : written;
}

// Append returns the characters converted. Wide text has one unit for each, so that is also the
// new length of `out`.
template <class Form>
int Replace(const Source<Form>& source, std::wstring& out) {
    out.clear();
    return Append(source, Wide(), out);
}

}  // namespace

int UnicodeToMultiByte(const wchar_t* source, int length, char* destination, int size) {
    if (Refused(source, destination)) return 0;
    return Convert(InUpToNul(Wide(), source, length), Out(Locale(), destination, size));
}

// The size is in bytes but the result counts units: 10 bytes hold four letters and the zero unit,
// or five letters without it.
int UnicodeToServerUni(const wchar_t* source, int length, void* destination, int sizeInBytes) {
    if (Refused(source, destination)) return 0;
    return ConvertAndTerminate(In(Wide(), source, length), OutUtf16Bytes(destination, sizeInBytes));
}

int UnicodeToServerChar(const wchar_t* source, int length, void* destination, int size, int table) {
    if (Refused(source, destination)) return 0;
    const Source text = In(Wide(), source, length);
    const Target target = Out(CodePage(table), destination, size);
    // A code page spends one byte on a character, so the source length answers a request for the
    // size without converting.
    return target.data ? ConvertAndTerminate(text, target) : static_cast<int>(text.length);
}

int UnicodeToLatin1(const wchar_t* source, int length, void* destination, int size) {
    if (Refused(source, destination)) return 0;
    const Source text = In(Wide(), source, length);
    const Target target = Out(Latin1(), destination, size);
    if (!target.data) return text.length;
    ConvertAndTerminate(text, target);
    // A cut text gives 0 as well, so the result does not tell how much was written.
    return 0;
}

int UnicodeToUTF8(const wchar_t* source, int length, void* destination, int size) {
    if (Refused(source, destination)) return 0;
    return ConvertWhole(In(Wide(), source, length), Out(Utf8(), destination, size));
}

int MultiByteToUnicode(const char* source, int length, wchar_t* destination, int size) {
    if (Refused(source, destination)) return 0;
    return Convert(InWholeLocaleCharacters(source, length), Out(Wide(), destination, size));
}

int MultiByteToServerUni(const char* source, int length, void* destination, int sizeInBytes) {
    if (Refused(source, destination)) return 0;
    return Convert(In(Locale(), source, length), OutUtf16Bytes(destination, sizeInBytes));
}

int MultiByteToServerChar(const char* source, int length, void* destination, int size, int table) {
    if (Refused(source, destination)) return 0;
    const Source text = In(Locale(), source, length);
    const Target target = Out(CodePage(table), destination, size);
    // A text that is not empty gets no zero byte, so the caller must rely on the returned count.
    if (text.length == 0) Terminate(target, 0);
    return Convert(text, target);
}

int MultiByteToLatin1(const char* source, int length, void* destination, int size) {
    if (Refused(source, destination)) return 0;
    return ConvertAndTerminate(In(Locale(), source, length), Out(CodePage(kLatin1Table), destination, size));
}

int MultiByteToUTF8(const char* source, int* length, void* destination, int size, unsigned* characters) {
    // Cleared before the checks, so a refused call leaves a defined count.
    if (characters) *characters = 0;
    const Target target = Out(Utf8(), destination, size);
    if (Refused(source, destination) || !length || !target.data) return 0;

    const Source text = InWholeLocaleCharacters(source, *length);
    const Progress done = Transcode(text, target);
    if (characters) *characters = done.characters;
    if (done.full) return kDoesNotFit;
    // Fewer bytes are read than the text has when a cut character was left out: in a UTF-8 locale,
    // "abc" and the first byte of a two-byte character lower 4 to 3. A NUL that ended the text
    // early does not lower it, because `text.length` already stops there.
    if (done.read < text.length) *length = done.read;
    return done.written;
}

int ServerUniToUnicode(const void* source, int lengthInBytes, wchar_t* destination, int size) {
    if (Refused(source, destination)) return 0;
    return ConvertAndTerminate(InUtf16Bytes(source, lengthInBytes), Out(Wide(), destination, size));
}

int ServerUniToMultiByte(const void* source, int length, char* destination, int size) {
    return ServerUniToMultiByteEx(source, length, destination, size, nullptr);
}

int ServerUniToMultiByteEx(const void* source, int length, char* destination, int size, const void** rest) {
    // Set before the checks, so a refused call reports that nothing was converted.
    if (rest) *rest = source;
    // A negative size must stop here: Out would make it a room of 0, and taking 1 from that
    // unsigned number would wrap round to a huge one.
    if (Refused(source, destination) || size < 0) return 0;
    const Source text = In(Utf16(), source, length);
    const Target target = Out(Locale(), destination, size);

    // The last byte is always the terminator's, so that a caller may read the text up to it.
    const Progress done = Transcode(text, Target<Locale>{target.form, target.data, target.room - 1});
    // Uses the full room, not the reduced one, so the byte held back is there for the zero.
    Terminate(target, done.written);
    if (rest) *rest = text.At(done.read);
    return done.written;
}

int CharToUnicode(const void* source, int length, wchar_t* destination, int size, int table) {
    if (Refused(source, destination)) return 0;
    const Source text = In(CodePage(table), source, length);
    const Target target = Out(Wide(), destination, size);
    return target.data ? ConvertAndTerminate(text, target) : static_cast<int>(text.length);
}

int ServerCharToMultiByte(const void* source, int length, char* destination, int size, int table, int* needed,
                          int keepAscii) {
    if (needed) *needed = 0;
    if (Refused(source, destination)) return 0;
    const Source text = In(CodePage(table), source, length);
    const Target target = Out(Locale(Locale::CutTail::Replace, keepAscii != 0), destination, size);

    // A request for the size converts nothing here and leaves the whole text to the count below.
    const Progress done = target.data ? Transcode(text, target) : Progress();
    if (!done.full) Terminate(target, done.written);
    // Adds what the unconverted rest would take, using the same form so that both parts follow the
    // same rules. For ten ASCII letters and a size of 4, that is 4 written plus 6 counted.
    if (needed) *needed = done.written + Convert(text.After(done.read), Target<Locale>{target.form});
    return done.written;
}

int CharToUTF8(const void* source, int length, void* destination, int size, int table) {
    const Target target = Out(Utf8(), destination, size);
    if (Refused(source, destination) || !target.data) return 0;
    return ConvertWhole(In(CodePage(table), source, length), target);
}

int UTF8ToUnicode(const void* source, int length, wchar_t* destination, int size) {
    if (Refused(source, destination)) return 0;
    const Target target = Out(Wide(), destination, size);
    // A counted length may include the source's own NUL: "abc" with length 4 writes four units and
    // returns 3.
    return LessFinalNul(target, ConvertWhole(In(Utf8(), source, length), target));
}

int UTF8ToMultiByte(const void* source, int length, char* destination, int size) {
    if (Refused(source, destination)) return 0;
    const Source text = In(Utf8(), source, length);
    const Target target = Out(Locale(), destination, size);

    // Not ConvertAndTerminate, because a cut text must get its zero byte too if one is free.
    const int written = Convert(text, target);
    Terminate(target, written);
    // A terminator that belongs to the source needs its byte too.
    if (!target.data && length < 0) return written + 1;
    // The zero from Terminate is not in `written`, so what is taken off here is a NUL converted
    // from the source.
    return LessFinalNul(target, written);
}

int UTF8ToChar(const void* source, int length, void* destination, int size, int table) {
    // Several bytes of a table may stand for one character; this form settles such a tie in favour
    // of the byte with the character's own number.
    const Target target = Out(CodePageSameByteFirst(table), destination, size);
    if (Refused(source, destination) || !target.data) return 0;
    return LessFinalNul(target, ConvertWhole(In(Utf8(), source, length), target));
}

int UnicodeToUTF8String(const wchar_t* source, int length, std::string& out, unsigned char*, int) {
    const std::size_t before = out.size();
    Append(In(Wide(), source, length), Utf8(), out);
    // `out` may already hold text, so the difference gives the bytes added by this call.
    return out.size() - before;
}

int MultiByteToUTF8String(const char* source, int length, std::string& out, unsigned* characters,
                          unsigned char*, int) {
    const std::size_t before = out.size();
    const std::size_t converted = Append(In(Locale(), source, length), Utf8(), out);
    // Added, not assigned, so one counter can run over several calls; the caller must start it at
    // 0.
    if (characters) *characters += converted;
    return out.size() - before;
}

int CharToWString(const void* source, int length, std::wstring& out, int table, unsigned*, int) {
    return Replace(In(CodePage(table), source, length), out);
}

int ServerUniToWString(const void* source, int lengthInBytes, std::wstring& out, unsigned*, int) {
    return Replace(InUtf16Bytes(source, lengthInBytes), out);
}

int MBToWString(const char* source, int length, std::wstring& out, unsigned*, int) {
    return UCPToWString(source, length, out);
}

// Unlike CharToWString, this stops at a NUL inside a counted length.
int UCPToWString(const char* source, int length, std::wstring& out) {
    return Replace(InUpToNul(Locale(), source, length), out);
}

}  // namespace Vantorell
