/*
 * Splits SQL text into tokens, writes it back in the form SQLite accepts, and finds the column
 * behind each parameter. Each token keeps its text for output and an upper-case word for matching,
 * so the searches need not care about case. FindTargets picks one of two scans, by position for
 * the rows of an INSERT and by the preceding comparison otherwise; both look the columns up in the
 * database.
 */
#include "support/server/SqlText.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

#include "support/server/Types.h"

namespace server {
namespace {

constexpr std::string_view kMarkerStart = ":%qpar(";

bool IsOneOf(std::string_view word, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

bool IsWordCharacter(unsigned char c) {
    return std::isalnum(c) || c == '_' || c >= 0x80;
}

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// Needs a text that is not empty. Without an end sign the token runs to the end of the text: for
// "'abc" the search fails, and min(npos, 3) + 1 gives 4. The least size is 1, so that the caller
// moves on at signs such as "=".
size_t TokenSize(std::string_view rest) {
    const auto through = [&](std::string_view end, size_t from) {
        return std::min(rest.find(end, from), rest.size() - end.size()) + end.size();
    };
    if (rest.starts_with("--")) return through("\n", 2);
    if (rest.starts_with("/*")) return through("*/", 2);
    if (rest.starts_with(kMarkerStart)) return through(")", 1);
    if (rest[0] == '\'' || rest[0] == '"') return through(rest.substr(0, 1), 1);
    return std::max<size_t>(1, std::find_if_not(rest.begin(), rest.end(), IsWordCharacter) - rest.begin());
}

const TableColumn* FindColumn(const std::vector<TableColumn>& columns, const std::string& word) {
    for (const TableColumn& column : columns)
        if (Upper(column.name) == word) return &column;
    return nullptr;
}

// INSERT INTO table [(names)] VALUES (values), (values) ...
Targets FindInserted(const Tokens& tokens, Database& database) {
    size_t at = tokens.Find("INTO") + 1;
    // In "INTO main.t" this steps from "main" over the point to "t".
    if (tokens.Word(at + 1) == ".") at += 2;
    Targets targets{{}, tokens.Word(at)};
    const size_t values = tokens.Find("VALUES");
    const std::vector<TableColumn> all = database.Columns(targets.insertTable);
    std::vector<TableColumn> columns;
    // Brackets and commas match no column and drop out. The loop ends on VALUES itself, where the
    // next one starts.
    while (++at < values)
        if (const TableColumn* named = FindColumn(all, tokens.Word(at))) columns.push_back(*named);
    if (columns.empty()) columns = all;

    for (int depth = 0; ++at < tokens.Size();) {
        const std::string& word = tokens.Word(at);
        depth += (word == "(") - (word == ")");
        // A value ends at a comma of the row's own level or at the row's closing bracket. "(?,
        // ABS(?))" thus counts 2 values, and its second marker, at depth 2, gets no column.
        if ((word == "," && depth == 1) || (word == ")" && depth == 0)) ++targets.insertValues;
        const bool alone =
            IsOneOf(tokens.Word(at - 1), {"(", ","}) && IsOneOf(tokens.Word(at + 1), {",", ")"});
        // insertValues is the index of the current value over all rows: with 2 columns, index 2
        // opens the second row and returns to column 0.
        if (const auto marker = tokens.Marker(at); marker && alone && depth == 1 && !columns.empty())
            targets.columns[*marker] = columns[targets.insertValues % columns.size()];
    }
    return targets;
}

// name = ?, name NOT IN (?, ?), name BETWEEN ? AND ?
Targets FindCompared(const Tokens& tokens, Database& database) {
    std::set<std::string> tables;
    for (size_t at = 1; at < tokens.Size(); ++at) {
        if (IsOneOf(tokens.Word(at - 1), {"FROM", "JOIN", "UPDATE"}))
            tables.insert(tokens.Word(tokens.Word(at + 1) == "." ? at + 2 : at));
    }
    std::vector<TableColumn> columns;
    for (const std::string& table : tables)
        for (const TableColumn& column : database.Columns(table)) columns.push_back(column);

    Targets targets;
    const TableColumn* column = nullptr;
    bool compared = false;
    // Remembers the last column and whether a comparison followed it. In "a BETWEEN ? AND ?" the
    // AND two words after BETWEEN leaves both alone, so each marker gets a. Any other word starts
    // afresh, so the marker in "a = 1 + ?" gets none.
    for (size_t at = 0; at < tokens.Size(); ++at) {
        const std::string& word = tokens.Word(at);
        const bool inRange = word == "AND" && tokens.Word(at - 2) == "BETWEEN";
        if (const auto marker = tokens.Marker(at)) {
            if (column && compared) targets.columns[*marker] = *column;
        } else if (IsOneOf(word, {"=", "<", ">", "IN", "BETWEEN"})) {
            compared = true;
        } else if (!inRange && !IsOneOf(word, {"!", "NOT", "(", ","})) {
            column = FindColumn(columns, word);
            compared = false;
        }
    }
    return targets;
}

}  // namespace

Tokens::Tokens(std::string_view sql) {
    for (bool afterBlank = false; !sql.empty();) {
        std::string text(sql.substr(0, TokenSize(sql)));
        sql.remove_prefix(text.size());
        if (std::isspace(static_cast<unsigned char>(text[0])) || text.starts_with("--") ||
            text.starts_with("/*")) {
            // A comment counts as a blank, or the words around it would run together in ForSqlite.
            afterBlank = true;
            continue;
        }
        if (text.starts_with(kMarkerStart))
            text = "?" + std::to_string(std::stoi(text.substr(kMarkerStart.size())));
        std::string word = Upper(text[0] == '"' ? text.substr(1, text.size() - 2) : text);
        tokens_.push_back({std::move(text), std::move(word), std::exchange(afterBlank, false)});
    }
}

const std::string& Tokens::Word(size_t at) const {
    static const std::string none;
    // Callers may look before the first token: 0 - 1 wraps to a huge index and reads as empty.
    return at < Size() ? tokens_[at].word : none;
}

size_t Tokens::Find(std::string_view word) const {
    size_t at = 0;
    while (at < Size() && Word(at) != word) ++at;
    return at;
}

std::optional<size_t> Tokens::Marker(size_t at) const {
    const std::string& text = tokens_[at].text;
    // A lone "?" from the SQL text carries no number and is no marker. "?3" gives index 2.
    if (text.size() < 2 || text[0] != '?') return std::nullopt;
    return std::stoul(text.substr(1)) - 1;
}

std::string Tokens::ForSqlite() const {
    const bool declares = IsOneOf(Word(0), {"CREATE", "ALTER"});
    // SQLite takes a query in parentheses only where a table may stand.
    std::string sql = Word(0) == "(" ? "SELECT * FROM" : "";
    std::optional<size_t> decimalEnd;
    for (size_t at = 0; at < Size(); ++at) {
        if (tokens_[at].afterBlank) sql += ' ';
        // Of the escapes {d ...}, {ts ...} and {fn ...} only what is inside remains.
        if (Word(at) == "{" || Word(at - 1) == "{" || Word(at) == "}") continue;
        if (declares && IsOneOf(Word(at), {"NUMERIC", "DECIMAL"}) && Word(at - 1) != "AS") {
            sql += kStoredDecimal;
            // Finds the type's last token, since COLLATE must follow the closing bracket:
            // "NUMERIC" ends at itself, "NUMERIC(10)" 3 tokens on and "NUMERIC(10, 2)" 5 on.
            decimalEnd = Word(at + 1) != "(" ? at : Word(at + 3) == ")" ? at + 3 : at + 5;
        } else {
            sql += tokens_[at].text;
        }
        if (at == decimalEnd) sql.append(" COLLATE ").append(Database::kDecimalCollation);
    }
    return sql;
}

Targets FindTargets(const Tokens& tokens, Database& database) {
    // An INSERT that takes its rows from a SELECT has no VALUES, and its parameters are matched by
    // comparison.
    const bool insertsRows = tokens.Word(0) == "INSERT" && tokens.Find("VALUES") < tokens.Size();
    return insertsRows ? FindInserted(tokens, database) : FindCompared(tokens, database);
}

}  // namespace server
