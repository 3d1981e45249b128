// The text edge of the Unicode library, where the application's text is already the driver's.
#include "odbc/TextEdge.h"

namespace Vantorell {

bool IsTerminatedLength(SQLLEN length) {
    return length == SQL_NTS;
}

std::wstring DecodeText(OdbcText text) {
    if (text.ends_with(L'\0')) text.pop_back();
    return text;
}

OdbcText EncodeText(std::wstring_view text) {
    return OdbcText(text);
}

std::size_t WholeCharacters(OdbcTextView text) {
    return text.size();
}

void TraceText(const char* label, const OdbcChar* text, int length) {
    rc_log_wchar(kTraceDetail, label, text, length);
}

}  // namespace Vantorell
