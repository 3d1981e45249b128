// Values supplied at execution, and long values on their way to and from the server's streams.
#include <algorithm>
#include <memory>

#include "support/Odbc.h"
#include "support/Process.h"

namespace {

using namespace support;
using namespace support::status;

// The body of a request that adds to a stream; the id "0" opens one.
std::string Piece(const char* id, size_t count, std::string_view data) {
    // `count` comes from the caller because it counts characters for text and bytes for binary
    // data, not the size of `data`: "a€b" counts 3 although its UTF-8 form has 5 bytes.
    return (List(id) + LittleEndian(count, 4)).append(data);
}

// The body of an update with one set of parameters.
template <class... Values>
std::string Update(const Values&... values) {
    // Third comes the number of sets, here 1, then the number of values in a set, then the values.
    // The test with a large array builds the same head with 600 and 2.
    return List(Null, 0, 1, sizeof...(values), values...);
}

// The size is in bytes and no terminator is included. With a four-byte wchar_t, L"a€b" gives 12
// bytes, which a test can cut at any byte, even inside a character.
std::string BytesOf(std::wstring_view text) {
    return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)};
}

// Fixture for both directions. The tests script the peer's answers first and then make the ODBC
// calls that cause the requests, so an expectation has to stand before the call that needs it.
class Streams : public PeerTest<wchar_t> {
protected:
    // The answer to "SN" is in place before Connect, the one to "CS" only after it. Tests that
    // care about the body of a "CS" set their own expectation on top.
    void Open(const std::string& keys = {}) {
        peer.Always("SN").Reply();
        Connect({}, keys);
        peer.Always("CS");
    }

    // `parameters` must not be empty, since the first question mark is part of the literal and the
    // loop adds one for each further parameter. Two parameters give "VALUES (?, ?)".
    void Prepare(Statement& statement, const std::vector<ParameterInfo>& parameters) {
        std::string sql = "INSERT INTO t" + std::to_string(++tables_) + " VALUES (?";
        for (size_t i = 1; i < parameters.size(); ++i) sql += ", ?";
        peer.Expect("PP").Reply(kOk, ParameterBlock(parameters));
        statement.Must(statement.Prepare(sql + ")"));
    }

    // The parameter's number is its token.
    void BindAtExecution(Statement& statement, int number, int cType, int sqlType) {
        statement.Must(SQLBindParameter(statement, number, SQL_PARAM_INPUT, cType, sqlType, 0, 0,
                                        AsPointer(number), 0, &atExecution_));
    }

    // The assertion leaves only this helper when it fails; the calling test goes on with its next
    // line.
    static void ExpectAskedFor(Statement& statement, int number) {
        SQLPOINTER token = nullptr;
        ASSERT_EQ(SQLParamData(statement, &token), SQL_NEED_DATA) << statement.Error();
        EXPECT_EQ(token, AsPointer(number));
    }

    // The piece is taken by value because SQLPutData wants a pointer to non-const data. Its length
    // is passed explicitly, so pieces may hold NUL bytes, and an empty piece arrives as length 0
    // with a non-null pointer.
    static SQLRETURN Put(Statement& statement, std::string piece) {
        return SQLPutData(statement, piece.data(), static_cast<SQLLEN>(piece.size()));
    }

    // Once the last parameter has its data, SQLParamData runs the statement, so the code returned
    // here is that of the execution itself.
    static SQLRETURN Finish(Statement& statement) {
        SQLPOINTER token = nullptr;
        return SQLParamData(statement, &token);
    }

    // Executes a query of columns of one type, whose only block is `rows`.
    void Select(Statement& statement, int sqlType, const std::string& rows, size_t columns = 1) {
        // Two replies answer the one request: the description of the columns, then the rows. The
        // second already says that no more data follows, so fetching these rows takes no further
        // request for rows.
        peer.Expect("DQ")
            .Reply(kOk, ColumnBlock(std::vector<ColumnInfo>(columns, {"v", sqlType})) + ParameterBlock())
            .Reply(kNoMoreData, rows);
        statement.Must(statement.Execute("SELECT * FROM t" + std::to_string(++tables_)));
    }

    // Has the peer hand out a value piece by piece, in characters or in bytes.
    void Serve(const std::string& value, bool binary) {
        // One wchar_t stands for one unit of the stream, so positions and counts below work alike
        // for text and bytes. Widening a byte and narrowing it again gives the same byte back,
        // 0xFF included.
        const std::wstring units = binary ? std::wstring(value.begin(), value.end()) : ToWide(value);
        // The position lives behind a shared pointer because the lambda's own captures are const
        // when it is called, and because copies of the lambda then share one position.
        peer.Always("AS").Answer([=, at = std::make_shared<size_t>()](const Request& request) {
            ListReader body(request.body);
            // The stream's id is skipped, so each stream read while this answer stands has the
            // same value.
            body.Skip(1);
            const int64_t count = body.NextInteger();
            // A third item of 1 starts the value over; otherwise reading goes on where the last
            // piece ended. The count has to be read before it, as the items are taken in order.
            if (body.NextInteger() == 1) *at = 0;
            const std::wstring piece = units.substr(*at, count);
            *at += piece.size();
            const std::string data = binary ? std::string(piece.begin(), piece.end()) : ToUtf8(piece);
            // The number in front of the data is the length of the whole value in units, not that
            // of the piece or of the rest. For "a€b" it is 3 in each reply.
            return ReplyBlock(request, *at == units.size() ? kLastPiece : kOk, List(units.size()) + data);
        });
    }

private:
    // The driver reads this indicator when the statement executes, not when it is bound, so it is
    // a member and outlives the helper that binds it.
    SQLLEN atExecution_ = SQL_LEN_DATA_AT_EXEC(0);
    // Counted up by Prepare and Select alike, so that no two statements of a test made through
    // them have the same text.
    int tables_ = 0;
};

// To the server

TEST_F(Streams, PiecesGoAsTheyComeAndTheStreamsIdIsTheValue) {
    // Cutting these 12 bytes after the fifth leaves "a" and one byte of "€". Only "a" may go out
    // then; the odd byte waits for the other seven, and "€b" follows with a count of 2. The case
    // with "€" cut in its UTF-8 form works the same way.
    const std::string wide = BytesOf(L"a€b");
    const struct {
        int cType, sqlType;
        const char* code;
        std::vector<std::pair<std::string, std::string>> pieces;  // as supplied and as sent
    } cases[] = {
        {SQL_C_CHAR, SQL_LONGVARCHAR, "SM", {{"aé", Piece("0", 2, "aé")}, {"b", Piece("17", 1, "b")}}},
        {SQL_C_CHAR,
         SQL_LONGVARCHAR,
         "SM",
         {{"a\xE2\x82", Piece("0", 1, "a")}, {"\xAC", Piece("17", 1, "€")}}},
        {SQL_C_CHAR, SQL_LONGVARCHAR, "SM", {{"", Piece("0", 0, "")}}},
        {SQL_C_WCHAR, SQL_WLONGVARCHAR, "SM", {{wide, Piece("0", 3, "a€b")}}},
        {SQL_C_WCHAR,
         SQL_LONGVARCHAR,
         "SM",
         {{wide.substr(0, 5), Piece("0", 1, "a")}, {wide.substr(5), Piece("17", 2, "€b")}}},
        {SQL_C_BINARY, SQL_LONGVARCHAR, "SM", {{"abc", Piece("0", 3, "abc")}}},
        {SQL_C_BINARY, SQL_LONGVARBINARY, "SB", {{Hex("00 FF"), Piece("0", 2, Hex("00 FF"))}}},
    };
    Open();
    Statement statement(connection);
    for (const auto& test : cases) {
        // The loop variable must be a reference into the array, as the subtraction gives the index
        // of the case only then.
        SCOPED_TRACE(&test - cases);
        Prepare(statement, {{test.sqlType}});
        BindAtExecution(statement, 1, test.cType, test.sqlType);
        ASSERT_EQ(statement.Execute(), SQL_NEED_DATA);
        ExpectAskedFor(statement, 1);
        for (const auto& [supplied, sent] : test.pieces) {
            // The request is expected while the piece is being put, not at the end. The first
            // piece is sent under "0"; the reply names the stream "17", and the next piece has to
            // carry that id.
            peer.Expect(test.code).Body(sent).Reply(kOk, List("17"));
            statement.Must(Put(statement, supplied));
        }
        // The execution carries the id alone: the data has already gone, and none of it is
        // repeated here.
        peer.Expect("PU").Body(Update("17")).Reply(kOk, List(1));
        statement.Must(Finish(statement));
    }
}

// Character and binary data for a character or binary column that is no stream, the pieces joined; other data
// comes in one piece only.
TEST_F(Streams, PiecesOfAValueThatIsNoStreamAreJoined) {
    // The pieces may again split a character: 5 of 12 wide bytes, or "ü" between its two UTF-8
    // bytes. As they are joined before the value is sent, the split must leave no trace.
    const std::string wide = BytesOf(L"a€b");
    const struct {
        int cType, boundType, describedType;
        std::vector<std::string> pieces;
        Raw sent;  // nothing when the second piece is refused
    } cases[] = {
        {SQL_C_CHAR, SQL_VARCHAR, SQL_VARCHAR, {"abc", "", "def"}, Text("abcdef")},
        {SQL_C_CHAR, SQL_LONGVARCHAR, SQL_VARCHAR, {"Z\xC3", "\xBCrich"}, Text("Zürich")},
        {SQL_C_WCHAR, SQL_WVARCHAR, SQL_WVARCHAR, {wide.substr(0, 5), wide.substr(5)}, Text("a€b")},
        {SQL_C_BINARY, SQL_VARBINARY, SQL_VARBINARY, {Hex("00 FF"), Hex("01")}, String8(Hex("00 FF 01"))},
        {SQL_C_BINARY, SQL_CHAR, SQL_CHAR, {"ab", "c"}, String8("abc")},
        {SQL_C_CHAR, SQL_INTEGER, SQL_INTEGER, {"1", "2"}, {}},
        {SQL_C_CHAR, SQL_VARCHAR, kServerDate, {"2024-", "01-05"}, {}},
        {SQL_C_SLONG, SQL_VARCHAR, SQL_VARCHAR, {std::string(4, '\1'), std::string(4, '\2')}, {}},
    };
    Open();
    Statement statement(connection);
    for (const auto& test : cases) {
        SCOPED_TRACE(&test - cases);
        // The type the server describes may differ from the bound one, and it decides. A parameter
        // bound as SQL_LONGVARCHAR but described as SQL_VARCHAR opens no stream, and one bound as
        // SQL_VARCHAR but described as a date refuses a second piece.
        Prepare(statement, {{test.describedType, 10}});
        BindAtExecution(statement, 1, test.cType, test.boundType);
        ASSERT_EQ(statement.Execute(), SQL_NEED_DATA);
        ExpectAskedFor(statement, 1);
        statement.Must(Put(statement, test.pieces.front()));
        // The first piece is accepted even in these cases, as it could be the whole value; only
        // the second one shows that the data comes in parts.
        if (test.sent.bytes.empty()) {
            EXPECT_EQ(Put(statement, test.pieces.back()), SQL_ERROR);
            EXPECT_EQ(statement.State(), "HY019");
            // The execution is still waiting for data here. Cancelling it frees the statement for
            // the next case, and no update is expected.
            statement.Must(SQLCancel(statement));
            continue;
        }
        // The first piece was put above. An empty piece in the middle neither ends the value nor
        // clears it: "abc", "" and "def" make "abcdef".
        for (size_t i = 1; i < test.pieces.size(); ++i) statement.Must(Put(statement, test.pieces[i]));
        peer.Expect("PU").Body(Update(test.sent)).Reply(kOk, List(1));
        statement.Must(Finish(statement));
    }
}

// Covers the order of calls: data put before SQLParamData has named a parameter is refused, and so
// is a second piece for an integer, yet neither error spoils the execution.
TEST_F(Streams, EachParameterIsAskedForInEveryExecution) {
    Open();
    Statement statement(connection);
    // These bindings are made before the statement has any text, so they must survive its
    // preparation and serve the later executions too.
    BindAtExecution(statement, 1, SQL_C_SLONG, SQL_INTEGER);
    BindAtExecution(statement, 2, SQL_C_CHAR, SQL_VARCHAR);
    BindAtExecution(statement, 3, SQL_C_CHAR, SQL_LONGVARCHAR);
    // Executing the text directly still leads to a preparation here, because the values are not
    // known yet when the call is made.
    peer.Expect("PP").Reply(kOk, ParameterBlock({{SQL_INTEGER}, {SQL_VARCHAR}, {SQL_LONGVARCHAR}}));
    ASSERT_EQ(statement.Execute("INSERT INTO t VALUES (?, ?, ?)"), SQL_NEED_DATA);

    // Each round completes the execution begun before it and starts the next, so two are carried
    // out and a third is left waiting after the loop.
    for (SQLINTEGER number : {5, 6}) {
        EXPECT_EQ(Put(statement, "early"), SQL_ERROR);
        EXPECT_EQ(statement.Native(), 464);
        ExpectAskedFor(statement, 1);
        // The length of 0 does not matter for a C type of fixed size; the whole integer is taken.
        statement.Must(SQLPutData(statement, &number, 0));
        EXPECT_EQ(SQLPutData(statement, &number, 0), SQL_ERROR);
        EXPECT_EQ(statement.State(), "HY019");
        ExpectAskedFor(statement, 2);
        // A null pointer with length 0 means an empty string, not NULL; the expected update has ""
        // in second place.
        statement.Must(SQLPutData(statement, nullptr, 0));
        ExpectAskedFor(statement, 3);
        // A NULL opens no stream although the third parameter is a long one, and pieces put after
        // it are accepted without being sent.
        statement.Must(SQLPutData(statement, nullptr, SQL_NULL_DATA));
        statement.Must(Put(statement, "ignored after a NULL"));
        peer.Expect("PU").Body(Update(number, "", Null)).Reply(kOk, List(1));
        statement.Must(Finish(statement));
        ASSERT_EQ(statement.Execute(), SQL_NEED_DATA);
    }
    // Cancelling drops the waiting execution, so the SQLParamData that follows has nothing to
    // continue and must fail.
    statement.Must(SQLCancel(statement));
    EXPECT_EQ(Finish(statement), SQL_ERROR);
}

// When a piece is lost, running the statement would store a cut value. After the failed "second",
// finishing must therefore fail too, with no update sent.
TEST_F(Streams, AnExecutionNeverGoesAheadWithoutItsPieces) {
    Open();
    Statement statement(connection);
    Prepare(statement, {{SQL_LONGVARCHAR}});
    BindAtExecution(statement, 1, SQL_C_CHAR, SQL_LONGVARCHAR);
    ASSERT_EQ(statement.Execute(), SQL_NEED_DATA);
    ExpectAskedFor(statement, 1);
    peer.Expect("SM").Reply(kOk, List("17"));
    peer.Expect("SM").Reply(kServerError);
    statement.Must(Put(statement, "first"));
    EXPECT_EQ(Put(statement, "second"), SQL_ERROR);
    EXPECT_EQ(Finish(statement), SQL_ERROR);

    // The streams of a query that the server has forgotten are gone with it.
    ASSERT_EQ(statement.Execute(), SQL_NEED_DATA);
    // The statement stays usable after the failure. The next stream is opened anew under "0" and
    // does not continue "17".
    ExpectAskedFor(statement, 1);
    peer.Expect("SM").StatementId(1).Body(Piece("0", 1, "x")).Reply(kOk, List("18"));
    peer.Expect("PU").Reply(kQueryUnknown);
    // The argument is evaluated when the script is written, so it is the body of the first
    // preparation: the driver has to prepare the very same text again.
    peer.Expect("PP").Body(peer.Last("PP").body).Reply(kOk, ParameterBlock({{SQL_LONGVARCHAR}}));
    peer.Expect("SM").StatementId(2).Body(Piece("0", 1, "x")).Reply(kOk, List("19"));
    peer.Expect("PU").StatementId(2).Body(Update("19")).Reply(kOk, List(1));
    statement.Must(Put(statement, "x"));
    // This call first sends the update, learns that the query is unknown, prepares again and then
    // asks for parameter 1 once more. The driver kept no copy of the streamed data, so the client
    // has to supply it a second time.
    ExpectAskedFor(statement, 1);
    statement.Must(Put(statement, "x"));
    statement.Must(Finish(statement));
}

// The two statements share one buffer and one length variable. Both are read at execution, so each
// assignment to `length` changes what the next execution sends, with no new binding.
TEST_F(Streams, ABoundValueIsAStreamWhenItIsLongOrTheStatementPrepared) {
    Open();
    std::string text(8093, 'x');
    SQLLEN length = 8092;
    Statement statement(connection), other(connection);
    for (Statement* each : {&statement, &other}) {
        each->Must(SQLBindParameter(*each, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 0, 0, text.data(),
                                    0, &length));
    }
    const std::string reply = ParameterBlock({{SQL_LONGVARCHAR, 0}}) + List(1);
    peer.Expect("DU").Reply(kOk, reply);
    statement.Must(statement.Execute("INSERT INTO t VALUES (?)"));
    // All characters are the same, so dropping the first one gives exactly the 8092 characters
    // that were bound. At this length a direct execution still carries the value itself; one
    // character more turns it into a stream.
    EXPECT_TRUE(peer.Last("DU").body.ends_with(Update(text.substr(1))));

    // The stream leaves first, under the later message id.
    length = 8093;
    peer.Expect("SM").MessageId(5).StatementId(2).Body(Piece("0", 8093, text)).Reply(kOk, List("17"));
    peer.Expect("DU").MessageId(4).StatementId(2).Reply(kOk, reply);
    other.Must(other.Execute("INSERT INTO u VALUES (?)"));
    EXPECT_TRUE(peer.Last("DU").body.ends_with(Update("17")));

    // The statement is prepared by now, so even a single character goes through a stream, unlike
    // the 8092 characters of the direct execution.
    length = 1;
    peer.Expect("SM").Body(Piece("0", 1, "x")).Reply(kOk, List("18"));
    peer.Expect("PU").Body(Update("18")).Reply(kOk, List(1));
    other.Must(other.Execute());

    // If the stream cannot be opened, the execution fails before any update is sent.
    peer.Expect("SM").Reply(kServerError);
    EXPECT_EQ(other.Execute(), SQL_ERROR);

    // NULL has nothing to stream and goes into the update itself.
    length = SQL_NULL_DATA;
    peer.Expect("PU").Body(Update(Null)).Reply(kOk, List(1));
    other.Must(other.Execute());

    length = 1;
    // The option is set through one statement but holds for the connection: the other, prepared
    // long before, now sends its one character in place. No request is scripted for the option
    // itself.
    statement.Must(statement.Execute("SET OPTION BLOB_SUPPORT = 0"));
    peer.Expect("PU").Body(Update("x")).Reply(kOk, List(1));
    other.Must(other.Execute());
}

// The 600 texts of 5000 characters make a body of about three million bytes. All 600 streams have
// to be opened before the first of it leaves, as another request in the middle would break up the
// update.
TEST_F(Streams, NoStreamLandsBetweenTheBlocksOfALargeArray) {
    constexpr size_t kSets = 600, kWidth = 5000;
    Open();
    Statement statement(connection);
    Prepare(statement, {{SQL_VARCHAR, kWidth}, {SQL_LONGVARBINARY}});
    // Each set has its slice at `set * kWidth`, without terminators, which is why the lengths are
    // bound as well.
    std::string texts(kSets * kWidth, 'x'), bytes(kSets, 'b');
    std::vector<SQLLEN> textLengths(kSets, kWidth), byteLengths(kSets, 1);
    statement.Must(statement.Set(SQL_ATTR_PARAMSET_SIZE, kSets));
    statement.Must(SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, kWidth, 0,
                                    texts.data(), kWidth, textLengths.data()));
    statement.Must(SQLBindParameter(statement, 2, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY, 0, 0,
                                    bytes.data(), 1, byteLengths.data()));

    // The head says 600 sets of 2 values; the loop then adds a text and a stream's id for each
    // set. `counts` collects one affected row per set, and these must add up to 600.
    std::string body = List(Null, 0, kSets, 2), counts;
    for (size_t set = 0; set < kSets; ++set) {
        const std::string id = std::to_string(set + 1);
        peer.Expect("SB").Body(Piece("0", 1, "b")).Reply(kOk, List(id));
        body += List(texts.substr(0, kWidth), id);
        counts += List(1);
    }
    // This expectation follows those of all the streams, which fixes the order the test is about.
    peer.Expect("PU").Body(body).Reply(kOk, counts);
    statement.Must(statement.Execute());
    EXPECT_EQ(statement.RowCount(), SQLLEN{kSets});
}

// From the server

// Reads column 1 through a buffer of `size` bytes, and holds every piece to the rule that clients rely on.
void ExpectPieces(SQLHSTMT statement, int cType, size_t size, std::string_view rest, bool hexadecimal) {
    // `size` must leave room for at least one character besides the terminator; with less, the
    // pieces would be empty and the loop would not advance. Ten bytes for wide text give (10 - 4)
    // / 4, one character, and two bytes stay unused.
    const size_t terminator = cType == SQL_C_BINARY ? 0 : cType == SQL_C_WCHAR ? sizeof(wchar_t) : 1;
    const size_t character = std::max<size_t>(terminator, 1);
    const size_t room = (size - terminator) / character;

    std::vector<char> buffer(size);
    SQLLEN length = 0;
    const auto get = [&] { return SQLGetData(statement, 1, cType, buffer.data(), size, &length); };
    for (bool last = false; !last;) {
        // In multibyte text the unit is the byte, so a piece fills the buffer even if that splits
        // a character. "Привет" has 12 bytes, and a buffer of 4 gets them as four pieces of 3.
        const std::string_view piece = rest.substr(0, room * character);
        // An empty value also gets one successful call with an empty piece; only the call after it
        // reports that there is no data.
        last = piece.size() == rest.size();
        ASSERT_EQ(get(), last ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO);
        ASSERT_EQ(std::string(buffer.data(), piece.size() + terminator),
                  std::string(piece) + std::string(terminator, '\0'));
        // For text still to be converted to a multibyte character set, the bytes that remain may
        // be unknown until the last piece. Hexadecimal digits take one byte each, so there the
        // length must be exact from the start.
        const bool mayBeUnknown = !last && cType == SQL_C_CHAR && !hexadecimal && MB_CUR_MAX > 1;
        if (length != SQL_NO_TOTAL || !mayBeUnknown) {
            // The length covers what was left before this call, the piece just returned included.
            ASSERT_EQ(length, static_cast<SQLLEN>(rest.size()));
        }
        rest.remove_prefix(piece.size());
    }
    EXPECT_EQ(get(), SQL_NO_DATA);
}

TEST_F(Streams, PiecesAddUpToTheValueForEveryBufferSize) {
    // The text mixes characters of one to four UTF-8 bytes, so that varying the buffer size moves
    // the cut through all of them. The eight bytes include zeros, which must not end the value,
    // and become 16 hexadecimal digits.
    const std::string text = "aé€😀 Grüße 😀😀z", bytes = Hex("00 01 AB FF 00 10 7F 00");
    const struct {
        const char* locale;
        int sqlType, cType;
        std::string value, expected;
    } cases[] = {
        {kUtf8Locale, SQL_LONGVARCHAR, SQL_C_CHAR, text, text},
        {kUtf8Locale, SQL_WLONGVARCHAR, SQL_C_WCHAR, text, BytesOf(ToWide(text))},
        {kLatin1Locale, SQL_LONGVARCHAR, SQL_C_CHAR, "Grüße, été", "Gr\xFC\xDF\x65, \xE9t\xE9"},
        {kUtf8Locale, SQL_LONGVARCHAR, SQL_C_CHAR, std::string(kEmptyValue), ""},
        {kUtf8Locale, SQL_LONGVARBINARY, SQL_C_BINARY, bytes, bytes},
        {kUtf8Locale, SQL_LONGVARBINARY, SQL_C_CHAR, bytes, "0001abff00107f00"},
        {kUtf8Locale, SQL_LONGVARBINARY, SQL_C_WCHAR, bytes, BytesOf(L"0001abff00107f00")},
        // One NUL byte is the empty value, in every form.
        {kUtf8Locale, SQL_LONGVARBINARY, SQL_C_BINARY, std::string(kEmptyValue), ""},
        {kUtf8Locale, SQL_LONGVARBINARY, SQL_C_CHAR, std::string(kEmptyValue), ""},
        {kUtf8Locale, SQL_LONGVARBINARY, SQL_C_WCHAR, std::string(kEmptyValue), ""},
    };
    Open();
    Statement statement(connection);
    for (const auto& test : cases) {
        // The locale has to be set before the values are read, since the conversion and the check
        // of MB_CUR_MAX in ExpectPieces depend on it.
        const ScopedLocale locale(test.locale);
        const bool binary = test.sqlType == SQL_LONGVARBINARY;
        const size_t character = test.cType == SQL_C_WCHAR ? sizeof(wchar_t) : 1;
        const size_t smallest = test.cType == SQL_C_BINARY ? 1 : 2 * character;
        const size_t largest = test.expected.size() + 10;
        std::string rows;
        // Reading uses a value up, so each buffer size gets a row of its own. For 16 digits read
        // as characters the sizes run from 2 to 26, which makes 25 rows. All have the same id, and
        // the value starts over with each new row.
        for (size_t size = smallest; size <= largest; ++size) rows += List("17");
        Serve(test.value, binary);
        Select(statement, test.sqlType, rows);
        for (size_t size = smallest; size <= largest; ++size) {
            SCOPED_TRACE(testing::Message() << "case " << &test - cases << ", size " << size);
            statement.Must(statement.Fetch());
            ExpectPieces(statement, test.cType, size, test.expected, binary && test.cType != SQL_C_BINARY);
        }
        // The cursor is closed so that the next case can execute on the same statement.
        statement.Must(statement.Close());
    }
}

TEST_F(Streams, EachColumnIsReadFromItsBeginning) {
    Open();
    Statement statement(connection);
    Select(statement, SQL_LONGVARCHAR, List("17", "18", "19", Null, "20"), 5);
    statement.Must(statement.Fetch());
    wchar_t text[4];
    SQLLEN length = 0;
    // The code is stored first because `length` must be read after the call; within one expression
    // that order would not be certain.
    const auto get = [&](int column, SQLLEN size) {
        const SQLRETURN code = SQLGetData(statement, column, SQL_C_WCHAR, text, size, &length);
        return std::pair<int, SQLLEN>(code, length);
    };
    using Outcome = std::pair<int, SQLLEN>;

    // Asking for the length takes nothing away.
    peer.Expect("AS").StatementId(1).Body(List("17", 0, 1)).Reply(kOk, List(5));
    // The third item is 0 because the request for the length has already begun the stream. Three
    // characters are asked for, as the 16 bytes of `text` also hold a terminator.
    peer.Expect("AS").Body(List("17", 3, 0)).Reply(kOk, List(5) + "abc");
    // Five characters of four bytes make 20. The second call reports 20 again, since the first one
    // took nothing.
    EXPECT_EQ(get(1, 0), Outcome(SQL_SUCCESS_WITH_INFO, 20));
    EXPECT_EQ(get(1, sizeof text), Outcome(SQL_SUCCESS_WITH_INFO, 20));
    EXPECT_EQ(statement.State(), "01004");

    // Leaving column 1 unfinished has no effect on column 2, whose first request starts from the
    // beginning.
    peer.Expect("AS").Body(List("18", 3, 1)).Reply(kLastPiece, List(2) + "xy");
    EXPECT_EQ(get(2, sizeof text), Outcome(SQL_SUCCESS, 8));
    EXPECT_STREQ(text, L"xy");

    peer.Expect("AS").Reply(kNullStream);
    EXPECT_EQ(get(3, sizeof text), Outcome(SQL_SUCCESS, SQL_NULL_DATA));
    // Column 4 is NULL in the row itself and needs no request, whereas column 3 has an id and
    // proves to be NULL only when read.
    EXPECT_EQ(get(4, sizeof text), Outcome(SQL_SUCCESS, SQL_NULL_DATA));

    // A server that promises more and sends nothing is not asked for ever.
    peer.Expect("AS").Reply(kOk, List(5));
    EXPECT_EQ(get(5, sizeof text).first, SQL_ERROR);

    peer.Expect("CS").StatementId(1).Body(List(0));
    statement.Must(statement.Close());
}

// Unlike SQLGetData, a bound column has no second call that could bring the rest of a split
// character, so the cut must fall between characters.
TEST_F(Streams, ABoundColumnGetsWhatFitsInWholeCharacters) {
    Open();
    Statement statement(connection);
    Select(statement, SQL_LONGVARCHAR, List("17", "18"));
    char text[6];
    SQLLEN length = 0;
    statement.Must(SQLBindCol(statement, 1, SQL_C_CHAR, text, sizeof text, &length));
    Serve("a€b", false);
    statement.Must(statement.Fetch());
    // "a€b" takes 1 + 3 + 1 bytes, just what six bytes hold beside the terminator.
    EXPECT_EQ(std::pair(std::string(text), length), std::pair(std::string("a€b"), SQLLEN{5}));

    Serve("a€€€€€€€", false);
    EXPECT_EQ(statement.Fetch(), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(statement.State(), "01004");
    // After "a€" one of the five bytes is still free, but the next "€" needs three, so it stays
    // empty.
    EXPECT_STREQ(text, "a€");
}

TEST_F(Streams, AStatusThatBreaksTheLinkIsReportedAsItself) {
    // These numbers exceed 32767, the largest signed 16-bit value. They must come back unchanged:
    // 40000, not -25536.
    for (const int status : {32768, 40000, 65535}) {
        for (const bool bound : {false, true}) {
            SCOPED_TRACE(testing::Message() << status << (bound ? ", bound" : ", read"));
            // The link is broken at the end of each round, so each one connects anew.
            Open();
            Statement statement(connection), later(connection);
            Select(statement, SQL_LONGVARCHAR, List("5"));
            char text[8];
            if (bound) statement.Must(SQLBindCol(statement, 1, SQL_C_CHAR, text, sizeof text, nullptr));
            peer.Expect("AS").Reply(status).HangUp();
            // With a bound column the fetch itself reads the stream and must fail. Without one,
            // the result of SQLGetData replaces the fetch's code.
            SQLRETURN code = statement.Fetch();
            if (!bound) code = SQLGetData(statement, 1, SQL_C_CHAR, text, sizeof text, nullptr);
            EXPECT_EQ(code, SQL_ERROR);
            EXPECT_EQ(statement.Native(), status);
            EXPECT_TRUE(statement.Message().ends_with("]\nCommunication link failure")) << statement.Error();
            // The calls after it find the link gone.
            if (!bound) {
                EXPECT_EQ(SQLGetData(statement, 1, SQL_C_CHAR, text, sizeof text, nullptr), SQL_ERROR);
                // The server's own status is reported once, by the call that met it; later calls,
                // on this statement or another, get 461.
                EXPECT_EQ(statement.Native(), 461);
            }
            EXPECT_EQ(later.Execute("SELECT 1"), SQL_ERROR);
            EXPECT_EQ(later.Native(), 461);
            SQLDisconnect(connection);
        }
    }
}

TEST_F(Streams, APrefetchedValueNeedsNoRequest) {
    Open("STREAMPREFETCH=100");
    Statement statement(connection);
    // Such a field holds a nested list in place of an id, with the value as its second item, so a
    // NULL can be prefetched too.
    const auto prefetched = [](const Raw& value) { return String8(List(kEmptyValue, value)); };
    Select(statement, SQL_LONGVARCHAR,
           List(prefetched(Text("Привет")), prefetched(Null), prefetched(Text("bound")), "17"));
    statement.Must(statement.Fetch());
    // No "AS" request is scripted, yet the prefetched value must come in the same pieces as one
    // read from the server.
    ExpectPieces(statement, SQL_C_CHAR, 4, "Привет", false);
    statement.Must(statement.Fetch());
    EXPECT_EQ(statement.Get(1), "NULL");

    wchar_t text[10];
    statement.Must(SQLBindCol(statement, 1, SQL_C_WCHAR, text, sizeof text, nullptr));
    statement.Must(statement.Fetch());
    EXPECT_STREQ(text, L"bound");
    // The last row has a plain id among the prefetched ones and is still requested. The 40 bytes
    // of `text` hold 9 characters and a terminator.
    peer.Expect("AS").Body(List("17", 9, 1)).Reply(kLastPiece, List(4) + "long");
    statement.Must(statement.Fetch());
    EXPECT_STREQ(text, L"long");
}

TEST_F(Streams, AnOutputParameterSaysWhenItsStreamDidNotFit) {
    using namespace std::string_literals;
    // Wide text ends in a whole wchar_t of zeros, not in a single zero byte.
    const std::string wideEnd(sizeof(wchar_t), '\0');
    const struct {
        SQLSMALLINT cType;
        SQLLEN size;
        int asked;  // one more character or byte than fits, so that a whole value tells itself from a cut one
        int status;
        std::string data;
        SQLRETURN code;
        std::string buffer;  // what the buffer then begins with
        SQLLEN length;
    } cases[] = {
        {SQL_C_WCHAR, 20, 5, kOk, "a€", SQL_SUCCESS, BytesOf(L"a€") + wideEnd, 8},
        {SQL_C_WCHAR, 20, 5, kOk, "abcd", SQL_SUCCESS, BytesOf(L"abcd") + wideEnd, 16},
        {SQL_C_WCHAR, 20, 5, kOk, "abcde", SQL_SUCCESS_WITH_INFO, BytesOf(L"abcd") + wideEnd, SQL_NO_TOTAL},
        {SQL_C_CHAR, 11, 11, kOk, "0123456789", SQL_SUCCESS, "0123456789\0"s, 10},
        {SQL_C_CHAR, 11, 11, kOk, "0123456789A", SQL_SUCCESS_WITH_INFO, "0123456789\0"s, SQL_NO_TOTAL},
        {SQL_C_BINARY, 10, 11, kOk, "0123456789", SQL_SUCCESS, "0123456789", 10},
        {SQL_C_BINARY, 10, 11, kOk, "0123456789A", SQL_SUCCESS_WITH_INFO, "0123456789", SQL_NO_TOTAL},
        {SQL_C_WCHAR, 20, 5, kOk, std::string(kEmptyValue), SQL_SUCCESS, wideEnd, 0},
        // An empty value needs no room but for the terminator.
        {SQL_C_CHAR, 1, 1, kOk, std::string(kEmptyValue), SQL_SUCCESS, "\0"s, 0},
        {SQL_C_BINARY, 0, 1, kOk, std::string(kEmptyValue), SQL_SUCCESS, "", 0},
        {SQL_C_WCHAR, 4, 1, kOk, std::string(kEmptyValue), SQL_SUCCESS, wideEnd, 0},
        {SQL_C_WCHAR, 20, 5, kNullStream, "", SQL_SUCCESS, "", SQL_NULL_DATA},
        {SQL_C_WCHAR, 20, 5, kServerError, "", SQL_ERROR, "", 0},
    };
    Open();
    Statement statement(connection);
    // The call is prepared once, and each case below executes it again with a buffer of its own.
    peer.Expect("SP").Reply(
        kOk, List(1) + ColumnBlock({{"a"}}) +
                 CallParameterBlock({{SQL_LONGVARCHAR, 0, 0, 1, List("a", SQL_PARAM_OUTPUT)}}));
    statement.Must(statement.Prepare("{call p(?)}"));
    for (const auto& test : cases) {
        SCOPED_TRACE(&test - cases);
        // The 32 bytes exceed the largest size in the table, 20, so the byte just behind the bound
        // part can be checked. Wide characters are written here, hence the alignment.
        alignas(wchar_t) char buffer[32];
        std::fill(std::begin(buffer), std::end(buffer), '#');
        SQLLEN length = 0;
        statement.Must(SQLBindParameter(statement, 1, SQL_PARAM_OUTPUT, test.cType, SQL_LONGVARCHAR, 0, 0,
                                        buffer, test.size, &length));
        // The call's rows are on the wire before the stream is asked for.
        peer.Expect("SQ").Reply(kOk, List("17")).Reply(kNoMoreData, List("row"));
        // In the cases that are cut the reply still has a plain success status, so only the count
        // tells: 20 bytes hold 4 wide characters, 5 are asked for, and "abcde" with all 5 is cut
        // while "abcd" is whole.
        peer.Expect("JS").StatementId(1).Body(List("17", test.asked)).Reply(test.status, test.data);
        peer.Expect("CS").Body(List(0));
        EXPECT_EQ(statement.Execute(), test.code);
        EXPECT_EQ(std::string(buffer, test.buffer.size()), test.buffer);
        EXPECT_EQ(buffer[test.size], '#') << "nothing beyond the buffer";
        EXPECT_EQ(length, test.length);
        if (test.code == SQL_ERROR) continue;
        EXPECT_EQ(statement.State(), test.code == SQL_SUCCESS ? "" : "01004");
        // Reading the stream must not lose the rows that arrived before it.
        EXPECT_EQ(statement.FetchAll(), Rows{{"row"}});
    }
}

TEST_F(Streams, AnOutputParameterFillsItsBufferInAMultibyteLocale) {
    Open();
    Statement statement(connection);
    // Twelve bytes are left beside the terminator, but 13 characters are asked for, since a
    // character may take just one byte.
    char text[13];
    statement.Must(SQLBindParameter(statement, 1, SQL_PARAM_OUTPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 0, 0, text,
                                    sizeof text, nullptr));
    const std::string description = List(0) + CallParameterBlock({{SQL_LONGVARCHAR, 0, 0, 1, List("a", 4)}});
    peer.Expect("DS").Reply(kOk, description + List("17", 0));
    peer.Expect("JS").Body(List("17", 13)).Reply(kOk, "xxxxxxé");
    statement.Must(statement.Execute("{call p(?)}"));
    EXPECT_STREQ(text, "xxxxxxé");

    peer.Expect("SU").Reply(kOk, List("18", 0));
    // Here the count alone would mislead: 12 characters are fewer than the 13 asked for, but they
    // take 16 bytes. After ten letters two bytes are free, too few for "€".
    peer.Expect("JS").Reply(kOk, "xxxxxxxxxx€€");
    EXPECT_EQ(statement.Execute(), SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(text, "xxxxxxxxxx") << "a character is never left half";
}

TEST_F(Streams, TurningStreamsOffChangesOnlyWhatTheDriverSends) {
    Open();
    Statement statement(connection), other(connection);
    Select(statement, SQL_LONGVARCHAR, List("17", "18"));
    statement.Must(statement.Fetch());
    // The option is changed while a row with a stream's id is already fetched and another is
    // waiting. Both must still be read as streams, or the client would get the ids as text.
    other.Must(other.Execute("SET OPTION BLOB_SUPPORT = 0"));
    Serve("long", false);
    EXPECT_EQ(statement.Get(1), "long") << "a row fetched before";

    char text[8];
    statement.Must(SQLBindCol(statement, 1, SQL_C_CHAR, text, sizeof text, nullptr));
    statement.Must(statement.Fetch());
    EXPECT_STREQ(text, "long") << "a bound column";

    // Without this, the next fetch would also write into `text`, which is still bound to column 1.
    statement.Must(SQLFreeStmt(statement, SQL_UNBIND));
    Select(statement, SQL_WLONGVARCHAR, List("19"));
    statement.Must(statement.Fetch());
    EXPECT_EQ(statement.Get(1), "long") << "a new result";

    statement.Must(SQLBindParameter(statement, 1, SQL_PARAM_OUTPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 0, 0, text,
                                    sizeof text, nullptr));
    const std::string description = List(0) + CallParameterBlock({{SQL_LONGVARCHAR, 0, 0, 1, List("a", 4)}});
    peer.Expect("DS").Reply(kOk, description + List("20", 0));
    peer.Expect("JS").Body(List("20", 8)).Reply(kOk, "out");
    peer.Always("CU");
    statement.Must(statement.Execute("{call p(?)}"));
    EXPECT_STREQ(text, "out") << "an output parameter";
}

TEST_F(Streams, EveryStreamRequestSettlesTheReadAheadFirst) {
    Open();
    Statement reader(connection), writer(connection);
    Prepare(writer, {{SQL_LONGVARCHAR}});
    BindAtExecution(writer, 1, SQL_C_CHAR, SQL_LONGVARCHAR);
    // The writer is left waiting for data before the reader starts, so that its piece can later
    // fall between two reads on the same connection.
    ASSERT_EQ(writer.Execute(), SQL_NEED_DATA);
    ExpectAskedFor(writer, 1);

    peer.Expect("DQ")
        .Reply(kOk, ColumnBlock({{"v", SQL_LONGVARCHAR}}) + ParameterBlock())
        .Reply(kOk, List("1"));
    // The first rows came without the sign that they are the last, so more are requested ahead.
    // That reply has to be taken in before the stream is asked for, or it would be mistaken for
    // the answer to "AS".
    peer.Expect("FD").Reply(kOk, List("2"));
    peer.Expect("AS").Reply(kLastPiece, List(3) + "one");
    reader.Must(reader.Execute("SELECT v FROM t"));
    reader.Must(reader.Fetch());
    EXPECT_EQ(reader.Get(1), "one");

    peer.Expect("FD").Reply(kNoMoreData, List(Null));
    peer.Expect("SM").Reply(kOk, List("17"));
    peer.Expect("AS").Reply(kLastPiece, List(3) + "two");
    // Row "2" came with the rows read ahead. Its stream is read only after the writer's piece,
    // which must first settle the pending request for rows of another statement.
    reader.Must(reader.Fetch());
    writer.Must(Put(writer, "x"));
    EXPECT_EQ(reader.Get(1), "two");
    // The rows taken in early, during the writer's call, must be kept for the reader, whose last
    // row is NULL.
    EXPECT_EQ(reader.FetchAll(), Rows{{"NULL"}});
}

}  // namespace
