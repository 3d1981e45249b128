// Recognises procedure calls. The server is sent the procedure's name alone, and every argument, written or
// bound, as a parameter. A text that is not recognised goes to the server as ordinary SQL.
#pragma once

#include <optional>
#include <string>

#include "conv/Descriptor.h"
#include "engine/sql/Lexer.h"
#include "engine/sql/StatementType.h"

namespace Vantorell {

struct ProcedureCall {
    STMT_TYPE stmtType = STMT_TYPE::Call;
    std::wstring name;
    ParameterList arguments;  // the return value first, if the text asks for it
};

// The form with named arguments: EXEC @result = schema.name @a = 1, @b = ? OUTPUT
std::optional<ProcedureCall> Exec(const TokenList& tokens);

// The ODBC form: {? = call schema.name(?, 1, DEFAULT)}
std::optional<ProcedureCall> Call(const TokenList& tokens);

}  // namespace Vantorell
