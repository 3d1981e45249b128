// The queries that the server keeps prepared for this connection, and the numbers it keeps them under.
#include "engine/Connection.h"

namespace Vantorell {
namespace {

constexpr std::size_t kCacheCapacity = 500;
constexpr int kQueriesDroppedAtOnce = 100;

// The preparser writes each integer in one way only, so equal strings are equal bytes.
bool CompareParInfoString(std::string_view first, std::string_view second) {
    return first == second;
}

bool IsFreeFor(const CachedPrepare& entry, std::wstring_view sqlText, std::string_view paramInfo) {
    return !entry.owner && entry.sqlText == sqlText && CompareParInfoString(entry.paramInfo, paramInfo);
}

template <class WriteBody>
void SendCacheUpdate(Connection& connection, WriteBody writeBody) {
    if (connection.Exchange({Request::UpdateCache, connection.NextMessageId()}, writeBody) != kOk)
        VEXA_TRACE(kTraceError, "UpdateCache", "Send UPDATE_CACHE failed");
}

}  // namespace

void Connection::AddCachedPrepare(CachedPrepare prepare, bool always) {
    for (const auto& [id, entry] : preparedCache)
        if (!always && IsFreeFor(entry, prepare.sqlText, prepare.paramInfo)) return;
    const std::uint32_t queryId = prepare.queryId;
    preparedCache.insert_or_assign(queryId, std::move(prepare));
}

const CachedPrepare* Connection::FindCachedPrepare(std::wstring_view sqlText, std::string_view paramInfo,
                                                   unsigned cursorType) const {
    for (const auto& [id, entry] : preparedCache)
        if (entry.cursorType == cursorType && IsFreeFor(entry, sqlText, paramInfo)) return &entry;
    return nullptr;
}

void Connection::RemoveCachedQuery(std::uint32_t queryId) {
    preparedCache.erase(queryId);
}

void Connection::Reserve(std::uint32_t queryId, const Statement* statement) {
    preparedCache.at(queryId).owner = statement;
}

// An owner that has only prepared the query gives way to the statement that opens a cursor on it.
void Connection::MarkAsBeingExecuted(std::uint32_t queryId, const Statement* statement) {
    const auto entry = preparedCache.find(queryId);
    if (entry == preparedCache.end() || entry->second.cursorOpen) return;
    entry->second.owner = statement;
    entry->second.cursorOpen = true;
}

void Connection::MarkAsNotBeingExecuted(std::uint32_t queryId, const Statement* statement) {
    if (!IsOwner(queryId, statement)) return;
    CachedPrepare& entry = preparedCache.at(queryId);
    entry.owner = nullptr;
    entry.cursorOpen = false;
}

bool Connection::IsOwner(std::uint32_t queryId, const Statement* statement) const {
    const auto entry = preparedCache.find(queryId);
    return entry != preparedCache.end() && entry->second.owner == statement;
}

bool Connection::IsOpenForAnother(std::uint32_t queryId, const Statement* statement) const {
    const auto entry = preparedCache.find(queryId);
    return entry != preparedCache.end() && entry->second.cursorOpen && entry->second.owner != statement;
}

bool Connection::IsCacheFull() const {
    return preparedCache.size() >= kCacheCapacity;
}

void Connection::UpdateCache() {
    SendCacheUpdate(*this, [&](ClientMessage& request) {
        request.PutInteger(kQueriesDroppedAtOnce);
        auto entry = preparedCache.begin();
        for (int i = 0; i < kQueriesDroppedAtOnce; ++i) {
            while (entry != preparedCache.end() && entry->second.owner) ++entry;
            request.PutInteger(entry == preparedCache.end() ? 0 : entry->first);
            if (entry != preparedCache.end()) entry = preparedCache.erase(entry);
        }
    });
}

void Connection::ClearCache(bool tellServer) {
    preparedCache.clear();
    // A count of zero drops them all.
    if (tellServer) SendCacheUpdate(*this, [](ClientMessage& request) { request.PutInteger(0); });
}

std::uint32_t Connection::GetServerCursorNumber() {
    const std::optional<std::uint32_t> reusable = std::exchange(reusableCursor, std::nullopt);
    if (reusable && !IsCursorHeld(*reusable)) {
        RemoveCachedQuery(*reusable);  // the number is about to mean another query
        return *reusable;
    }
    // The count wraps short of the continuation bit, and may then meet numbers that are still in use.
    do {
        cursorCounter = (cursorCounter + 1) & ~kMoreBlocks;
    } while (cursorCounter == 0 || IsCursorHeld(cursorCounter) || preparedCache.contains(cursorCounter));
    return cursorCounter;
}

void Connection::HoldCursor(std::uint32_t cursor) {
    ++cursorHolders_[cursor];
    if (reusableCursor == cursor) reusableCursor.reset();
}

void Connection::ReleaseCursor(std::uint32_t cursor) {
    const auto holders = cursorHolders_.find(cursor);
    if (--holders->second == 0) cursorHolders_.erase(holders);
}

}  // namespace Vantorell
