// The connection's statements, and what it keeps for them.
#include "engine/Connection.h"

#include <algorithm>

#include "engine/Statement.h"

namespace Vantorell {

Connection::~Connection() {
    Shutdown();
    statementSlots.clear();  // while the members that their destructors use still stand
}

Statement& Connection::AddStatement(std::unique_ptr<Statement> statement) {
    auto slot = std::find(statementSlots.begin(), statementSlots.end(), nullptr);
    if (slot == statementSlots.end()) slot = statementSlots.emplace(slot);
    statement->statementNumber = static_cast<std::size_t>(slot - statementSlots.begin()) + 1;
    for (const auto& [option, value] : statementOptions) statement->ApplyOption(option, value);
    *slot = std::move(statement);
    ++statementCount;
    return **slot;
}

std::unique_ptr<Statement> Connection::RemoveStatement(Statement& statement) {
    --statementCount;
    return std::move(statementSlots[statement.statementNumber - 1]);
}

SQLRETURN Connection::ApplyStatementOption(SQLUSMALLINT option, SQLULEN value) {
    const auto known = std::ranges::find(statementOptions, option, &std::pair<SQLUSMALLINT, SQLULEN>::first);
    if (known == statementOptions.end())
        statementOptions.emplace_back(option, value);
    else
        known->second = value;

    SQLRETURN outcome = SQL_SUCCESS;
    for (const auto& statement : statementSlots) {
        const ErrorNumber code = statement ? statement->ApplyOption(option, value) : kOk;
        if (code == kOptionValueChanged)
            outcome = Warn(code);
        else if (code != kOk)
            return Fail(code);
    }
    return outcome;
}

std::unique_ptr<ServerMessage> Connection::TakeReplyBuffer() {
    if (receivePool.empty()) return std::make_unique<ServerMessage>(*this, *this);
    std::unique_ptr<ServerMessage> buffer = std::move(receivePool.back());
    receivePool.pop_back();
    return buffer;
}

void Connection::ReturnReplyBuffer(std::unique_ptr<ServerMessage> buffer) {
    buffer->Clear();
    receivePool.push_back(std::move(buffer));
}

}  // namespace Vantorell
