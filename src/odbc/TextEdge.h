// Where text crosses between the application and the driver. Inside, text is wide; outside it is wide too in
// the Unicode library and in the encoding of the process locale in the 8-bit libraries.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "conv/SqlTypes.h"
#include "engine/ODBCContext.h"
#include "odbc/Entry.h"

namespace Vantorell {

// Text as the application has it.
using OdbcText = std::basic_string<OdbcChar>;
using OdbcTextView = std::basic_string_view<OdbcChar>;

// What a length counts. The value is how many of them make an OdbcChar.
enum Unit : SQLLEN { kInCharacters = 1, kInBytes = sizeof(OdbcChar) };

// ---- What each width does in its own way (WideText.cpp, odbc8/NarrowText.cpp).

// Whether this length asks to look for the terminator.
bool IsTerminatedLength(SQLLEN length);
// Leaves out a terminator that the application counted in.
std::wstring DecodeText(OdbcText text);
OdbcText EncodeText(std::wstring_view text);
// The length of the text without the broken character that it may end in.
std::size_t WholeCharacters(OdbcTextView text);
void TraceText(const char* label, const OdbcChar* text, int length);

// ---- What they share.

// A text argument. It need not be aligned, and a null pointer is an empty text.
class TextIn {
public:
    TextIn(const void* text, SQLINTEGER length, Unit unit = kInCharacters);

    bool IsNull() const { return text_ == nullptr; }
    // False for a length that means nothing, whatever the pointer. Such a text reads as empty.
    bool IsValid() const { return length_ >= 0 || length_ == SQL_NTS; }

    OdbcText Raw() const;
    std::wstring Wide() const { return DecodeText(Raw()); }

    void Trace(const char* label) const;
    void TraceAsBlock(const char* title = nullptr) const;

private:
    const OdbcChar* text_;
    SQLINTEGER length_;
};

// A buffer for a text result. It need not be aligned, and may be null.
class TextOut {
public:
    TextOut(void* buffer, SQLLEN size, Unit unit) : buffer_(buffer), size_(size), unit_(unit) {}

    bool IsValid() const { return size_ >= 0; }
    bool HasBuffer() const { return buffer_ != nullptr; }
    // Otherwise the application asks only for the length.
    bool IsWanted() const { return buffer_ != nullptr && size_ > 0; }
    // In OdbcChars, the terminator included.
    std::size_t Room() const { return std::max<SQLLEN>(size_, 0) / unit_; }

    // These write what fits and a terminator, and tell whether all fitted. Only FillRaw splits a character.
    bool Fill(OdbcTextView text) const;
    bool FillRaw(OdbcTextView text) const;
    void FillWithZeros() const;

    // Stores the length of `count` OdbcChars, or the longest that the type can tell.
    template <class Length>
    void OutputLength(Length* to, std::size_t count) const {
        const std::size_t longest = std::numeric_limits<Length>::max() / unit_;
        Output(to, static_cast<Length>(std::min(count, longest) * unit_));
    }

private:
    // What fits before the terminator.
    OdbcTextView Head(OdbcTextView text) const;
    void Write(OdbcTextView head) const;

    void* buffer_;
    SQLLEN size_;
    Unit unit_;
};

// The usual way of a text result: its whole length, as much of it as fits, and a warning when it was cut.
SQLRETURN AnswerText(ODBCContext& context, std::wstring_view text, TextOut out, SQLSMALLINT* length);
SQLRETURN AnswerText(ODBCContext& context, std::wstring_view text, TextOut out, SQLINTEGER* length);

}  // namespace Vantorell
