// Cursor names. They are kept as the application gave them, and the server never sees them.
#include <algorithm>
#include <string>

#include "odbc/TextFunctions.h"
#include "runtime/Text.h"

namespace Vantorell {
namespace {

bool IsTakenByAnother(const Statement& statement, const OdbcText& name) {
    const auto& slots = statement.ownerConnection->statementSlots;
    return !name.empty() && std::any_of(slots.begin(), slots.end(), [&](const auto& other) {
        return other && other.get() != &statement && other->cursorName == name;
    });
}

}  // namespace

SQLRETURN SetCursorName(SQLHSTMT handle, TextIn name) {
    static constexpr EntryName kName("SQLSetCursorName", "SQLSetCursorNameW");
    const auto onEntry = [&](const char* tag) {
        HandleOnly<Statement>(handle)(tag);
        name.Trace("Cursor Name");
    };
    return Enter<Statement>(handle, kName, onEntry, [&](Statement& statement) -> SQLRETURN {
        if (!name.IsValid()) return statement.Fail(kInvalidLength);
        OdbcText text = name.Raw();
        text.resize(std::min(text.size(), text.find(OdbcChar{})));
        const bool cut = text.size() > kMaxCursorName;
        if (cut) text.resize(WholeCharacters(OdbcTextView(text).substr(0, kMaxCursorName)));

        const critical_section lock(statement.ownerConnection->connMutex, kName.lockName);
        if (IsTakenByAnother(statement, text))
            return statement.Fail(kDuplicateCursorName, kName.tag, "name is not unique");
        statement.cursorName = std::move(text);
        return cut ? statement.Warn(kTruncated) : SQL_SUCCESS;
    });
}

SQLRETURN GetCursorName(SQLHSTMT handle, SqlChar* name, SQLSMALLINT size, SQLSMALLINT* length) {
    static constexpr EntryName kName("SQLGetCursorName", "SQLGetCursorNameW");
    OdbcText text;
    const auto get = [&](Statement& statement) -> SQLRETURN {
        const TextOut out(name, size, kInCharacters);
        if (!out.IsValid()) return statement.Fail(kInvalidLength);

        Connection& connection = *statement.ownerConnection;
        const critical_section lock(connection.connMutex, kName.lockName);
        if (statement.cursorName.empty())
            statement.cursorName = EncodeText(L"c" + std::to_wstring(++connection.cursorNameCounter));
        text = statement.cursorName;
        out.OutputLength(length, text.size());
        return out.FillRaw(text) ? SQL_SUCCESS : statement.Warn(kTruncated);
    };
    return Enter<Statement>(
        handle, kName, get,
        VEXA_ON_RETURN("szCursor = %s returning %d", ToLocale(DecodeText(text)).c_str(), code));
}

}  // namespace Vantorell
