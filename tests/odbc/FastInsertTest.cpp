// Inserts whose rows the driver builds from the server's template, and the fate of each row of an array.
#include <algorithm>
#include <numeric>

#include "support/Odbc.h"

namespace {

using namespace support;
using namespace support::status;

// Description gives the id the range 0 to kHighestId, so -1 and 1000001 are the nearest values on
// either side that fail the check.
constexpr int kHighestId = 1000000;
// The buffer in Record is one byte longer, so a name of full length keeps its terminator.
constexpr int kLongestName = 120;
constexpr SQLUSMALLINT kGood = SQL_PARAM_SUCCESS, kBad = SQL_PARAM_ERROR;

// In a template, the end of a group of slots.
const Raw kSeparator = Null;

// The description of "INSERT INTO t VALUES (id, name)".
std::string Description(int leadingSlots, int slots, int idSlot, int nameSlot,
                        const std::string& rowTemplate) {
    // Slots count from 1. The last list of a parameter begins with its slot and also holds the
    // lower and upper bound, Null where there is none, and the names used in messages. The table
    // stands with the first parameter alone, yet messages about the second say "t.name".
    return List(kFastInsert, leadingSlots, slots) +
           ParameterBlock({{SQL_INTEGER, 10, 0, 1, List(idSlot, 0, 0, kHighestId, "t", "id")},
                           {SQL_VARCHAR, kLongestName, 0, 1, List(nameSlot, 0, Null, Null, "name")}}) +
           List(Item(ItemType::String8, rowTemplate));
}

std::string Head(size_t rows, int itemsPerRow) {
    // The row count is a fixed four bytes with the low byte first, outside the list that follows:
    // 3 rows are 03 00 00 00.
    return LittleEndian(rows, 4) + List(Null, 0, itemsPerRow);
}

template <class... Values>
Raw Group(const Values&... values) {
    // A group is a list packed into one item, so Group("n", 7) counts as one in itemsPerRow
    // whatever it holds.
    return Item(ItemType::String8, List(values...));
}

// Binds rows of Record, lets the driver check them and build the request, and compares the bytes
// that reach the peer. The statement points at records, statuses and processed, so those must stay
// in place from Bind to the last execution that uses them.
class FastInsert : public PeerTest<wchar_t> {
protected:
    struct Record {
        SQLINTEGER id;
        char name[kLongestName + 1];
        SQLLEN nameLength = SQL_NTS;
    };

    FastInsert() { Connect({.features = kFastInsert}); }

    // With the id as an item of its own and the name in a group.
    void Prepare(Statement& statement) {
        // One leading slot for the id and one grouped slot for the name make rows such as List(7,
        // Group("n")), two items each.
        peer.Expect("PP").Reply(kOk, Description(1, 2, 1, 2, List(Undefined, Undefined)));
        statement.Must(statement.Prepare("INSERT INTO t VALUES (?, ?)"));
    }

    void Bind(Statement& statement, const std::vector<SQLINTEGER>& ids, const std::string& name = "n") {
        // Edits made to earlier records are gone after this, and the storage may have moved, which
        // is why everything is bound again below. ids must not be empty, because front() is taken
        // of the result.
        records.assign(ids.size(), {});
        for (size_t i = 0; i < ids.size(); ++i) {
            records[i].id = ids[i];
            // copy writes at most kLongestName characters and no terminator; the zeros of the new
            // record provide it.
            name.copy(records[i].name, kLongestName);
        }
        statuses.assign(ids.size(), SQL_PARAM_UNUSED);
        // The bindings point into the first record, and the bind type puts each further set
        // sizeof(Record) later. Tests may still change a record after Bind, since the values are
        // read when the statement executes.
        Record& first = records.front();
        statement.Must(statement.Set(SQL_ATTR_PARAM_BIND_TYPE, sizeof(Record)));
        statement.Must(statement.Set(SQL_ATTR_PARAMSET_SIZE, ids.size()));
        statement.Must(statement.SetPointer(SQL_ATTR_PARAM_STATUS_PTR, statuses.data()));
        statement.Must(statement.SetPointer(SQL_ATTR_PARAMS_PROCESSED_PTR, &processed));
        statement.Must(SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                        &first.id, 0, nullptr));
        statement.Must(SQLBindParameter(statement, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, kLongestName,
                                        0, first.name, sizeof first.name, &first.nameLength));
    }

    std::vector<Record> records;
    std::vector<SQLUSMALLINT> statuses;
    SQLULEN processed = 0;
};

TEST_F(FastInsert, ARowIsTheTemplateWithTheValuesInTheirSlots) {
    const Raw none = Undefined;
    // Take "slots after the last default go": slots 1 to 4 hold 7, undefined, "d", undefined, and
    // the separator in slot 5 ends the group. Its undefined tail is dropped, leaving Group(7,
    // none, "d"). Slots 6 and 7 give Group("n", 5), and the undefined 8 and 9 are dropped: two
    // items. A group left with nothing becomes Null, while a Null in a leading slot is a value and
    // ends no group.
    const struct {
        const char* what;
        std::string description;
        int itemsPerRow;
        std::string row;
    } cases[] = {
        {"one group", Description(0, 2, 2, 1, List(none, none)), 1, List(Group("n", 7))},
        {"leading slots only", Description(2, 2, 1, 2, List(none, none)), 3, List(7, "n", Null)},
        {"an empty leading slot separates nothing", Description(3, 4, 2, 4, List(Null, none, none, none)), 4,
         List(Null, 7, none, Group("n"))},
        {"slots before a value stay", Description(0, 5, 1, 5, List(none, none, "d", none, none)), 1,
         List(Group(7, none, "d", none, "n"))},
        {"slots after the last default go",
         Description(0, 9, 1, 6, List(none, none, "d", none, kSeparator, none, 5, none, none)), 2,
         List(Group(7, none, "d"), Group("n", 5))},
        {"groups with nothing in them",
         Description(1, 6, 1, 5, List(none, kSeparator, none, kSeparator, none, kSeparator)), 5,
         List(7, Null, Null, Group("n"), Null)},
        {"a default in the first slot", Description(0, 4, 3, 4, List("d", kSeparator, none, none)), 2,
         List(Group("d"), Group(7, "n"))},
        {"bytes that are no text", Description(0, 4, 1, 4, List(none, "\xFF\x80", kSeparator, none)), 2,
         List(Group(7, "\xFF\x80"), Group("n"))},
        {"a template that ends early", Description(0, 4, 2, 4, List("d")), 1, List(Group("d", 7, none, "n"))},
        {"a group too long for a short item",
         Description(0, 3, 1, 3, List(none, std::string(300, 'd'), none)), 1,
         List(Group(7, std::string(300, 'd'), "n"))},
        {"a group too long for a medium one",
         Description(0, 3, 1, 3, List(none, std::string(70000, 'd'), none)), 1,
         List(Group(7, std::string(70000, 'd'), "n"))},
    };
    Statement statement(connection);
    // Bound once for all the cases: the bindings outlast the Prepare of each new text.
    Bind(statement, {7});
    int table = 0;
    for (const auto& [what, description, itemsPerRow, row] : cases) {
        SCOPED_TRACE(what);
        peer.Expect("PP").Reply(kOk, description);
        peer.Expect("PU").Reply(kOk, List(1));
        // Each text has a table number of its own; one found among those prepared already would
        // bring the template of an earlier case.
        statement.Must(statement.Prepare("INSERT INTO t" + std::to_string(++table) + " VALUES (?, ?)"));
        statement.Must(statement.Execute());
        EXPECT_EQ(ToHex(peer.Last("PU").body), ToHex(Head(1, itemsPerRow) + row));
        EXPECT_EQ(statement.RowCount(), 1);
    }
}

TEST_F(FastInsert, LiteralsFillTheTemplateOfTheCachedStatement) {
    Statement statement(connection);
    // No template is known for the first insert, so it goes as DU, and its reply brings the
    // description. The second differs in its literals alone and is the same statement once they
    // are taken out. It goes as PU, with 2 as a number in the leading slot and "two" in place of
    // the "default" of slot 2.
    peer.Expect("DU").Reply(kOk, Description(1, 2, 1, 2, List(Undefined, "default")) + List(1));
    peer.Expect("PU").Body(Head(1, 2) + List(2, Group("two"))).Reply(kOk, List(1));
    statement.Must(statement.Execute("INSERT INTO t VALUES (1, 'one')"));
    statement.Must(statement.Execute("INSERT INTO t VALUES (2, 'two')"));
}

TEST_F(FastInsert, AnOnlyRowThatFailsItsCheckIsAnErrorAndIsNotSent) {
    Statement statement(connection);
    Prepare(statement);
    // 1000001 is one above the range. With its only row refused there is nothing left to send, so
    // the codes below end with PP.
    Bind(statement, {kHighestId + 1});
    EXPECT_EQ(statement.Execute(), SQL_ERROR);
    EXPECT_NE(statement.Message().find("t.id"), std::string::npos) << statement.Error();
    EXPECT_EQ(peer.Codes(), "HS CN PP");
}

// No set was executed, whether prepared or not, and each says why.
TEST_F(FastInsert, AnArrayWhoseSetsAreAllRefusedIsAnErrorAndIsNotSent) {
    Statement statement(connection);
    Prepare(statement);
    Bind(statement, {-1, kHighestId + 1, kHighestId + 2});
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "direct" : "prepared");
        // The statuses start as good, so the bad ones must come from the driver. The direct run
        // uses a text that is prepared already, which is why the codes at the end still show a
        // single PP.
        statuses.assign(statuses.size(), kGood);
        EXPECT_EQ(direct ? statement.Execute("INSERT INTO t VALUES (?, ?)") : statement.Execute(), SQL_ERROR);
        EXPECT_EQ(statuses, std::vector<SQLUSMALLINT>(3, kBad));
        EXPECT_EQ(processed, 3U);
        EXPECT_EQ(statement.RecordRows(), (std::vector<SQLLEN>{1, 2, 3}));
        EXPECT_EQ(statement.State(), "23000");
        EXPECT_TRUE(statement.Error(3).message.ends_with("value = 1000002")) << statement.Error(3);
    }
    EXPECT_EQ(peer.Codes(), "HS CN PP");
}

// Only the arguments of a procedure call have defaults to take; no row is left out for it.
TEST_F(FastInsert, ADefaultValueIsRefusedBeforeAnythingIsSent) {
    Statement statement(connection);
    Prepare(statement);
    Bind(statement, {1, 2});
    // Row 1 is acceptable and is still not sent. A value out of range costs its own row, but a
    // default refuses the whole execution.
    records[1].nameLength = SQL_DEFAULT_PARAM;
    EXPECT_EQ(statement.Execute(), SQL_ERROR);
    EXPECT_EQ(statement.State(), "07S01");

    // Bind gives the id no indicator, so parameter 1 is bound once more with this one. That has to
    // follow Bind, which would otherwise replace it.
    SQLLEN idIndicator = SQL_DEFAULT_PARAM;
    Bind(statement, {1});
    statement.Must(SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                    &records[0].id, 0, &idIndicator));
    EXPECT_EQ(statement.Execute(), SQL_ERROR);
    EXPECT_EQ(statement.State(), "07S01");
    EXPECT_EQ(peer.Codes(), "HS CN PP");
}

// A text is measured against its column whatever its width, and what the column cannot keep of it is told.
TEST_F(FastInsert, TextIsMeasuredAndCutAsOnTheWayOfOtherInserts) {
    // Day 47117 is 1970-01-01 in the requests of ExecuteTest, and 2024-01-05 lies 19727 days
    // later: 47117 + 19727 = 66844.
    constexpr int kJanuary5 = 66844;  // of 2024, as a day number
    peer.Expect("PP").Reply(kOk,
                            List(kFastInsert, 0, 2) +
                                ParameterBlock({{SQL_TYPE_DATE, 10, 0, 1, List(1, 0, Null, Null, "t", "d")},
                                                {SQL_VARCHAR, 5, 0, 1, List(2, 0, Null, Null, "name")}}) +
                                List(Item(ItemType::String8, List(Undefined, Undefined))));
    Statement statement(connection);
    statement.Must(statement.Prepare("INSERT INTO t VALUES (?, ?)"));
    SQLWCHAR day[] = L"2024-01-05 10:20:30";
    SQLWCHAR name[] = L"abcdefgh";
    SQLLEN nameLength = SQL_NTS;
    statement.Must(SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_TYPE_DATE, 10, 0, day,
                                    sizeof day, nullptr));
    statement.Must(SQLBindParameter(statement, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_VARCHAR, 5, 0, name,
                                    sizeof name, &nameLength));
    // Up to its terminator the name has 8 characters for a column of 5. It is refused rather than
    // cut, and the message names the column.
    EXPECT_EQ(statement.Execute(), SQL_ERROR);
    EXPECT_NE(statement.Message().find("t.name"), std::string::npos) << statement.Error();

    // The length counts bytes but the column is measured in characters, so five wide characters
    // fit although they take more than 5 bytes. The name now loses nothing, and the warning 01004
    // is for the time of day that a date column cannot keep.
    nameLength = 5 * sizeof(SQLWCHAR);
    peer.Expect("PU").Body(Head(1, 1) + List(Group(kJanuary5, "abcde"))).Reply(kOk, List(1));
    EXPECT_EQ(statement.Execute(), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(statement.State(), "01004");
    EXPECT_EQ(statement.RowCount(), 1);
}

// Pieces make one value, measured against the column as a whole.
TEST_F(FastInsert, TextInPiecesIsMeasuredAsOneValue) {
    Statement statement(connection);
    Prepare(statement);
    Bind(statement, {7});
    records[0].nameLength = SQL_DATA_AT_EXEC;
    // Each piece fits the column alone. 60 + 61 characters make 121, one too many, and 60 + 60
    // fill it exactly.
    std::string half(kLongestName / 2, 'x'), more = half + "y";
    for (std::string* second : {&more, &half}) {
        SQLPOINTER token = nullptr;
        ASSERT_EQ(statement.Execute(), SQL_NEED_DATA);
        ASSERT_EQ(SQLParamData(statement, &token), SQL_NEED_DATA);
        statement.Must(SQLPutData(statement, half.data(), SQL_NTS));
        statement.Must(SQLPutData(statement, second->data(), SQL_NTS));
        if (second == &more) {
            // The whole length is known once the last piece is in, so the refusal comes from
            // SQLParamData. The message quotes the first 80 characters of the value and then dots.
            EXPECT_EQ(SQLParamData(statement, &token), SQL_ERROR);
            EXPECT_TRUE(statement.Message().ends_with("Field t.name value = " + std::string(80, 'x') + "..."))
                << statement.Error();
            continue;
        }
        peer.Expect("PU").Body(Head(1, 2) + List(7, Group(half + half))).Reply(kOk, List(1));
        statement.Must(SQLParamData(statement, &token));
    }
}

// Bytes given at execution, in one piece or in several, go as bound bytes do.
TEST_F(FastInsert, BytesSuppliedAtExecutionGoAsBoundOnes) {
    peer.Expect("PP").Reply(kOk,
                            List(kFastInsert, 0, 1) +
                                ParameterBlock({{SQL_VARBINARY, 8, 0, 1, List(1, 0, Null, Null, "t", "b")}}) +
                                List(Item(ItemType::String8, List(Undefined))));
    Statement statement(connection);
    statement.Must(statement.Prepare("INSERT INTO t VALUES (?)"));
    std::string bytes = Hex("00 FF 01");
    SQLLEN length = 3;
    statement.Must(SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY, 8, 0,
                                    bytes.data(), 0, &length));
    peer.Expect("PU").Reply(kOk, List(1));
    statement.Must(statement.Execute());
    // The bytes of the bound request become the expectation for the next one, so the two ways are
    // compared with each other and not with a layout written out here.
    const std::string bound = peer.Last("PU").body;

    length = SQL_DATA_AT_EXEC;
    SQLPOINTER token = nullptr;
    ASSERT_EQ(statement.Execute(), SQL_NEED_DATA);
    ASSERT_EQ(SQLParamData(statement, &token), SQL_NEED_DATA);
    statement.Must(SQLPutData(statement, bytes.data(), 2));
    statement.Must(SQLPutData(statement, bytes.data() + 2, 1));
    peer.Expect("PU").Body(bound).Reply(kOk, List(1));
    statement.Must(SQLParamData(statement, &token));
}

// A set refused here and a set that the server refused are alike: the array failed only if no set succeeded.
TEST_F(FastInsert, TheServersRowNumbersAreMappedBackToTheApplicationsRows) {
    constexpr int kDuplicateKey = 119;
    constexpr SQLRETURN kSome = SQL_SUCCESS_WITH_INFO;
    // Sets 1 and 3 are refused here, so sets 2, 4 and 5 leave as rows 1, 2 and 3, and a failure of
    // row 2 belongs to set 4. For several rows the reply begins with the number that failed:
    // List(1, ...) leaves 3 - 1 = 2 inserted. A request of one row is answered with its row count
    // instead, as List(1) in the tests above.
    const struct {
        int status;
        std::string reply;
        std::vector<SQLUSMALLINT> statuses;
        SQLRETURN code;
        SQLLEN inserted;
        std::vector<SQLLEN> recordRows;  // in order: refused here (validation) or by the server
    } cases[] = {
        {kOk, List(0), {kBad, kGood, kBad, kGood, kGood}, kSome, 3, {1, 3}},
        {kOk, List(1, kDuplicateKey, "reason", 2), {kBad, kGood, kBad, kBad, kGood}, kSome, 2, {1, 3, 4}},
        {kServerError,
         List(2, kDuplicateKey, "reason", 1, 3),
         {kBad, kBad, kBad, kGood, kBad},
         kSome,
         1,
         {1, 2, 3, 5}},
        {kOk,
         List(9, kDuplicateKey, "reason", 0, -1, 4, 70000),
         {kBad, kGood, kBad, kGood, kGood},
         kSome,
         0,
         {1, 3}},
        {kServerError,
         List(3, kDuplicateKey, "reason", 1, 2, 3),
         std::vector<SQLUSMALLINT>(5, kBad),
         SQL_ERROR,
         0,
         {1, 2, 3, 4, 5}},
    };
    Statement statement(connection);
    Prepare(statement);
    // In the fourth case rows 0, -1, 4 and 70000 lie outside 1 to 3 and mark no set, and 9
    // failures among 3 rows give a count of 0, not -6. The third case returns kSome despite
    // kServerError, because one set succeeded.
    for (const auto& [status, reply, expected, code, inserted, recordRows] : cases) {
        for (const bool direct : {false, true}) {
            SCOPED_TRACE(ToHex(reply) + (direct ? " direct" : " prepared"));
            Bind(statement, {-1, 1, kHighestId + 1, 3, 4});
            // A null name travels as an undefined slot, Group(Undefined), and its row keeps its
            // place between the other two.
            records[3].nameLength = SQL_NULL_DATA;
            peer.Expect("PU")
                .Body(Head(3, 2) + List(1, Group("n"), 3, Group(Undefined), 4, Group("n")))
                .Reply(status, reply);
            EXPECT_EQ(direct ? statement.Execute("INSERT INTO t VALUES (?, ?)") : statement.Execute(), code);
            EXPECT_EQ(statement.Native(), 104) << "the first record is that of set 1, refused here";
            EXPECT_EQ(statuses, expected);
            EXPECT_EQ(statement.RecordRows(), recordRows);
            EXPECT_EQ(processed, statuses.size()) << "the refused sets were processed too";
            EXPECT_EQ(statement.RowCount(), inserted);
        }
    }
}

// A request refused without counts says nothing of the rows that it held, unless it held one; the sets
// refused here keep their status and record beside the server's.
TEST_F(FastInsert, ARequestRefusedOutrightKeepsTheSetsRefusedHere) {
    constexpr int kDuplicateKey = 119;
    constexpr SQLUSMALLINT kUnknown = SQL_PARAM_DIAG_UNAVAILABLE;
    // With one row in the request the refusal can concern set 2 alone, so that set is bad and its
    // record follows that of set 1. With two rows neither can be singled out: both are unknown,
    // and one record with SQL_ROW_NUMBER_UNKNOWN stands for them, ahead of the numbered one.
    const struct {
        std::vector<SQLINTEGER> ids;
        std::string rows;
        std::vector<SQLUSMALLINT> statuses;
        std::vector<SQLLEN> recordRows;
        std::vector<int> natives;
    } cases[] = {
        {{-1, 1}, Head(1, 2) + List(1, Group("n")), {kBad, kBad}, {1, 2}, {104, kDuplicateKey}},
        {{-1, 1, 3},
         Head(2, 2) + List(1, Group("n"), 3, Group("n")),
         {kBad, kUnknown, kUnknown},
         {SQL_ROW_NUMBER_UNKNOWN, 1},
         {kDuplicateKey, 104}},
    };
    Statement statement(connection);
    Prepare(statement);
    for (const auto& [ids, rows, expected, recordRows, natives] : cases) {
        SCOPED_TRACE(ids.size());
        Bind(statement, ids);
        peer.Expect("PU").Body(rows).Reply(kDuplicateKey, "");
        EXPECT_EQ(statement.Execute(), SQL_ERROR);
        EXPECT_EQ(statuses, expected);
        EXPECT_EQ(statement.RecordRows(), recordRows);
        for (SQLSMALLINT record = 1; record <= 2; ++record)
            EXPECT_EQ(statement.Error(record).native, natives[record - 1]) << statement.Error(record);
        EXPECT_EQ(processed, ids.size());
    }
}

// Each record says why its own set was refused, and keeps saying it whatever is refused afterwards.
TEST_F(FastInsert, EachRefusedSetKeepsItsOwnReasonAndValue) {
    Statement statement(connection), other(connection);
    Prepare(statement);
    Bind(statement, {-1, 1, kHighestId + 1, 3, 4});
    // A value at execution inside this array costs set 4 alone, with HYC00. Sets 2 and 5 still go
    // out, as two rows.
    records[3].nameLength = SQL_DATA_AT_EXEC;
    peer.Expect("PU").Body(Head(2, 2) + List(1, Group("n"), 4, Group("n"))).Reply(kOk, List(0));
    EXPECT_EQ(statement.Execute(), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(statuses, (std::vector<SQLUSMALLINT>{kBad, kGood, kBad, kBad, kGood}));
    EXPECT_EQ(statement.RecordRows(), (std::vector<SQLLEN>{1, 3, 4}));

    // Another statement's refusal on the same connection.
    SQLINTEGER id = kHighestId + 2;
    char name[] = "n";
    other.Must(other.Prepare("INSERT INTO t VALUES (?, ?)"));  // from the connection's cache
    other.Must(SQLBindParameter(other, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, nullptr));
    other.Must(SQLBindParameter(other, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, kLongestName, 0, name,
                                sizeof name, nullptr));
    // This refusal happens before the records of the first statement are read below. If the value
    // were kept in a place that the connection's statements share, they would now show 1000002
    // instead of their own.
    EXPECT_EQ(other.Execute(), SQL_ERROR);
    EXPECT_TRUE(other.Message().ends_with("Field t.id value = 1000002")) << other.Error();

    const std::pair<std::string, std::string> expected[] = {
        {"23000", "Field t.id value = -1"},
        {"23000", "Field t.id value = 1000001"},
        {"HYC00", ""},
    };
    for (SQLSMALLINT record = 1; record <= 3; ++record) {
        const auto& [state, text] = expected[record - 1];
        EXPECT_EQ(statement.Error(record).state, state) << statement.Error(record);
        EXPECT_TRUE(statement.Error(record).message.ends_with(text)) << statement.Error(record);
    }
}

TEST_F(FastInsert, AnArrayOfMegabytesHoldsExactlyTheAcceptedRows) {
    constexpr int kRows = 40000;
    const std::string name(kLongestName, 'x');
    Statement statement(connection);
    Prepare(statement);
    std::vector<SQLINTEGER> ids(kRows);
    // The ids run from 0 to 39999, all within range, so the rows that fail are just those spoiled
    // below.
    std::iota(ids.begin(), ids.end(), 0);
    Bind(statement, ids, name);

    // Some rows fail on their first value, some after that has been written.
    std::vector<SQLUSMALLINT> expected(kRows, kBad);
    std::string rows;
    for (int i = 0; i < kRows; ++i) {
        if (i % 251 == 0) {
            // These rows, beginning with row 0, fail on their first value, before anything of the
            // row is written.
            records[i].id = -1;
        } else if (i % 257 == 0 || i == kRows - 1) {
            // A length of 121 is one over the column and is found after the id has been written,
            // so the row begun must be taken back. The last row fails this way too, so the request
            // has to end with the row before it.
            records[i].nameLength = kLongestName + 1;
        } else {
            expected[i] = kGood;
            rows += List(i, Group(name));
        }
    }
    // 160 rows fail on the id and 156 on the name, so 39684 of the 40000 are sent. The count must
    // be taken before expected is changed below, because the row changed there does leave.
    const auto accepted = std::count(expected.begin(), expected.end(), kGood);
    peer.Expect("PU").Body(Head(accepted, 2) + rows).Reply(kOk, List(1, 119, "reason", accepted));
    // The server rejects the last row it received, number 39684. Mapped back over the 316 rows
    // left out, that is index 39998, the last but one of the application's array.
    expected[kRows - 2] = kBad;

    EXPECT_EQ(statement.Execute(), SQL_SUCCESS_WITH_INFO);
    EXPECT_TRUE(statuses == expected);
    EXPECT_EQ(processed, static_cast<SQLULEN>(kRows));
    // One of the rows sent was rejected, which leaves 39683.
    EXPECT_EQ(statement.RowCount(), accepted - 1);
}

}  // namespace
