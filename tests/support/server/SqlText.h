// The little that the server must know of SQL text itself: how to hand it to SQLite, and which column a
// parameter stands for.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/server/Database.h"

namespace server {

// The words, quoted texts and single signs of a text, without comments. A marker ":%qpar(3)" reads "?3".
class Tokens {
public:
    explicit Tokens(std::string_view sql);

    size_t Size() const { return tokens_.size(); }
    // In upper case and without the quotes of an identifier; empty outside the text.
    const std::string& Word(size_t at) const;
    // Size() when there is none.
    size_t Find(std::string_view word) const;
    // The parameter's index, from 0.
    std::optional<size_t> Marker(size_t at) const;

    std::string ForSqlite() const;

private:
    struct Token {
        std::string text;
        std::string word;
        bool afterBlank;
    };
    std::vector<Token> tokens_;
};

struct Targets {
    std::map<size_t, TableColumn> columns;  // by the parameter's index
    std::string insertTable;                // set when the parameters go into the rows of an INSERT
    size_t insertValues = 0;
};

// The columns that parameters are inserted into, assigned to or compared with.
Targets FindTargets(const Tokens& tokens, Database& database);

}  // namespace server
