/*
 * Turns the tokens of a procedure call into a ProcedureCall, or std::nullopt when they do not have
 * a form that is handled here. Exec reads the EXEC form, whose arguments may carry names, and also
 * USE; Call reads the ODBC form, whose arguments go by position. Both move a single TokenReader
 * forward through helpers that take it by reference, so each helper begins where the one before it
 * stopped. Arguments collect in the call in the order read, with a return value put ahead of them.
 */
#include "engine/sql/CallSyntax.h"

#include <utility>

#include "engine/sql/Records.h"

namespace Vantorell {
namespace {

constexpr std::wstring_view kReturnValueName = L"_vnt_sp_ret_val";

// Reads tokens in order and never shows a comment. At the end it stays, and shows kNoToken.
class TokenReader {
public:
    explicit TokenReader(const TokenList& tokens) : tokens_(tokens) { SkipComments(); }

    bool AtEnd() const { return at_ == tokens_.size(); }
    const CToken& Peek() const { return TokenAt(tokens_, at_); }

    // Looks ahead with a copy, so this reader's own place does not change.
    const CToken& PeekSecond() const {
        TokenReader ahead = *this;
        ahead.Take();
        return ahead.Peek();
    }

    // The reference is to the token just passed, not to the next one. At the end nothing moves, so
    // callers may take without asking AtEnd first.
    const CToken& Take() {
        const CToken& token = Peek();
        if (!AtEnd()) ++at_;
        SkipComments();
        return token;
    }

    // These take the next token only if it is the one named.
    bool Accept(std::wstring_view word) { return TakeIf(Peek().Is(word)); }
    // Compares only the first character but takes the whole token.
    bool AcceptStart(wchar_t first) { return TakeIf(Peek().text.starts_with(first)); }

private:
    bool TakeIf(bool wanted) {
        if (wanted) Take();
        return wanted;
    }

    void SkipComments() {
        while (Peek().kind == TOKEN::Comment) ++at_;
    }

    // Held by reference, so the list must outlive the reader.
    const TokenList& tokens_;
    std::size_t at_ = 0;
};

bool AcceptCallWord(TokenReader& reader) {
    return reader.Accept(L"CALL") || reader.Accept(L"EXEC") || reader.Accept(L"EXECUTE");
}

// After a point even a keyword is a name.
bool IsNamePart(const CToken& token) {
    return token.kind == TOKEN::Word || (!token.text.empty() && IsWordStart(token.text.front()));
}

// Joins the parts without what stood between them. A part may be missing after a point, so
// "db..proc" keeps both points.
bool ReadName(TokenReader& reader, std::wstring& name) {
    name = reader.Take().text;
    while (reader.Accept(L".")) {
        name += L'.';
        if (IsNamePart(reader.Peek())) name += reader.Take().text;
    }
    return !name.empty();
}

Parameter& AddReturnValue(ProcedureCall& call) {
    call.stmtType = STMT_TYPE::CallWithReturnValue;
    return *call.arguments.emplace(call.arguments.begin());
}

// A named call's "@name =", if there is one. False when it is incomplete.
bool ReadLabel(TokenReader& reader, std::wstring_view& name) {
    // Without an "@" nothing is taken and `name` stays as it was, so unnamed values pass too.
    // "EXEC p @x" fails here, because no "=" follows the name.
    if (!reader.Accept(L"@")) return true;
    name = reader.Take().text;
    return reader.AcceptStart(L'=');
}

bool CanBeValue(const CToken& token) {
    return token.kind != TOKEN::Other && token.kind != TOKEN::Open && token.kind != TOKEN::Close &&
           token.kind != TOKEN::Comma;
}

// A parameter carries one value. Of an expression it would carry a part, and the next parameter the rest.
bool FormsExpression(const CToken& previous, const CToken& token) {
    // A marker's value comes from the application, so a minus before it could not be carried
    // along.
    if (token.kind == TOKEN::Marker) return previous.Is(L"-");
    return (token.kind == TOKEN::Operator || token.kind == TOKEN::Open) &&
           (CanBeValue(previous) || previous.kind == TOKEN::Close);
}

std::optional<Parameter> ReadPlainValue(TokenReader& reader) {
    const CToken& token = reader.Take();
    if (!CanBeValue(token)) return std::nullopt;
    if (token.kind == TOKEN::Marker) return Parameter();
    if (token.kind == TOKEN::Null) return repNull();
    if (token.Is(L"DEFAULT")) return DefaultArgument();
    if (!token.IsAnyOf({L"-", L"+"})) return dynavar(token.text);

    // The sign and what follows become one value, as "-" and "5" do for -5. A marker is refused
    // after either sign, whereas ReadPositionalArguments lets "+?" pass.
    const CToken& magnitude = reader.Take();
    if (!CanBeValue(magnitude) || magnitude.kind == TOKEN::Marker) return std::nullopt;
    return dynavar(TextSpanning(token, magnitude));
}

std::optional<Parameter> ReadValue(TokenReader& reader) {
    if (reader.Peek().kind != TOKEN::DateEscape) return ReadPlainValue(reader);
    reader.Take();
    auto value = ReadPlainValue(reader);
    // Takes only the escape's own brace. One that closes the whole call is left for
    // ReadNamedArguments.
    reader.Accept(L"}");
    return value;
}

// The words after a value that qualify it.
void ReadModifiers(TokenReader& reader, ParameterList& arguments) {
    const bool isOutput = reader.Accept(L"OUTPUT") || reader.Accept(L"OUT");
    // "EXEC p DEFAULT" therefore has no arguments, while "EXEC p DEFAULT, 5" has two.
    if (arguments.empty()) {
        // Before a comma, a leading DEFAULT is the first argument.
        if (!reader.PeekSecond().Is(L",")) reader.Accept(L"DEFAULT");
        return;
    }
    if (isOutput) arguments.back().paramDirection = SQL_PARAM_INPUT_OUTPUT;
    if (reader.Accept(L"DEFAULT")) arguments.back().paramOrigin = ParamOrigin::Default;
}

bool AtEndOfArguments(const TokenReader& reader) {
    // A semicolon ends the arguments only when nothing but comments follows it.
    if (reader.Peek().Is(L";")) return reader.PeekSecond().text.empty();
    return reader.AtEnd() || (reader.Peek().Is(L"WITH") && reader.PeekSecond().Is(L"RECOMPILE"));
}

bool ReadNamedArguments(TokenReader& reader, ParameterList& arguments) {
    while (true) {
        // Runs at the start of a round, so the words found here qualify the argument that the
        // previous round added.
        ReadModifiers(reader, arguments);
        // Takes at most one of each, in this order. In "1,,2" the second comma is left to be read
        // as a value, which fails: an argument cannot be omitted in this form.
        for (const std::wstring_view separator : {L")", L"}", L","}) reader.Accept(separator);
        if (AtEndOfArguments(reader)) return true;

        std::wstring_view name;
        if (!ReadLabel(reader, name)) return false;
        auto value = ReadValue(reader);
        if (!value || reader.Peek().kind == TOKEN::Operator) return false;
        value->descriptorName = name;
        arguments.push_back(std::move(*value));
    }
}

// DEFAULT takes the separator after it along, so "(DEFAULT, )" is one argument. It hides neither a marker
// nor an argument omitted between two commas.
void SkipAfterDefault(TokenReader& reader) {
    const bool omissionFollows = reader.Peek().Is(L",") && reader.PeekSecond().Is(L",");
    if (!omissionFollows && reader.Peek().kind != TOKEN::Marker) reader.Take();
}

bool ReadPositionalArguments(TokenReader& reader, ParameterList& arguments) {
    // Goes token by token, and `previous` decides what a token means. "(1,,-5)" gives 1, a default
    // for the second comma, and -5, whose sign waits in `previous` until the 5 arrives. "()" gives
    // one default argument, and no parentheses give none.
    for (CToken previous; !reader.AtEnd();) {
        const CToken& token = reader.Take();
        if (FormsExpression(previous, token)) return false;
        if (token.Is(L"DEFAULT")) {
            arguments.push_back(DefaultArgument());
            SkipAfterDefault(reader);
            // Forgets the DEFAULT and any separator taken with it, so that a ")" coming next does
            // not add a second default.
            previous = kNoToken;
            continue;
        }
        if (token.kind == TOKEN::Marker) {
            arguments.emplace_back();
        } else if (token.kind == TOKEN::Literal || token.kind == TOKEN::Word) {
            const bool isSigned = previous.kind == TOKEN::Operator;
            arguments.push_back(dynavar(isSigned ? TextSpanning(previous, token) : token.text));
        } else if (token.kind == TOKEN::Null) {
            arguments.push_back(repNull());
        } else if (token.IsAnyOf({L",", L")"}) && previous.IsAnyOf({L"(", L","})) {
            arguments.push_back(DefaultArgument());
        }
        previous = token;
    }
    return true;
}

}  // namespace

std::optional<ProcedureCall> Exec(const TokenList& tokens) {
    TokenReader reader(tokens);
    reader.AcceptStart(L'{');
    // Only the token after USE is kept; the rest is not read.
    if (reader.Accept(L"USE")) return ProcedureCall{STMT_TYPE::Use, std::wstring(reader.Peek().text), {}};

    ProcedureCall call;
    std::wstring_view resultName;
    if (!AcceptCallWord(reader) || !ReadLabel(reader, resultName) || !ReadName(reader, call.name))
        return std::nullopt;
    // A group number, as in "name;1", means nothing to the server.
    if (reader.Accept(L";") && reader.Take().kind != TOKEN::Literal) return std::nullopt;
    reader.Accept(L"(");
    if (!ReadNamedArguments(reader, call.arguments)) return std::nullopt;

    // Added after the arguments are read, because ReadModifiers takes an empty list to mean that
    // there is no argument yet. The caller's variable name only shows that a result is wanted, and
    // is replaced by kReturnValueName.
    if (!resultName.empty()) {
        Parameter& result = AddReturnValue(call);
        result.descriptorName = kReturnValueName;
        result.paramDirection = SQL_PARAM_OUTPUT;
    }
    return call;
}

std::optional<ProcedureCall> Call(const TokenList& tokens) {
    TokenReader reader(tokens);
    reader.AcceptStart(L'{');

    ProcedureCall call;
    // The leading marker becomes the first parameter, so "{? = call p(?)}" has two, and the one in
    // parentheses is the second.
    if (reader.Accept(L"?")) {
        if (!reader.AcceptStart(L'=')) return std::nullopt;
        AddReturnValue(call);
    }
    if (!AcceptCallWord(reader) || !ReadName(reader, call.name)) return std::nullopt;
    if (!ReadPositionalArguments(reader, call.arguments)) return std::nullopt;
    return call;
}

}  // namespace Vantorell
