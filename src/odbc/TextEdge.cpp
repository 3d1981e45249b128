#include "odbc/TextEdge.h"

#include <cstring>

namespace Vantorell {

TextIn::TextIn(const void* text, SQLINTEGER length, Unit unit)
    : text_(static_cast<const OdbcChar*>(text)), length_(length) {
    if (IsTerminatedLength(length))
        length_ = SQL_NTS;
    else if (length > 0)
        length_ = static_cast<SQLINTEGER>(length / unit);
}

OdbcText TextIn::Raw() const {
    if (IsNull() || !IsValid()) return {};

    std::size_t count = std::max(length_, 0);
    if (length_ == SQL_NTS) {
        while (Load<OdbcChar>(text_ + count) != 0) ++count;
    }
    OdbcText text(count, 0);
    std::memcpy(text.data(), static_cast<const void*>(text_), count * sizeof(OdbcChar));
    return text;
}

void TextIn::Trace(const char* label) const {
    TraceText(label, IsNull() ? nullptr : Raw().c_str(), IsNull() ? length_ : SQL_NTS);
}

void TextIn::TraceAsBlock(const char* title) const {
    rc_log_long_string(title, Raw().c_str(), SQL_NTS);
}

bool TextOut::Fill(OdbcTextView text) const {
    if (text.size() < Room()) return FillRaw(text);
    Write(text.substr(0, WholeCharacters(Head(text))));
    return false;
}

bool TextOut::FillRaw(OdbcTextView text) const {
    Write(Head(text));
    return text.size() < Room();
}

void TextOut::FillWithZeros() const {
    if (IsWanted()) std::memset(buffer_, 0, size_ * (kInBytes / unit_));
}

OdbcTextView TextOut::Head(OdbcTextView text) const {
    return text.substr(0, Room() == 0 ? 0 : Room() - 1);
}

void TextOut::Write(OdbcTextView head) const {
    if (!buffer_ || Room() == 0) return;
    const std::size_t size = head.size() * sizeof(OdbcChar);
    if (size != 0) std::memcpy(buffer_, head.data(), size);
    Store(static_cast<std::byte*>(buffer_) + size, OdbcChar{});
}

namespace {

template <class Length>
SQLRETURN AnswerTextOfLength(ODBCContext& context, std::wstring_view text, TextOut out, Length* length) {
    const OdbcText encoded = EncodeText(text);
    out.OutputLength(length, encoded.size());
    if (!out.IsWanted() || out.Fill(encoded)) return SQL_SUCCESS;
    return context.Warn(kTruncated);
}

}  // namespace

SQLRETURN AnswerText(ODBCContext& context, std::wstring_view text, TextOut out, SQLSMALLINT* length) {
    return AnswerTextOfLength(context, text, out, length);
}

SQLRETURN AnswerText(ODBCContext& context, std::wstring_view text, TextOut out, SQLINTEGER* length) {
    return AnswerTextOfLength(context, text, out, length);
}

}  // namespace Vantorell
