/*
 * Turns a declared type into an entry of kTypes: synonyms are replaced first, then the name is
 * looked up, then a size in parentheses overrides the defaults.
 */
#include "support/server/Types.h"

#include "support/server/SqlText.h"

namespace server {

SqlType ParseType(std::string_view declared) {
    static constexpr std::pair<std::string_view, std::string_view> kSynonyms[] = {
        {"BOOLEAN", "BIT"},          {"INT", "INTEGER"},        {"DECIMAL", "NUMERIC"},
        {kStoredDecimal, "NUMERIC"}, {"FLOAT", "DOUBLE"},       {"REAL", "DOUBLE"},
        {"BINARY", "VARBINARY"},     {"BLOB", "LONGVARBINARY"}, {"TEXT", "LONGVARCHAR"},
        {"CLOB", "LONGVARCHAR"},     {"DATETIME", "TIMESTAMP"},
    };
    const Tokens tokens(declared);
    std::string_view name = tokens.Word(0);
    // No meaning in the table is itself a synonym, so the loop may run on after a match.
    for (const auto& [synonym, meaning] : kSynonyms)
        if (name == synonym) name = meaning;

    SqlType type;
    for (const SqlType& known : kTypes)
        if (known.name == name) type = known;
    // "decimal(10, 2)" gives precision 10 and scale 2; "decimal(10)" keeps the scale of the entry.
    if (const size_t open = tokens.Find("("); type.TakesSize() && open < tokens.Size()) {
        type.precision = std::stoi(tokens.Word(open + 1));
        if (tokens.Word(open + 2) == ",") type.scale = std::stoi(tokens.Word(open + 3));
    }
    return type;
}

}  // namespace server
