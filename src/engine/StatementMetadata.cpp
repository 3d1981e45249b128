// The server's description of a statement: its feature word, its columns and its parameters.
#include <algorithm>
#include <span>
#include <tuple>

#include "engine/Statement.h"

namespace Vantorell {
namespace {

constexpr const char* kInvalidMetadata = "Invalid MetaData Returned, Check log for Details!";

// Room is made for the slots of a fast row before any arrives, so their count has a limit.
constexpr long long kMaxSlots = 65535;

// The bytes of a column's flag string.
enum FlagByte : std::size_t {
    kAutoIncrementByte = 0,
    kCaseSensitiveByte = 1,
    kMoneyByte = 2,
    kReadOnlyByte = 3,
    kOpaqueByte = 9,
    kField1212Byte = 10,
    kRowIdByte = 11,
};

// A count of records, each of which takes several items.
std::size_t ReadCount(ServerMessage& reply, std::size_t leastItemsEach) {
    const long long count = reply.ReadLong();
    if (count < 0 || static_cast<std::size_t>(count) > reply.Rest().size() / leastItemsEach)
        throw MalformedData(kInvalidMetadata);
    return static_cast<std::size_t>(count);
}

std::size_t ReadSlotCount(ServerMessage& reply) {
    const long long count = reply.ReadLong();
    if (count < 0 || count > kMaxSlots) throw MalformedData(kInvalidMetadata);
    return static_cast<std::size_t>(count);
}

constexpr std::size_t kTypeItems = 4;
constexpr std::size_t kColumnItems = kTypeItems + 6;

void ReadType(ServerMessage& reply, Descriptor& record) {
    if (reply.AtEnd()) throw MalformedData(kInvalidMetadata);
    reply.GetMetaData(record.sqlTypes[kDescribedType]);
    record.columnSize = record.describedSize = static_cast<SQLULEN>(reply.ReadLong());
    reply.GetMetaData(record.decimalDigits);
    record.describedScale = record.decimalDigits;
    reply.GetMetaData(record.nullable);
}

void ReadFlags(ServerMessage& reply, ColumnFlags& flags) {
    if (reply.AtEnd()) throw MalformedData(kInvalidMetadata);
    const Bytes bytes = reply.Item().View();
    const auto byte = [&](FlagByte index) { return index < bytes.size() ? bytes[index] : 0; };
    flags.autoIncrement = byte(kAutoIncrementByte) == 1;
    flags.caseSensitive = byte(kCaseSensitiveByte) == 1;
    flags.money = byte(kMoneyByte) == 1;
    flags.updatable = byte(kReadOnlyByte) == 0;
    flags.opaque = byte(kOpaqueByte) == 1;
    flags.field1212 = byte(kField1212Byte) == 1;
    if (bytes.size() > kRowIdByte) flags.rowId = byte(kRowIdByte) == 1;
    reply.Next();
}

auto Description(const Column& c) {
    return std::tuple_cat(std::tuple(c.SqlType(), c.columnSize, c.decimalDigits, c.nullable, c.columnFlags),
                          std::tie(c.descriptorName, c.columnLabel, c.tableName, c.schemaName, c.fourthName));
}

// The lowest or highest value that a fast insert may give a column; null when there is no such limit.
std::unique_ptr<DBparam> BoundOf(const ServerMessage& reply, short sqlType) {
    if (reply.Item().IsNull()) return nullptr;
    switch (sqlType) {
        case SQL_TIMESTAMP:
        case SQL_TYPE_TIMESTAMP: {
            TIMESTAMP_STRUCT timestamp{};
            long length = 0;
            if (reply.GetTimestamp(sqlType, timestamp, length) != kOk) return nullptr;
            return std::make_unique<DBparam>(timestamp);
        }
        case SQL_DOUBLE: return std::make_unique<DBparam>(reply.GetDouble());
        case SQL_NUMERIC:
        case kSqlHorologTime: {
            VNT_NUM_STRUCT number{};
            reply.ZConstList::GetNumStruct(number);
            return std::make_unique<DBparam>(number.mantissa, -number.scale);
        }
        case SQL_BIGINT:
        case kSqlHorologDate:
        case kSqlPosixTimestamp: return std::make_unique<DBparam>(reply.GetLong());
        default: return std::make_unique<DBparam>(static_cast<int>(reply.GetLong()));
    }
}

// Steps past the description of a call's parameter if it is that of the return value.
bool SkipReturnValue(ServerMessage& reply) {
    const std::uint8_t* start = reply.currentItem;
    for (std::size_t i = 0; i <= kTypeItems; ++i) reply.Next();  // the type and the name
    const bool isReturnValue = reply.ReadLong() == SQL_RETURN_VALUE;
    if (!isReturnValue) reply.SetItem(start);
    return isReturnValue;
}

// Puts the statement's own record in the place of a described one, keeping the description.
void TakeOver(Parameter& described, Parameter record) {
    record.sqlTypes[kDescribedType] = described.sqlTypes[kDescribedType];
    record.columnSize = described.columnSize;
    record.decimalDigits = described.decimalDigits;
    record.nullable = described.nullable;
    record.descriptorName = std::move(described.descriptorName);
    record.paramDirection = described.paramDirection;
    described = std::move(record);
}

}  // namespace

void Statement::checkStatementFeature() {
    ServerMessage& reply = *currentReply;
    fast_.statementFeatureOption =
        ownerConnection->IsFastOption() ? static_cast<unsigned>(reply.ReadLong()) : 0;
    if (IsFastInsertStatement()) fast_.fastInsertLeadingSlots = ReadSlotCount(reply);
    fast_.maxRowCount = IsFastInsertStatement() || IsFastSelectStatement() ? ReadSlotCount(reply) : 0;
    VEXA_TRACE(kTraceDetail, "checkStatementFeature", "statementFeatureOption: %d",
               static_cast<int>(fast_.statementFeatureOption));
}

// ---- Columns.

void Statement::ReadColumn(Column& column, std::size_t number, const char* tag) {
    ServerMessage& reply = *currentReply;
    column.descriptorName = reply.ReadText();
    ReadType(reply, column);
    if (ownerConnection->settings.unicodeSqlTypes.value_or(false) && column.SqlType() == SQL_VARCHAR)
        column.sqlTypes[kDescribedType] = SQL_WVARCHAR;
    if (column.Has(kBound)) ResolveCType(column);
    column.columnLabel = reply.ReadText();
    column.tableName = reply.ReadText();
    column.schemaName = reply.ReadText();
    column.fourthName = reply.ReadText();
    ReadFlags(reply, column.columnFlags);

    column.itemPosition = number;
    if (!IsFastSelectStatement()) return;
    const long long slot = reply.ReadLong();
    if (slot < 1 || static_cast<std::size_t>(slot) > fast_.maxRowCount) {
        VEXA_TRACE(kTraceError, tag, "Invalid Slot Position %d for FastSelect, MaxRowCount = %d",
                   static_cast<int>(slot), static_cast<int>(fast_.maxRowCount));
        throw MalformedData(kInvalidMetadata);
    }
    column.itemPosition = static_cast<std::size_t>(slot);
}

void Statement::GetColumnInfo() {
    result.columnCount = 0;
    const std::size_t count = ReadCount(*currentReply, kColumnItems);
    for (std::size_t i = 0; i < count; ++i) {
        if (i == columnList.size()) columnList.emplace_back();
        columnList[i].columnFlags.rowId = 0;
        ReadColumn(columnList[i], i + 1, "GetColumnInfo");
    }
    result.columnCount = count;
}

// Whether the columns of a query that was prepared again are the ones that the application relies on.
bool Statement::GetColumnInfoAnd404Check() {
    constexpr const char* kTag = "GetColumnInfoAnd404Check";
    const bool firstExecution = query.executeCount < 2;
    const bool anyBound = std::any_of(columnList.begin(), columnList.end(),
                                      [](const Column& column) { return column.Has(kBound); });
    if (firstExecution && anyBound)
        VEXA_TRACE(kTraceError, kTag,
                   "Warning: results may have changed, while old column bindings still in effect");
    if (ownerConnection->IsFastSelectOption() && query.stmtType == STMT_TYPE::Select) checkStatementFeature();
    if (firstExecution && !anyBound) {
        GetColumnInfo();
        return true;
    }

    const std::uint8_t* block = currentReply->currentItem;
    const auto same = [&] {
        const std::size_t count = ReadCount(*currentReply, kColumnItems);
        if (count != result.columnCount) return false;
        for (std::size_t i = 0; i < count; ++i) {
            Column& known = columnList[i];
            Column fresh;
            fresh.columnFlags.rowId = known.columnFlags.rowId;
            ReadColumn(fresh, i + 1, kTag);
            if (Description(fresh) != Description(known)) return false;
            known.itemPosition = fresh.itemPosition;
        }
        return true;
    };
    if (same()) return true;
    // The application hears of it once; from then on the statement has the columns that the server describes.
    currentReply->SetItem(block);
    GetColumnInfo();
    return false;
}

unsigned Statement::StatementHasID() const {
    for (unsigned i = 0; i < result.columnCount; ++i)
        if (columnList[i].columnFlags.rowId == 1) return i + 1;
    return 0;
}

// ---- Parameters.

void Statement::GetParameterInfo() {
    ServerMessage& reply = *currentReply;
    const bool call = IsCall(query.stmtType);
    std::size_t count = ReadCount(reply, kTypeItems);
    if (call) DropUndescribedArguments(count);
    // The first argument must not get the type of a return value that the text does not ask for.
    if (query.stmtType == STMT_TYPE::Call && count != 0 && SkipReturnValue(reply)) --count;

    const bool returnValueUndescribed = query.stmtType == STMT_TYPE::CallWithReturnValue &&
                                        !query.hasReturnValue && query.markerCount == count + 1;
    const std::size_t first = returnValueUndescribed ? 1 : 0;
    std::optional<std::wstring> tableName;
    for (std::size_t i = 0; i < count; ++i) {
        if (parameterList.size() <= first + i) parameterList.resize(first + i + 1);
        Parameter& parameter = parameterList[first + i];
        ReadType(reply, parameter);
        parameter.itemPosition = i + 1;
        if (IsFastInsertStatement()) ReadFastInsertDetails(parameter, tableName);
        if (call) {
            parameter.descriptorName = reply.ReadText();
            reply.GetMetaData(parameter.paramDirection);
        }
    }
    if (!call && ownerConnection->sqlDialect == 0) reply.Next();

    if (IsFastInsertStatement()) {
        const auto markers =
            std::span(parameterList).first(std::min(parameterList.size(), query.markerCount));
        fast_.rowTemplate = {reply.Item().View(), fast_.maxRowCount, fast_.fastInsertLeadingSlots, markers};
        reply.Next();
    }
}

// The parentheses of "p()" read as one omitted argument, which a procedure without arguments does not have.
void Statement::DropUndescribedArguments(std::size_t described) {
    if (described != (query.hasReturnValue ? 1U : 0U)) return;
    const std::size_t records = std::min(parameterList.size(), query.markerCount);
    const std::size_t kept = query.stmtType == STMT_TYPE::CallWithReturnValue ? 1 : 0;
    if (records <= kept || records > 2) return;
    parameterList.erase(parameterList.begin() + kept, parameterList.begin() + records);
    --query.markerCount;
}

void Statement::ReadFastInsertDetails(Parameter& parameter, std::optional<std::wstring>& tableName) {
    ServerMessage& reply = *currentReply;
    parameter.itemPosition = static_cast<std::size_t>(reply.ReadLong());
    parameter.truncateFlag = reply.ReadLong();
    for (auto* bound : {&parameter.minValue, &parameter.maxValue}) {
        *bound = BoundOf(reply, parameter.SqlType());
        reply.Next();
    }
    if (!tableName) tableName = reply.ReadText();
    parameter.descriptorName = *tableName + L"." + reply.ReadText();
}

// Brings a call's arguments into the procedure's order, with a default for each that the text omits.
SQLRETURN Statement::GetNamedParameterInfo() {
    constexpr const char* kTag = "GetNamedParameterInfo";
    ServerMessage& reply = *currentReply;
    const std::size_t count = ReadCount(reply, kTypeItems);
    const std::size_t records = std::min(parameterList.size(), query.markerCount);
    if (count + 1 < records) {
        VEXA_TRACE(kTraceError, kTag, "Parameter number mismatch: %d %d", static_cast<int>(count),
                   static_cast<int>(records));
        return Fail(kWrongParameterCount);
    }

    ParameterList described;
    std::vector<std::optional<std::size_t>> places(records);  // of each record among the described
    for (std::size_t i = 0; i < count; ++i) {
        if (i == 0 && query.stmtType != STMT_TYPE::CallWithReturnValue && SkipReturnValue(reply)) continue;
        Parameter entry;
        entry.paramOrigin = ParamOrigin::Default;
        ReadType(reply, entry);
        entry.descriptorName = reply.ReadText();
        reply.GetMetaData(entry.paramDirection);
        for (std::size_t j = 0; j < records; ++j) {
            const Parameter& record = parameterList[j];
            const bool byPosition = j == described.size() && record.paramOrigin != ParamOrigin::Marker &&
                                    record.descriptorName.empty();
            if (places[j] || !(byPosition || record.descriptorName == entry.descriptorName)) continue;
            places[j] = described.size();
            break;
        }
        described.push_back(std::move(entry));
    }
    if (std::find(places.begin(), places.end(), std::nullopt) != places.end())
        return Fail(kWrongParameterCount, kTag, "Parameter mismatch");

    query.markerCount = described.size();
    for (std::size_t j = 0; j < parameterList.size(); ++j) {
        if (j < records)
            TakeOver(described[*places[j]], std::move(parameterList[j]));
        else
            described.push_back(std::move(parameterList[j]));
    }
    parameterList = std::move(described);
    return SQL_SUCCESS;
}

}  // namespace Vantorell
