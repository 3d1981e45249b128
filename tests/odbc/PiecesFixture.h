// Reads values through SQLGetData with buffers of every size, and checks each piece on the way.
#pragma once

#include "odbc/QueryFixture.h"
#include "support/Process.h"

namespace support {

// What a client in `locale` must get as SQL_C_CHAR when `server` sends `item`.
struct TextCase {
    const char* name;
    LogonOptions server;
    const char* locale;
    Raw item;
    std::string text;
};

inline const LogonOptions kCyrillicServer{.unicode = false, .locale = "CP1251"};
inline const LogonOptions kWesternServer{.unicode = false, .locale = "CP1252"};

inline const TextCase kTextCases[] = {
    {"ASCII", {}, kUtf8Locale, String8("the quick brown fox"), "the quick brown fox"},
    {"Latin-1 to UTF-8", {}, kUtf8Locale, Text("Grüße, à côté é"), "Grüße, à côté é"},
    {"UTF-16 to UTF-8", {}, kUtf8Locale, Text("aЖ€😀😀z€"), "aЖ€😀😀z€"},
    {"UTF-16 to Latin-1",
     {},
     kLatin1Locale,
     Unicode(u"Grüße"),
     "Gr\xFC\xDF"
     "e"},
    {"CP1251 to UTF-8", kCyrillicServer, kUtf8Locale, String8(Hex("CF F0 E8 20 B9 31")), "При №1"},
    {"CP1252 to UTF-8", kWesternServer, kUtf8Locale, String8(Hex("80 35 99 E9")), "€5™é"},
    {"a zero inside", {}, kUtf8Locale, String8(Hex("61 00 E9 00 62")), Hex("61 00 C3 A9 00 62")},
};

template <class Char>
class PiecesFixture : public QueryFixture<Char> {
protected:
    // Stands on a row that holds `item` in both its columns.
    void FetchValue(const Raw& item, int sqlType = SQL_VARCHAR) {
        this->Open(statement, status::kNoMoreData, List(item, item), {{"a", sqlType}, {"b", sqlType}});
        statement.Must(statement.Fetch());
    }

    // `unit` is the bytes that are never split.
    void ExpectPieces(SQLSMALLINT cType, const std::string& value, size_t unit = 1) {
        const size_t terminator = cType == SQL_C_WCHAR ? sizeof(wchar_t) : cType == SQL_C_CHAR ? 1 : 0;
        for (size_t size = terminator + unit; size <= value.size() + terminator + unit; ++size) {
            SCOPED_TRACE("a buffer of " + std::to_string(size) + " bytes");
            column_ = column_ == 1 ? 2 : 1;  // a column starts afresh after another
            const size_t room = (size - terminator) / unit * unit;
            std::vector<char> buffer(size, '#');
            SQLLEN length = 0;
            const auto get = [&] {
                return SQLGetData(statement, column_, cType, buffer.data(), size, &length);
            };
            for (size_t at = 0; at < value.size(); at += room) {
                const std::string piece = value.substr(at, room) + std::string(terminator, '\0');
                const bool last = at + room >= value.size();
                ASSERT_EQ(get(), last ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO) << statement.Error();
                ASSERT_EQ(statement.State(), last ? "" : "01004");
                ASSERT_EQ(length, value.size() - at);
                ASSERT_EQ(std::string(buffer.data(), piece.size()), piece);
            }
            ASSERT_EQ(get(), SQL_NO_DATA);
        }
    }

    OdbcStatement<Char> statement{this->connection};

private:
    SQLUSMALLINT column_ = 0;
};

}  // namespace support
