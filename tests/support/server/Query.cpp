/*
 * Turns a client's request into a SQLite statement, describes its columns and parameters, and runs
 * it. The constructor reads the request and hands over to Compile, which IsCurrent calls again
 * once the schema has moved on. Update binds, runs and closes in one go; a query with rows goes
 * through Open, then TakeRow while HasRow holds, then Close. The chosen feature_ shapes both the
 * description and the rows, so the two must change together.
 */
#include "support/server/Query.h"

namespace server {
namespace {

constexpr int kIntegerLiteral = 10, kFractionLiteral = 11;

// A fast-insert row has the first parameter in a leading slot, and the others packed into one item with this
// value of the template behind them.
constexpr std::string_view kEndOfRow = "end";
constexpr int kLeadingSlots = 1;

std::string ReadSql(ListReader& request) {
    std::string sql;
    for (int64_t chunks = request.NextInteger(); chunks > 0; --chunks) sql += request.NextText();
    return sql;
}

SqlType TypeOfStorage(int storage) {
    switch (storage) {
        case SQLITE_INTEGER: return ParseType("BIGINT");
        case SQLITE_FLOAT: return ParseType("DOUBLE");
        case SQLITE_BLOB: return ParseType("VARBINARY");
        default: return {};
    }
}

}  // namespace

Query::Query(ListReader& request, Database& database, Streams& streams, int features)
    : database_(database), streams_(streams), features_(features), tokens_(ReadSql(request)) {
    // The initializer of tokens_ has already taken the SQL from the same reader, so the parameter
    // info is next.
    for (int64_t markers = request.NextInteger(); markers > 0; --markers) {
        request.Skip(1);
        formats_.push_back(request.NextInteger());
    }
    Compile();
}

void Query::Compile() {
    // Taken before the statement is prepared: if the schema changes in between, the stored number
    // is the older one and IsCurrent compiles again.
    const int generation = database_.SchemaGeneration();
    statement_ = database_.Prepare(tokens_.ForSqlite());
    schemaGeneration_ = generation;
    ReadColumns();

    const Targets targets = formats_.empty() ? Targets() : FindTargets(tokens_, database_);
    insertTable_ = targets.insertTable;
    parameters_.assign(formats_.size(), {});
    for (size_t i = 0; i < formats_.size(); ++i)
        parameters_[i].numberLiteral = formats_[i] == kIntegerLiteral || formats_[i] == kFractionLiteral;
    // Fast insert needs every value to be a bare marker with a known column. "VALUES (?, ?)" has 2
    // values and 2 columns for 2 parameters; "VALUES (?, 1)" has 2 values for 1 parameter and
    // stays ordinary.
    bool fast = targets.insertValues == formats_.size() && targets.columns.size() == formats_.size();
    for (const auto& [index, column] : targets.columns) {
        const bool stored = !insertTable_.empty();
        SqlType type = ParseType(column.declaredType);
        // The client would cut a longer text to the column's size, and then find it equal.
        if (!stored && type.code == SQL_VARCHAR) type = {};
        if (!column.declaredType.empty())
            parameters_.at(index) = {type, column.name, column.nullable, stored};
        fast = fast && !type.IsStream();
    }
    feature_ = features_ & (IsSelect() ? kFastSelect : fast && !insertTable_.empty() ? kFastInsert : 0);
    // Kept from before any row is read, so that types learned later from values do not look like a
    // schema change to IsCurrent.
    declaredDescription_ = Describe(true);
}

void Query::ReadColumns() {
    sqlite3_stmt* statement = statement_.get();
    columns_.clear();
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const char* name = sqlite3_column_name(statement, i);
        const char* table = sqlite3_column_table_name(statement, i);
        const char* declared = sqlite3_column_decltype(statement, i);
        // SQLite declares no type for an expression and names it by its text unless it has an
        // alias. A count is an integer whatever the rows hold.
        if (!declared && std::string_view(name).starts_with("COUNT (")) declared = "BIGINT";
        int notNull = 0, key = 0;
        if (table) {
            sqlite3_table_column_metadata(sqlite3_db_handle(statement), nullptr, table,
                                          sqlite3_column_origin_name(statement, i), nullptr, nullptr,
                                          &notNull, &key, nullptr);
        }
        columns_.push_back({name, table ? table : "",
                            declared ? std::optional(ParseType(declared)) : std::nullopt, !notNull && !key});
    }
}

bool Query::IsCurrent() {
    if (schemaGeneration_ == database_.SchemaGeneration()) return true;
    const std::string before = declaredDescription_;
    // The query is compiled anew whatever the answer, so it fits the new schema, but types learned
    // from values are lost. A dropped table makes this throw.
    Compile();
    return declaredDescription_ == before;
}

std::string Query::Describe(bool withFeatureWord) const {
    std::string description = withFeatureWord ? List(feature_) : "";
    if (feature_ == kFastSelect) description += List(columns_.size());
    if (feature_ == kFastInsert) description += List(kLeadingSlots, parameters_.size() + 1);
    if (IsSelect()) description += DescribeColumns();
    return description + DescribeParameters();
}

std::string Query::DescribeColumns() const {
    std::vector<ColumnInfo> infos;
    for (const Column& column : columns_) {
        // With 3 columns the slots are 3, 2, 1, and TakeRow sends columns 2, 1, 0 to match.
        const SqlType type = column.type.value_or(SqlType());
        // The slots of fast select run backwards, so that a client that ignores them is found out.
        const int slot = feature_ == kFastSelect ? static_cast<int>(columns_.size() - infos.size()) : 0;
        infos.push_back({.name = column.name,
                         .type = type.code,
                         .precision = type.precision,
                         .scale = type.scale,
                         .nullable = column.nullable,
                         .table = column.table,
                         .schema = column.table.empty() ? "" : Database::kSchema,
                         .slot = slot});
    }
    return ColumnBlock(infos);
}

std::string Query::DescribeParameters() const {
    std::vector<ParameterInfo> infos;
    for (const Parameter& parameter : parameters_) {
        const SqlType& type = parameter.type;
        std::string fast;
        if (IsFastInsert()) {
            // The slot, no cutting, no bounds, and the names.
            fast = List(infos.size() + 1, 0, Null, Null) + (infos.empty() ? List(Text(insertTable_)) : "") +
                   List(Text(parameter.column));
        }
        infos.push_back({type.code, type.precision, type.scale, parameter.nullable, fast});
    }
    if (!IsFastInsert()) return ParameterBlock(infos);
    // For 3 parameters this gives three undefined values and the end mark, 4 in all, which is the
    // size that Describe announces.
    std::string rowTemplate;
    for (size_t slot = 0; slot < parameters_.size(); ++slot) rowTemplate += List(Undefined);
    return ParameterBlock(infos) + List(rowTemplate + List(kEndOfRow));
}

void Query::GuessExpressionTypes() {
    const auto typed = [](const Column& column) { return column.type.has_value(); };
    // Open fills in the missing types from the first row, and they stay in columns_ after Close.
    if (!IsSelect() || std::all_of(columns_.begin(), columns_.end(), typed)) return;
    std::vector<ListItem> values;
    values.reserve(formats_.size());
    for (const int64_t format : formats_)
        values.push_back({ItemType::String8, format == kFractionLiteral ? "1.5" : "1"});
    try {
        Open(values, false);
    } catch (const Error&) {
        // Made-up values may fail where real ones will not; the columns then count as text.
    }
    Close();
}

std::vector<ListItem> Query::ReadFastRow(ListReader& request) const {
    // Of 3 parameters the first stands in the request itself and the other 2 in the packed item,
    // where just the end mark may remain.
    std::vector<ListItem> values{request.Next()};
    ListReader packed(request.Next().data);
    while (values.size() < parameters_.size()) values.push_back(packed.Next());
    if (packed.Rest() != List(kEndOfRow)) throw Error(kGeneralError, "a row does not follow its template");
    return values;
}

void Query::Bind(std::span<const ListItem> values) {
    // SQLite counts parameters from 1. Where there are fewer values than parameters the others are
    // NULL, because Close cleared them.
    for (size_t i = 0; i < values.size(); ++i)
        BindValue(statement_.get(), static_cast<int>(i + 1), values[i], parameters_.at(i), streams_);
}

int64_t Query::Update(std::span<const ListItem> values) {
    Bind(values);
    const int64_t changed = database_.Change(statement_.get());
    Close();
    return changed;
}

void Query::Open(std::span<const ListItem> values, bool scrollable) {
    Bind(values);
    wrapRows_ = feature_ == kFastSelect && !scrollable;
    // The first row is fetched here, so a failing query throws before any row is asked for. The
    // row waits in the statement until TakeRow.
    hasRow_ = database_.Step(statement_.get());
    for (size_t i = 0; i < columns_.size(); ++i) {
        // A NULL in the first row settles the type as the default one, and later rows are not
        // consulted.
        if (!columns_[i].type)
            columns_[i].type = TypeOfStorage(sqlite3_column_type(statement_.get(), static_cast<int>(i)));
    }
}

std::string Query::TakeRow() {
    std::string row;
    for (size_t i = 0; i < columns_.size(); ++i) {
        const size_t at = wrapRows_ ? columns_.size() - 1 - i : i;
        row += ColumnItem(statement_.get(), static_cast<int>(at), columns_[at].type.value_or(SqlType()),
                          streams_)
                   .bytes;
    }
    // Stepping overwrites the current row, so this must follow the loop that copies it.
    hasRow_ = database_.Step(statement_.get());
    return wrapRows_ ? List(row) : row;
}

void Query::Close() {
    hasRow_ = false;
    sqlite3_reset(statement_.get());
    sqlite3_clear_bindings(statement_.get());
}

}  // namespace server
