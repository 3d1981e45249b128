// Reading diagnostic records and their fields.
#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>

#include "odbc/ServerTexts.h"
#include "odbc/Surface.h"

// The last test calls this function directly. C linkage carries no parameter types, so a change to
// the definition's signature would still link and has to be repeated here by hand.
extern "C" SQLRETURN copy_wstr(SQLWCHAR* destination, SQLSMALLINT size, SQLSMALLINT* length,
                               const wchar_t* source);

namespace {

using namespace support;
using testing::ElementsAre;
using testing::EndsWith;

// Neither 0x00 nor 0xFF, so a number that is zero-extended or sign-extended past its width
// overwrites the pattern visibly.
constexpr unsigned char kGuard = 0x55;

template <class Number>
Number Read(const void* bytes) {
    Number number;
    // The source is a plain byte array with no alignment or type of its own, so the number is
    // copied out instead of being read through a cast pointer.
    std::memcpy(&number, bytes, sizeof number);
    return number;
}

class Diagnostics : public PeerTest<wchar_t> {
protected:
    Diagnostics() { Connect(); }

    void FailOnServer(int code) {
        // Only the error code is scripted here. The text is a separate request, "OE", made when
        // the record is read, which is why tests may script it after this call. A failed ASSERT
        // leaves this helper only, and the test goes on.
        peer.Expect("DU").Reply(code);
        ASSERT_EQ(statement.Execute("DELETE FROM t"), SQL_ERROR);
    }

    // A numeric field read over a guard pattern, as a number of `width` bytes; the bytes beyond must stay.
    long long NumberField(SQLSMALLINT record, SQLSMALLINT field, std::size_t width) {
        // Twice the widest number, so at least eight guard bytes stay behind any width in use. For
        // width 4, bytes 4 to 15 must still hold the pattern.
        std::array<unsigned char, 2 * sizeof(SQLLEN)> guard;
        guard.fill(kGuard);
        EXPECT_EQ(SQLGetDiagFieldW(SQL_HANDLE_STMT, statement, record, field, guard.data(), 0, nullptr),
                  SQL_SUCCESS)
            << field;
        EXPECT_TRUE(
            std::all_of(guard.begin() + width, guard.end(), [](unsigned char b) { return b == kGuard; }))
            << field << " is wider than " << width << " bytes";
        // Signed types keep -1 as -1 when widened to long long. A driver that writes too few bytes
        // is caught by the value: a 2-byte 1 read as four bytes on a little-endian machine gives
        // 0x55550001. Any width other than 2 or 4 is read as eight bytes.
        switch (width) {
            case sizeof(std::int16_t): return Read<std::int16_t>(guard.data());
            case sizeof(std::int32_t): return Read<std::int32_t>(guard.data());
            default: return Read<std::int64_t>(guard.data());
        }
    }

    template <class Number>
    Number Field(SQLSMALLINT record, SQLSMALLINT field) {
        // The width comes from the type asked for, so each use also checks that the driver writes
        // no more than that type holds.
        return static_cast<Number>(NumberField(record, field, sizeof(Number)));
    }

    // The states that an ODBC 2 application reads, one call after the other.
    std::vector<std::string> TakeStates() {
        std::vector<std::string> states;
        wchar_t state[6];
        // SQLErrorW removes the record that it returns. That ends the loop, and it means that a
        // test must look at the other fields before it takes the states.
        while (SQLErrorW(environment, connection, statement, state, nullptr, nullptr, 0, nullptr) ==
               SQL_SUCCESS)
            states.push_back(ToUtf8(state));
        // The call that finds no record still writes a state, so the buffer must not keep the last
        // one read.
        EXPECT_STREQ(state, L"00000");
        return states;
    }

    // Member initializers run before the constructor's body, so this is built from the connection
    // before Connect() is called. It is also destroyed before the members of the base class.
    Statement statement{connection};
};

TEST_F(Diagnostics, TheServerIsAskedForItsTextOnce) {
    FailOnServer(30);
    peer.Expect("OE").Body(List(30)).Reply(status::kOk, List(u"No table Ω"));
    for (int read = 0; read < 2; ++read) {
        EXPECT_THAT(statement.Message(),
                    testing::MatchesRegex(
                        "\\[Vexa ODBC]\\[State : 42S02]\\[Native Code 30]\n\\[[^\n]+]\nNo table Ω"));
    }
    // Two messages were read, yet "OE" appears once: the second came from the text kept with the
    // record.
    EXPECT_EQ(peer.Codes(), "HS CN DU OE");
    EXPECT_EQ(Field<SQLINTEGER>(0, SQL_DIAG_NUMBER), 1);
    EXPECT_EQ(statement.Error(2).state, "");

    // The version changes after the error was recorded, and the same record now reads S0002
    // instead of 42S02. The state is therefore translated at reading.
    environment.Must(SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, AsPointer(SQL_OV_ODBC2), 0));
    EXPECT_THAT(TakeStates(), ElementsAre("S0002"));
    EXPECT_EQ(Field<SQLINTEGER>(0, SQL_DIAG_NUMBER), 0);
}

using ServerTextsTest = ServerTexts<wchar_t>;

TEST_F(ServerTextsTest, AreReadInTheServersCharacterSet) {
    ReadEveryKind();
}

TEST_F(Diagnostics, AStatementsRecordAndItsConnectionsStayApart) {
    ASSERT_EQ(connection.Set(SQL_ATTR_METADATA_ID, 1), SQL_ERROR);
    const std::string own = connection.Message();

    ASSERT_EQ(SQLParamData(statement, nullptr), SQL_ERROR);
    // The server gives no text for this code, so the words expected below come from the driver
    // itself.
    peer.Expect("OE").Reply(status::kOk, List(Null));
    EXPECT_THAT(statement.Message(), EndsWith("]\nFunction sequence error"));

    FailOnServer(30);
    // The link is cut at the request for the text. That must replace neither the statement's code
    // 30 nor the connection's earlier message.
    peer.Expect("OE").HangUp();
    EXPECT_EQ(statement.Native(), 30);
    EXPECT_EQ(connection.Message(), own);
}

TEST_F(Diagnostics, EachFailedValueOfARowIsARecord) {
    // Six values in three columns make two rows: "long", "long", "1" and then "long", "", "no
    // number". The buffers a and b hold one character and the NUL, so each "long" is cut.
    ExpectQuery(peer, {{"a"}, {"b"}, {"c"}}, List("long", "long", "1", "long", "", "no number"));
    char a[2], b[2];
    SQLINTEGER c;
    statement.Must(statement.Execute("SELECT a, b, c FROM t"));
    SQLBindCol(statement, 1, SQL_C_CHAR, a, sizeof a, nullptr);
    SQLBindCol(statement, 2, SQL_C_CHAR, b, sizeof b, nullptr);
    SQLBindCol(statement, 3, SQL_C_SLONG, &c, 0, nullptr);

    ASSERT_EQ(statement.Fetch(), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(Field<SQLINTEGER>(0, SQL_DIAG_NUMBER), 2);
    EXPECT_EQ(Field<SQLLEN>(2, SQL_DIAG_ROW_NUMBER), 1);
    EXPECT_EQ(Field<SQLINTEGER>(2, SQL_DIAG_COLUMN_NUMBER), 2);
    // Counts the rows fetched so far, not the two of the result.
    EXPECT_EQ(Field<SQLLEN>(0, SQL_DIAG_ROW_COUNT), 1);
    EXPECT_EQ(SQLGetDiagFieldW(SQL_HANDLE_STMT, statement, 3, SQL_DIAG_NATIVE, &c, 0, nullptr), SQL_NO_DATA);
    EXPECT_THAT(TakeStates(), ElementsAre("01004", "01004"));  // and removes each record that it reads
    EXPECT_EQ(statement.Error(2).state, "");

    ASSERT_EQ(statement.Fetch(), SQL_ERROR);
    // In row 2 column 1 is cut before column 3 fails to convert, but the error is placed ahead of
    // the warning.
    EXPECT_EQ(statement.Error(1).state, "22018");
    EXPECT_EQ(statement.Error(2).state, "01004");
}

TEST_F(Diagnostics, ALostLinkComesBeforeTheWarningsOfItsRowset) {
    peer.Expect("DQ")
        .Reply(status::kOk, ColumnBlock({{"a"}}) + ParameterBlock())
        .Reply(status::kOk, List("long"));
    // The first reply held one row of the three in the rowset. The driver has to ask for more, and
    // loses the link with the warning for row 1 already raised.
    peer.Expect("FD").HangUp();
    char values[3][2];
    statement.Must(statement.Set(SQL_ATTR_ROW_ARRAY_SIZE, 3));
    statement.Must(statement.Execute("SELECT a FROM t"));
    SQLBindCol(statement, 1, SQL_C_CHAR, values, sizeof values[0], nullptr);

    ASSERT_EQ(statement.Fetch(), SQL_ERROR);
    EXPECT_EQ(statement.Error(1).native, 12104);
    EXPECT_EQ(statement.Error(2).state, "01004");
}

TEST_F(Diagnostics, ACutMessageWarnsAndEndsInANul) {
    FailOnServer(30);
    const auto whole = static_cast<SQLSMALLINT>(statement.Message().size());
    // In the shown text "~" is a NUL and "#" a character never written. At four bytes a character,
    // 16 bytes hold three characters and the NUL, 7 bytes only the NUL, and 3 bytes nothing at
    // all.
    const auto read = [&](bool asField, SQLWCHAR* out, SQLSMALLINT size, SQLSMALLINT* length) {
        if (asField)
            return SQLGetDiagFieldW(SQL_HANDLE_STMT, statement, 1, SQL_DIAG_MESSAGE_TEXT, out, size, length);
        return SQLGetDiagRecW(SQL_HANDLE_STMT, statement, 1, nullptr, nullptr, out, size, length);
    };
    // The record counts characters, the field bytes.
    const std::tuple<bool, SQLSMALLINT, std::string> cases[] = {
        {false, 4, "[Ve~#"}, {false, 1, "~####"}, {false, 0, "#####"},
        {true, 16, "[Ve~#"}, {true, 7, "~####"},  {true, 3, "#####"},
    };
    for (const auto& [asField, size, shown] : cases) {
        Canvas<wchar_t> out(5);
        SQLSMALLINT length = 0;
        EXPECT_EQ(read(asField, out.Data(), size, &length), SQL_SUCCESS_WITH_INFO) << size;
        EXPECT_EQ(out.Shown(), shown);
        // The length is that of the whole message, however little of it was copied.
        EXPECT_EQ(length, asField ? whole * sizeof(SQLWCHAR) : whole);
    }

    Canvas<wchar_t> out(whole + 1);
    // One character short: the text would fit, but not its NUL.
    EXPECT_EQ(read(false, out.Data(), whole, nullptr), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(read(false, out.Data(), whole + 1, nullptr), SQL_SUCCESS);
    EXPECT_EQ(read(true, nullptr, 0, nullptr), SQL_SUCCESS) << "no buffer asks only for the length";
    // The statement alone is enough to find the record. This call comes last because it removes
    // the record.
    EXPECT_EQ(SQLErrorW(nullptr, nullptr, statement, nullptr, nullptr, out.Data(), 4, nullptr),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_TRUE(out.Shown().starts_with("[Ve~"));
}

TEST_F(Diagnostics, TextFieldsCountBytes) {
    peer.Always("OE").Reply(status::kOk, List(std::string(9000, 'x')));
    FailOnServer(30);
    // Sizes and lengths are bytes, four to a character. A state needs 24 with its NUL; 22 bytes
    // hold five whole characters, so "42S0" and the NUL. The message has over 9000 characters, or
    // 36000 bytes, more than SQLSMALLINT can tell, so its length stops at 32764, the last multiple
    // of four below 32767.
    const std::tuple<SQLSMALLINT, SQLSMALLINT, SQLRETURN, std::string, SQLSMALLINT> cases[] = {
        {SQL_DIAG_SQLSTATE, 24, SQL_SUCCESS, "42S02~####", 20},
        {SQL_DIAG_SQLSTATE, 22, SQL_SUCCESS_WITH_INFO, "42S0~#####", 20},
        {SQL_DIAG_SQLSTATE, 12, SQL_SUCCESS_WITH_INFO, "42~#######", 20},
        {SQL_DIAG_SQLSTATE, 3, SQL_SUCCESS_WITH_INFO, "##########", 20},
        {SQL_DIAG_MESSAGE_TEXT, 23, SQL_SUCCESS_WITH_INFO, "[Vex~#####", 32764},
        {SQL_DIAG_CLASS_ORIGIN, 36, SQL_SUCCESS, "ISO 9075~#", 32},
        {SQL_DIAG_CLASS_ORIGIN, 35, SQL_SUCCESS_WITH_INFO, "ISO 907~##", 32},
        {SQL_DIAG_CLASS_ORIGIN, 3, SQL_SUCCESS_WITH_INFO, "##########", 32},
        {SQL_DIAG_CONNECTION_NAME, 40, SQL_SUCCESS, "127.0.0.1~", 36},
        {SQL_DIAG_SERVER_NAME, 40, SQL_SUCCESS, "~#########", 0},
    };
    for (const auto& [field, size, code, shown, whole] : cases) {
        Canvas<wchar_t> out(10);
        // Starts at -1 so that the length 0 of the empty server name is seen to be written.
        SQLSMALLINT length = -1;
        EXPECT_EQ(SQLGetDiagFieldW(SQL_HANDLE_STMT, statement, 1, field, out.Data(), size, &length), code)
            << field;
        EXPECT_EQ(out.Shown(), shown);
        EXPECT_EQ(length, whole);
    }
    EXPECT_EQ(Field<SQLINTEGER>(1, SQL_DIAG_NATIVE), 30);

    // Without a buffer only the length is asked for.
    for (const SQLSMALLINT field : {SQL_DIAG_SQLSTATE, SQL_DIAG_MESSAGE_TEXT, SQL_DIAG_CLASS_ORIGIN}) {
        SQLSMALLINT length = -1;
        EXPECT_EQ(SQLGetDiagFieldW(SQL_HANDLE_STMT, statement, 1, field, nullptr, 0, &length), SQL_SUCCESS)
            << field;
        EXPECT_GT(length, 0);
    }
}

// ODBC defines some subclasses of the ISO standard's classes, and the class IM.
TEST_F(Diagnostics, AnOriginIsTheStandardThatDefinesTheState) {
    const auto origin = [&](SQLSMALLINT field) {
        wchar_t text[16] = L"";
        statement.Must(SQLGetDiagFieldW(SQL_HANDLE_STMT, statement, 1, field, text, sizeof text, nullptr));
        return ToUtf8(text);
    };
    // Each code in the loop makes a new record whose text may be requested, so the answer is a
    // standing one.
    peer.Always("OE").Reply(status::kOk, List("text"));
    const std::tuple<int, std::string, std::string> cases[] = {
        {30, "42S02", "ODBC 3.0"},
        {31, "42S22", "ODBC 3.0"},
        {1, "42000", "ISO 9075"},
        {104, "23000", "ISO 9075"},
    };
    for (const auto& [code, state, subclassOrigin] : cases) {
        FailOnServer(code);
        EXPECT_EQ(statement.State(), state);
        EXPECT_EQ(origin(SQL_DIAG_CLASS_ORIGIN), "ISO 9075") << state;
        EXPECT_EQ(origin(SQL_DIAG_SUBCLASS_ORIGIN), subclassOrigin) << state;
    }
    // A warning that the driver raises itself, so the origin does not depend on a code from the
    // server.
    EXPECT_EQ(statement.Set(SQL_ATTR_CONCURRENCY, SQL_CONCUR_VALUES), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(origin(SQL_DIAG_SUBCLASS_ORIGIN), "ODBC 3.0") << "01S02";
}

TEST_F(Diagnostics, NumbersHaveTheWidthsOfOdbc) {
    FailOnServer(30);
    EXPECT_EQ(NumberField(1, SQL_DIAG_ROW_NUMBER, sizeof(SQLLEN)), SQL_NO_ROW_NUMBER);
    // The return code belongs to the header, so the record number 1 is ignored.
    EXPECT_EQ(NumberField(1, SQL_DIAG_RETURNCODE, sizeof(SQLRETURN)), SQL_ERROR);
    // A successful call replaces the header's return code, and the next line reads that.
    statement.Must(statement.Close());
    EXPECT_EQ(NumberField(0, SQL_DIAG_RETURNCODE, sizeof(SQLRETURN)), SQL_SUCCESS);

    // Rows 2 and 4 are cut: the second rowset's record is of its own second row.
    ExpectQuery(peer, {{"a"}}, List("ok", "long", "ok", "long"));
    // Two characters and the NUL: "ok" fits and "long" is cut.
    char values[2][3];
    statement.Must(statement.Set(SQL_ATTR_ROW_ARRAY_SIZE, 2));
    statement.Must(statement.Execute("SELECT a FROM t"));
    statement.Must(SQLBindCol(statement, 1, SQL_C_CHAR, values, sizeof values[0], nullptr));
    ASSERT_EQ(statement.Fetch(), SQL_SUCCESS_WITH_INFO);
    ASSERT_EQ(statement.Fetch(), SQL_SUCCESS_WITH_INFO);
    // The single record shows that the second fetch discarded the first one's warning. Row numbers
    // start again with each rowset, while the row count runs on to 4.
    const std::tuple<SQLSMALLINT, SQLSMALLINT, std::size_t, long long> cases[] = {
        {1, SQL_DIAG_ROW_NUMBER, sizeof(SQLLEN), 2},
        {1, SQL_DIAG_COLUMN_NUMBER, sizeof(SQLINTEGER), 1},
        {1, SQL_DIAG_NATIVE, sizeof(SQLINTEGER), 1004},
        {0, SQL_DIAG_NUMBER, sizeof(SQLINTEGER), 1},
        {0, SQL_DIAG_ROW_COUNT, sizeof(SQLLEN), 4},
        {0, SQL_DIAG_CURSOR_ROW_COUNT, sizeof(SQLLEN), 4},
        {0, SQL_DIAG_RETURNCODE, sizeof(SQLRETURN), SQL_SUCCESS_WITH_INFO},
        {0, SQL_DIAG_DYNAMIC_FUNCTION_CODE, sizeof(SQLINTEGER), SQL_DIAG_UNKNOWN_STATEMENT},
    };
    for (const auto& [record, field, width, value] : cases)
        EXPECT_EQ(NumberField(record, field, width), value);
}

TEST_F(Diagnostics, WrongHandlesAndArgumentsAreRefused) {
    // The default size of 0 comes with a real buffer, so these calls are not mere requests for the
    // length.
    const auto record = [](SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number = 1, SQLSMALLINT size = 0) {
        SQLWCHAR message[8];
        return SQLGetDiagRecW(type, handle, number, nullptr, nullptr, message, size, nullptr);
    };
    const auto field = [&](SQLSMALLINT number, SQLSMALLINT identifier, SQLSMALLINT size = 0) {
        SQLWCHAR value[8];
        return SQLGetDiagFieldW(SQL_HANDLE_STMT, statement, number, identifier, value, size, nullptr);
    };
    EXPECT_EQ(record(SQL_HANDLE_STMT, nullptr), SQL_ERROR);
    EXPECT_EQ(record(SQL_HANDLE_DESC, statement), SQL_INVALID_HANDLE);
    EXPECT_EQ(record(SQL_HANDLE_ENV, environment), SQL_NO_DATA);
    EXPECT_EQ(SQLErrorW(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr),
              SQL_INVALID_HANDLE);
    // The row count is a field of statements, so a connection refuses it.
    EXPECT_EQ(SQLGetDiagFieldW(SQL_HANDLE_DBC, connection, 0, SQL_DIAG_ROW_COUNT, nullptr, 0, nullptr),
              SQL_ERROR);
    EXPECT_EQ(field(1, SQL_DIAG_CLASS_ORIGIN, 16), SQL_NO_DATA) << "there is no record yet";

    FailOnServer(30);
    EXPECT_EQ(record(SQL_HANDLE_STMT, statement, 0), SQL_ERROR);
    EXPECT_EQ(record(SQL_HANDLE_STMT, statement, -1), SQL_ERROR);
    EXPECT_EQ(record(SQL_HANDLE_STMT, statement, 1, -5), SQL_ERROR);
    // The state belongs to a record, and record 0 is the header. A number below 1 is an error,
    // while one past the last record is only SQL_NO_DATA, as with record 2 below.
    EXPECT_EQ(field(0, SQL_DIAG_SQLSTATE, 16), SQL_ERROR);
    EXPECT_EQ(field(-2, SQL_DIAG_ROW_NUMBER), SQL_ERROR);
    EXPECT_EQ(field(1, SQL_DIAG_CLASS_ORIGIN, -5), SQL_ERROR);
    EXPECT_EQ(field(2, SQL_DIAG_SUBCLASS_ORIGIN, 16), SQL_NO_DATA);
    // A field of the header takes no record number.
    EXPECT_EQ(field(0, SQL_DIAG_NUMBER), SQL_SUCCESS);
    EXPECT_EQ(field(9, SQL_DIAG_RETURNCODE), SQL_SUCCESS);
}

TEST(CopyText, TrustsSqlNtsAndMeasuresWithoutADestination) {
    Canvas<wchar_t> out(5);
    SQLSMALLINT length = 0;
    // Without a destination the result is an error, but the length is still set: three characters
    // of four bytes, without the NUL.
    EXPECT_EQ(copy_wstr(nullptr, 8, &length, L"abc"), SQL_ERROR);
    EXPECT_EQ(length, 12);
    // SQL_NTS as the size sets no limit, so the caller must provide room for the text and its NUL,
    // here four of the five characters.
    EXPECT_EQ(copy_wstr(out.Data(), SQL_NTS, nullptr, L"abc"), SQL_SUCCESS);
    EXPECT_EQ(out.Shown(), "abc~#");
}

}  // namespace
