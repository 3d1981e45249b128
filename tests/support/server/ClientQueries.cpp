// The requests of statements: preparing, executing, fetching and closing.
#include "support/server/Catalog.h"
#include "support/server/Client.h"

namespace server {
namespace {

// Takes the place of a row count for a set that failed, so the counts stay in step with the sets.
constexpr int kSetFailed = -3;
constexpr int kResultSetFollows = 1;

// What became of the parameter sets of one update.
struct Outcome {
    // One item for each set run, in order.
    std::string counts;
    // The places of the failed sets, counted from 1.
    std::string failedRows;
    int failures = 0;
    // The number of the first failure; later ones only add to the count.
    int error = status::kOk;

    // With three sets of which the second fails with error E, the ordinary body is the counts 1,
    // -3, 1 (if the others change one row each), and that of a fast insert is 1, E, Null, 2. A
    // single failed set gives the error with no body, which DirectUpdate relies on.
    Reply ToReply(int64_t sets, bool fastInsert) const {
        if (sets == 1 && failures > 0) return {error};
        if (sets == 1 || !fastInsert) return {error, counts};
        return {error, failures == 0 ? List(0) : List(failures, error, Null) + failedRows};
    }
};

}  // namespace

Query& Client::NewQuery() {
    // Needed first, as try_emplace would keep an older query with the same id.
    DropQuery();
    return queries_.try_emplace(request_.statementId, body_, FreeDatabase(), streams_, features_)
        .first->second;
}

// Null when the client has been told to prepare again.
Query* Client::CurrentQuery() {
    CloseCursor();
    FreeDatabase();
    const auto query = queries_.find(request_.statementId);
    if (query != queries_.end() && query->second.IsCurrent()) return &query->second;
    DropQuery();
    // The reply is sent here, so a caller that gets null must return without sending another.
    Send({status::kQueryUnknown});
    return nullptr;
}

std::vector<ListItem> Client::ReadValues(const Query& query) {
    std::vector<ListItem> values(query.ParameterCount());
    for (ListItem& value : values) value = body_.Next();
    return values;
}

// Expects that the statement has no cursor, since try_emplace would return the old one; NewQuery
// and CurrentQuery both see to that. The query is opened before the cursor is stored, so a failure
// leaves no cursor behind.
Cursor& Client::OpenCursor(Query& query, bool scrollable) {
    body_.Skip(2);  // one set, and the number of its values
    const std::vector<ListItem> values = ReadValues(query);
    body_.Skip(1);  // the time-out
    const int64_t rowLimit = body_.NextInteger();
    query.Open(values, scrollable);
    latestCursor_ = request_.statementId;
    return cursors_.try_emplace(latestCursor_, query, rowLimit).first->second;
}

Cursor& Client::CurrentCursor() {
    const auto cursor = cursors_.find(request_.statementId);
    if (cursor == cursors_.end()) throw Error(kGeneralError, "the statement has no open result");
    return cursor->second;
}

Reply Client::RunUpdate(Query& query, bool fastRows) {
    // Fast rows start with the count as four raw bytes, 03 00 00 00 for 3, ahead of the two
    // skipped items. Otherwise it is a list item after them.
    int64_t setCount = fastRows ? static_cast<int64_t>(FromLittleEndian(body_.Take(4))) : 0;
    body_.Skip(2);
    if (!fastRows) setCount = body_.NextInteger();
    body_.Skip(1);  // the number of items in a set
    // All sets are read before the first one runs, so a malformed request changes nothing in the
    // database.
    std::vector<std::vector<ListItem>> sets;
    while (std::ssize(sets) < std::min<int64_t>(setCount, UINT16_MAX))
        sets.push_back(fastRows ? query.ReadFastRow(body_) : ReadValues(query));
    if (!body_.AtEnd()) throw Error(kGeneralError, "the request holds more values than it announces");

    Database& database = FreeDatabase();
    const bool began = query.Writes() && database.Begin();
    Outcome outcome;
    for (size_t i = 0; i < sets.size(); ++i) {
        try {
            outcome.counts += List(query.Update(sets[i]));
        } catch (const Error& error) {
            // The test sees the count before it is raised, so only the first error is remembered.
            if (outcome.failures++ == 0) outcome.error = Remember(error);
            outcome.counts += List(kSetFailed);
            outcome.failedRows += List(i + 1);
        }
    }
    // Only a transaction begun here is ended here, once for all sets and even if some failed.
    // Without autocommit it stays open for TC or TR.
    if (began && autocommit_) database.End(true);
    return outcome.ToReply(setCount, query.IsFastInsert());
}

void Client::Prepare() {
    Query& query = NewQuery();
    query.GuessExpressionTypes();
    // Any agreed feature sets the flag here, while the direct requests test a single bit.
    Send({status::kOk, query.Describe(features_ != 0)});
}

void Client::DirectQuery() {
    const bool scrollable = request_.code == "DX";
    Query& query = NewQuery();
    OpenCursor(query, scrollable);
    // The query is opened first, so a failure there gives one error reply and no description. A
    // plain query gets two replies, the description and then the first block; a scrollable one
    // waits for the client to ask for rows.
    Send({status::kOk, query.Describe(features_ & kFastSelect)});
    if (!scrollable) Fetch();
}

void Client::DirectUpdate() {
    Query& query = NewQuery();
    Reply reply = RunUpdate(query, false);
    // The description goes ahead of the counts. An empty body is left alone, so that a failed
    // single set is answered by its error only.
    if (!reply.body.empty()) reply.body.insert(0, query.Describe(features_ & kFastInsert));
    Send(reply);
}

void Client::ExecuteQuery() {
    const bool scrollable = request_.code == "EX";
    Query* query = CurrentQuery();
    if (!query) return;
    Cursor& cursor = OpenCursor(*query, scrollable);
    Send(scrollable ? Reply() : cursor.NextBlock());
}

void Client::ExecuteUpdate() {
    if (Query* query = CurrentQuery()) Send(RunUpdate(*query, query->IsFastInsert()));
}

void Client::Catalog() {
    body_.Skip(2);
    std::vector<std::string> names;
    while (!body_.AtEnd()) names.push_back(body_.NextText());
    // The result takes over the statement's id, so its old query and cursor must go first.
    DropQuery();
    CatalogResult result = QueryCatalog(FreeDatabase(), request_.code, names);
    // The rows are all in memory with no statement under way, so latestCursor_ is left as it is.
    // Only the rows are moved out; the columns are still needed for the reply.
    cursors_.try_emplace(request_.statementId, std::move(result.rows));
    Send({status::kOk, List(kResultSetFollows) + ColumnBlock(result.columns)});
    Fetch();
}

void Client::Fetch() {
    Send(CurrentCursor().NextBlock());
}

void Client::FetchRowset() {
    // Read in a statement of its own because C++ does not fix the order in which arguments are
    // evaluated.
    const int64_t first = body_.NextInteger();
    Send(CurrentCursor().Rowset(first, body_.NextInteger()));
}

// Does nothing if there is no cursor, so the other methods call it without asking. No reply is
// sent.
void Client::CloseCursor() {
    cursors_.erase(request_.statementId);
}

void Client::DropQuery() {
    // The cursor goes before the query it was opened on.
    CloseCursor();
    queries_.erase(request_.statementId);
}

void Client::DropCachedQueries() {
    // The first value is a switch, not an id: 0 drops everything, while 1, 4, 9 drops statements 4
    // and 9.
    if (body_.NextInteger() == 0) {
        cursors_.clear();
        queries_.clear();
    }
    while (!body_.AtEnd()) {
        const auto id = static_cast<uint32_t>(body_.NextInteger());
        cursors_.erase(id);
        queries_.erase(id);
    }
}

}  // namespace server
