// The text edge of the 8-bit libraries, where the application's text is in the process locale's encoding.
#include "odbc/TextEdge.h"
#include "runtime/Text.h"

namespace Vantorell {

bool IsTerminatedLength(SQLLEN length) {
    return length == SQL_NTS || length == -1;
}

std::wstring DecodeText(OdbcText text) {
    text.resize(std::min(text.size(), text.find('\0')));
    return FromLocale(text);
}

OdbcText EncodeText(std::wstring_view text) {
    return ToLocale(text);
}

std::size_t WholeCharacters(OdbcTextView text) {
    return text.size() - IncompleteTailLength(text);
}

void TraceText(const char* label, const OdbcChar* text, int length) {
    rc_log_nchar(kTraceDetail, label, text, length);
}

}  // namespace Vantorell
