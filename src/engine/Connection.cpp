// The connection's statements, and what it keeps for them.
#include "engine/Connection.h"

#include <algorithm>

#include "engine/Statement.h"

namespace Vantorell {

// Members are destroyed in reverse order of declaration, so without the explicit clear the
// statements would outlive the reply pool, the device and the query cache, which are declared
// after them.
Connection::~Connection() {
    Shutdown();
    statementSlots.clear();  // while the members that their destructors use still stand
}

Statement& Connection::AddStatement(std::unique_ptr<Statement> statement) {
    auto slot = std::find(statementSlots.begin(), statementSlots.end(), nullptr);
    // Growing the vector invalidates its iterators, hence the new one from emplace. With slots {A,
    // null, C} nothing grows, and the statement gets number 2.
    if (slot == statementSlots.end()) slot = statementSlots.emplace(slot);
    statement->statementNumber = static_cast<std::size_t>(slot - statementSlots.begin()) + 1;
    for (const auto& [option, value] : statementOptions) statement->ApplyOption(option, value);
    *slot = std::move(statement);
    ++statementCount;
    return **slot;
}

// The slot stays behind as null, because erasing it would shift the numbers of the statements
// after it. Ownership passes to the caller.
std::unique_ptr<Statement> Connection::RemoveStatement(Statement& statement) {
    --statementCount;
    return std::move(statementSlots[statement.statementNumber - 1]);
}

SQLRETURN Connection::ApplyStatementOption(SQLUSMALLINT option, SQLULEN value) {
    // Every statement, present or future, answers as a new one does, even where there is none yet.
    StatementOptions fresh;
    // The trial on fresh options comes first, so a refused option is neither remembered nor
    // applied to a statement.
    const ErrorNumber code = Statement::ApplyOption(fresh, settings, option, value);
    if (code != kOk && code != kOptionValueChanged) return Fail(code);

    const auto known = std::ranges::find(statementOptions, option, &std::pair<SQLUSMALLINT, SQLULEN>::first);
    if (known == statementOptions.end())
        statementOptions.emplace_back(option, value);
    else
        known->second = value;
    for (const auto& statement : statementSlots)
        if (statement) statement->ApplyOption(option, value);
    return code == kOk ? SQL_SUCCESS : Warn(code);
}

std::unique_ptr<ServerMessage> Connection::TakeReplyBuffer() {
    if (receivePool.empty()) return std::make_unique<ServerMessage>(*this, *this);
    std::unique_ptr<ServerMessage> buffer = std::move(receivePool.back());
    receivePool.pop_back();
    return buffer;
}

void Connection::ReturnReplyBuffer(std::unique_ptr<ServerMessage> buffer) {
    // Cleared before it is pooled, so the next taker does not find an earlier reply in it.
    buffer->Clear();
    receivePool.push_back(std::move(buffer));
}

}  // namespace Vantorell
