// The statement handle. Operations expect the caller to hold stmtMutex, take connMutex themselves for what
// they share with other statements, and return ODBC return codes, leaving the reason in the diagnostics.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "conv/Descriptor.h"
#include "conv/Writer.h"
#include "engine/Connection.h"
#include "engine/ODBCContext.h"
#include "engine/PieceBuffer.h"
#include "engine/StatementState.h"
#include "engine/sql/StatementType.h"
#include "runtime/CriticalSection.h"

namespace Vantorell {

// The bits of Statement::stateFlags.
enum StatementState : unsigned { kPrepared = 0x1, kExecuted = 0x2, kEndOfData = 0x8, kAwaitingData = 0x20 };

// Where one value lies in the application's memory.
struct Buffer {
    short cType;
    void* data;
    SQLLEN length;
};

class Statement : public ODBCContext {
public:
    // Neither needs stmtMutex.
    explicit Statement(Connection* connection);
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // ---- Life cycle and options (Statement.cpp).

    // Releases the query on the server and forgets text, columns and parameters.
    SQLRETURN Drop();
    // Closes the cursor and keeps the prepared query.
    SQLRETURN Close();
    void ForceDropMessage(bool force);
    SQLRETURN SetODBCStmtOption(SQLUSMALLINT option, SQLULEN value);
    // The same without touching the diagnostics, so that the connection may call it without stmtMutex.
    ErrorNumber ApplyOption(SQLUSMALLINT option, SQLULEN value) {
        return ApplyOption(options, ownerConnection->settings, option, value);
    }
    // The answer depends on the value and the connection's settings alone.
    static ErrorNumber ApplyOption(StatementOptions& options, const ConnectionSettings& settings,
                                   SQLUSMALLINT option, SQLULEN value);

    // ---- Bindings (StatementBindings.cpp).

    void BindParameter(SQLUSMALLINT number, short direction, short cType, short sqlType, SQLULEN columnSize,
                       short decimalDigits, void* data, SQLLEN bufferLength, SQLLEN* indicator);
    void BindColumn(SQLUSMALLINT number, short cType, void* data, SQLLEN bufferLength, SQLLEN* indicator);
    void ResetParameters();
    void UnbindColumns();
    // The record that the application means by this number; null when the text has none.
    const Parameter* FindParameter(SQLUSMALLINT number) const;
    // The markers that the application wrote, without those made from literals.
    std::size_t ApplicationMarkerCount() const;

    // ---- Preparing and executing (StatementPrepare.cpp, StatementExecute.cpp and their neighbours).

    SQLRETURN Prepare(std::wstring text);
    SQLRETURN ExecuteDirect(std::wstring text);
    // Comes before Execute. SQL_NEED_DATA leaves the statement waiting for ParamData.
    SQLRETURN ValidateParameters();
    SQLRETURN Execute();
    SQLRETURN MoreResults();
    SQLRETURN ProcessCatalogQuery(RequestCode code, std::initializer_list<std::wstring_view> names);
    SQLLEN RowCount() const;
    // A finished execution's code as ODBC 3 has it: SQL_NO_DATA for a searched UPDATE or DELETE that
    // changed no row. ODBC 2 knows no such answer.
    SQLRETURN ChangeOutcome(SQLRETURN code) const;

    // ---- Values supplied at execution (StatementPutData.cpp).

    SQLRETURN ParamData(void** token);
    SQLRETURN PutData(const void* data, SQLLEN length);

    // ---- Rows (StatementFetch.cpp, StatementRows.cpp, StatementGetData.cpp).

    // The next row, for a rowset size of one. Fills the application's count and status.
    SQLRETURN FetchRow();
    // `rowStatus` may be null.
    SQLRETURN FetchRowset(SQLUSMALLINT orientation, SQLLEN offset, SQLULEN& rowCount,
                          SQLUSMALLINT* rowStatus);
    SQLRETURN GetData(SQLUSMALLINT column, short cType, void* buffer, SQLLEN bufferLength, SQLLEN* indicator);
    void ResetRow();
    // Takes every block that the server still owes a forward-only result into the current reply, after its
    // unread rows, so that all its rows can be read as one.
    SQLRETURN ReadRemainingBlocks();
    // The number of the current row in the whole result, 0 when there is none.
    SQLULEN RowNumber() const { return rows_.rowNumber; }
    // The number of the first row-id column; 0 when there is none.
    unsigned StatementHasID() const;
    // Takes this statement's outstanding block off the wire. Any thread may call it under connMutex.
    void readOOBFetch();

    HandleMutex stmtMutex{"Statement", "SQLAllocStmt", "SQLFreeStmt"};
    Connection* const ownerConnection;
    std::size_t statementNumber = 0;
    std::basic_string<OdbcChar> cursorName;  // guarded by connMutex, since names must differ

    StatementOptions options;
    RowBinding rowBinding;
    ParameterBinding paramBinding;
    Query query;
    Result result;

    ParameterList parameterList;
    ColumnList columnList;  // only grows; the first result.columnCount records describe the result
    std::unique_ptr<ServerMessage> currentReply;

    // Driver managers want four descriptor handles, which nothing ever reads or writes.
    std::array<std::array<std::byte, 1024>, 4> descriptorAreas;

private:
    // A stream id that opens a new stream.
    static constexpr std::string_view kNoStream = "0";

    // A parameter's value in one set.
    struct SetValue {
        const void* data;
        int lengthOrIndicator;
    };

    // Where a parameter's values lie in the application's arrays, worked out once for all the sets of a
    // request.
    struct ValueArray {
        const Parameter* parameter;
        void* data;          // of the first set, with the bind offset; null when there is no buffer
        void* indicators;    // likewise; null when there are none
        SQLULEN dataStride;  // from one set to the next
        SQLULEN indicatorStride;
        SQLLEN longest;                 // the greatest length that a value may claim
        bool stream;                    // a long value, which goes apart from the request
        Writer::Conversion conversion;  // how a fast insert writes its values
    };

    // Why a direct request is sent: the application asked, or the server no longer has the prepared query.
    enum class Direct { First, Again };

    // ---- Statement.cpp
    critical_section LockConnection(const char* function) { return {ownerConnection->connMutex, function}; }
    bool CheckConnected();
    ErrorNumber UndeliveredReason(ErrorNumber code, ErrorNumber refusal) const;
    Envelope EnvelopeFor(RequestCode code, ServerMessage* reply, const char* tag);
    short NoteStatus(short status);
    void NoteWork(RequestCode code);
    template <class WriteBody>
    short Exchange(RequestCode code, ServerMessage* reply, const char* tag, WriteBody&& writeBody) {
        return NoteStatus(ownerConnection->Exchange(EnvelopeFor(code, reply, tag), writeBody));
    }
    bool Notify(RequestCode code, const char* tag);
    SQLRETURN ServerFailure(const char* tag);
    void TakeCursor(std::uint32_t cursor);
    void GiveUpCursor();
    bool MayCloseCursor() const;
    void ForgetResult();
    void CleanUp();
    SQLRETURN ExecuteSetOption();
    bool IsPrepared() const { return Is(kPrepared) || options.rowsetSizeGiven; }
    // An open result stays of the kind that it was opened as, whatever is set meanwhile. The server answers
    // a catalog request as a procedure call, whose rows come only through the forward fetch.
    bool IsStatic() const {
        if (query.catalog) return false;
        return Is(kExecuted) ? query.executedStatic : options.cursorType == SQL_CURSOR_STATIC;
    }
    bool IsFastSelectStatement() const { return (fast_.statementFeatureOption & kFastSelect) != 0; }
    bool IsFastInsertStatement() const { return (fast_.statementFeatureOption & kFastInsert) != 0; }
    // Whether a value goes to the server as a stream.
    bool IsStream(const Descriptor& descriptor) const {
        return IsLongType(descriptor.SqlType()) && ownerConnection->longDataAsStreams;
    }
    // Whether the server sends one. SET OPTION BLOB_SUPPORT never reaches it, so it sends long values as
    // streams whatever the option says.
    static bool ArrivesAsStream(const Descriptor& descriptor) { return IsLongType(descriptor.SqlType()); }

    // ---- StatementBindings.cpp
    // The C type and length that a bound column's values are delivered in, by its SQL type now in force.
    static void ResolveCType(Column& column);
    void KeepBoundParameters();
    void ForgetDescribedTypes();
    void RestoreTemporalTypes();

    // ---- StatementMetadata.cpp
    void checkStatementFeature();
    void GetColumnInfo();
    bool GetColumnInfoAnd404Check();
    void ReadColumn(Column& column, std::size_t number, const char* tag);
    void GetParameterInfo();
    void DropUndescribedArguments(std::size_t described);
    void ReadFastInsertDetails(Parameter& parameter, std::optional<std::wstring>& tableName);
    SQLRETURN GetNamedParameterInfo();

    // ---- StatementPrepare.cpp
    // False, with the reason on the statement, for a text that cannot go to the server as it stands.
    bool Preparse(std::wstring text);
    SQLRETURN PrepareText();
    template <class WriteBody>
    bool SendPrepare(RequestCode code, const char* tag, WriteBody&& writeBody);
    SQLRETURN PrepareOnServer();
    SQLRETURN PrepareStoredProcedure();
    SQLRETURN PrepareDialect();
    void PutSqlText(ClientMessage& request) const;
    void ReadDescription(bool withFeatureWord);
    bool GetCachedInfo();
    void CachePrepare(bool owned, bool fast, Direct reason = Direct::First);

    // ---- StatementExecute.cpp
    template <class WriteBody>
    std::optional<short> SendExecution(RequestCode code, const char* tag, WriteBody&& writeBody);
    SQLRETURN ExecutePrepared(bool mayPrepareAgain);
    bool MustPrepareAgain() const;
    RequestCode ExecuteRequest() const;
    ErrorNumber WriteExecuteBody(RequestCode code, ClientMessage& request);
    void PutLimits(ClientMessage& request) const;
    ErrorNumber PutQueryParameters(ClientMessage& request);
    ErrorNumber PutUpdateParameters(ClientMessage& request);
    SQLRETURN ReadFailedExecution();
    SQLRETURN RequestFailure(const char* tag);
    void RecordRefusedBeside();
    SQLRETURN PartialSuccess(const char* tag);
    SQLRETURN FinishExecution(const char* tag, SQLRETURN outputs = SQL_SUCCESS);
    void SetRowsProcessed();
    void ReadRefusedRows();
    void RecordFailedSets();

    // ---- StatementDirect.cpp
    SQLRETURN PrepareAndAskAgain();
    SQLRETURN FourOFour();
    SQLRETURN SendDirect(Direct reason);
    SQLRETURN ReadQueryReply(Direct reason, const char* tag);
    SQLRETURN ResultSetMismatch(const char* reason);

    // ---- StatementCalls.cpp
    long long ReadCallKind();
    bool ReadCallDescription(const char* tag);
    bool ReadArguments(const char* tag);
    bool HasDescription(short status) const;
    SQLRETURN StoredProcedureExecuteDirect(Direct reason);
    SQLRETURN DirectDialectExecute();
    void ExpectCallRows();
    SQLRETURN FinishWithoutOutputs(const char* tag);
    SQLRETURN ReadCallResults(const char* tag);
    SQLRETURN ReadCallReply();
    SQLRETURN ReadResultKind(const char* tag);
    SQLRETURN GetOutputParameters(const char* tag);
    ErrorNumber ReadOutputValues();
    ErrorNumber ReadOutputValue(const Parameter& parameter);
    void StoreIndicator(const Parameter& parameter, SQLLEN length) const;

    // ---- StatementParameters.cpp
    SQLULEN ParameterOffset() const {
        return paramBinding.paramBindOffsetPtr ? static_cast<SQLULEN>(*paramBinding.paramBindOffsetPtr) : 0;
    }
    std::size_t SetCount() const;
    std::size_t SetsSent() const;
    std::size_t SetAskingForDefault(const Parameter& parameter, std::size_t end) const;
    SQLRETURN RefuseDefaultsOutsideCall(const char* tag);
    void SetParameterStatus(SQLUSMALLINT status) const;
    SQLRETURN RefuseSet(std::size_t set);
    void CountSets(std::size_t count);
    ValueArray ArrayOf(const Parameter& parameter) const;
    void MapValueArrays();
    ErrorNumber LocateValue(const ValueArray& array, std::size_t set, SetValue& value) const;
    ErrorNumber LocateWithoutBuffer(const ValueArray& array, SQLLEN indicator, SetValue& value) const;
    ErrorNumber WriteParameters(ClientMessage& request);
    ErrorNumber StoredProcedureWriteParameters(ClientMessage& request);
    ErrorNumber WriteSet(ClientMessage& request, std::size_t set, std::size_t first);
    ErrorNumber WriteValue(ClientMessage& request, const ValueArray& array, std::size_t set);
    ErrorNumber WriteLiteral(ClientMessage& request, const Parameter& parameter, std::size_t set);
    ErrorNumber WriteArgument(ClientMessage& request, const ValueArray& array, std::size_t set);
    ErrorNumber WriteFastInsertParameters(ClientMessage& request);
    ErrorNumber WriteFastRow(ClientMessage& request, std::size_t row, Writer& writer);
    ErrorState RefusalRecord(ErrorNumber code, std::size_t set);
    ErrorNumber setOutputParam(const RowTemplate::Step& step, std::size_t row, Writer& writer);

    // ---- StatementPutData.cpp
    SQLRETURN SendStream(Parameter& parameter, Bytes piece);
    bool HasSuppliedValues() const;
    void ReleaseSuppliedValues();

    // ---- StatementStreams.cpp
    bool SendStreamPiece(ClientMessage& writer, short sqlType, short cType, Bytes piece, const char* tag);
    ErrorNumber WriteStreamParameter(ClientMessage& request, const Parameter& parameter, std::size_t set,
                                     const SetValue& value, short cType);
    bool CheckStreamCType(short cType, const char* tag);
    bool EnterPrefetchedValue();
    ErrorNumber ReadStream(const Buffer& target, long& length);
    ErrorNumber RetrieveStream(const Buffer& target, long& length);
    short RequestStreamPiece(SQLLEN count);

    // ---- StatementFetch.cpp
    void RequestFetch(std::uint32_t messageId);
    void ExpectBlock(std::uint32_t messageId);
    short ReceiveOutstanding(ServerMessage& reply, bool append);
    void ReadAheadCleanup();
    void UseInputOwerflow();
    bool CheckActiveFetchStatement(bool append);
    short ReceiveBlock(bool append);
    void NoteBlock(short status);
    SQLRETURN ReceiveFirstRows(const char* tag);
    void OpenResult();
    SQLRETURN FetchMoreData(bool append);
    void CreateRowIndex();
    SQLRETURN IndexNextRow();
    SQLRETURN Fetch();

    // ---- StatementRows.cpp
    bool CheckOpenResult();
    Rowset InitExtendedFetch(SQLULEN size);
    std::span<const BoundColumn> PlanBoundColumns(const Rowset& rowset);
    SQLRETURN FetchForward(const Rowset& rowset, SQLULEN& rowCount, SQLUSMALLINT* rowStatus);
    void DeliverRow(const Rowset& rowset, SQLULEN row, SQLUSMALLINT* rowStatus, SQLRETURN& outcome);
    SQLRETURN ProcessRow(const Rowset& rowset, SQLULEN row);
    SQLRETURN RecordValueFailure(ErrorNumber code, std::size_t number, SQLULEN row);
    void PutRowErrorFirst(SQLULEN row);
    void DumpColumns(const Rowset& rowset) const;

    // ---- StatementScroll.cpp
    SQLRETURN StaticCursorFetch(SQLUSMALLINT orientation, SQLLEN offset, const Rowset& rowset,
                                SQLULEN& rowCount, SQLUSMALLINT* rowStatus);
    SQLRETURN ChooseStaticRow(SQLUSMALLINT orientation, SQLLEN offset, SQLLEN size, SQLLEN& row);
    SQLRETURN ChooseAbsoluteRow(SQLLEN offset, SQLLEN size, SQLLEN& row);
    SQLRETURN FirstRowsetOrBeforeStart(SQLLEN offset, SQLLEN size, SQLLEN& row);
    SQLRETURN WarnBeforeFirstRowset();
    SQLRETURN BeforeStart();
    SQLRETURN RequestStaticRows(SQLLEN row, SQLULEN size, SQLLEN& position, SQLLEN& count);

    // ---- StatementGetData.cpp
    void SeekColumn(std::size_t number) {
        if (const RsRow::Entry* entry = rows_.rowIndex->Find(number))
            currentReply->SetItem(entry->start, entry->item);
        else
            currentReply->SetNullItem();
    }
    ErrorNumber ReadFirstPiece(std::size_t number, const Buffer& target, long& length);
    ErrorNumber BeginDateText(const Column& column, const Buffer& target, long& length);
    ErrorNumber BeginValue(const Descriptor& column, const Buffer& target, long& length);
    ErrorNumber OpenStream(const Column& column, const Buffer& target, long& length);
    ErrorNumber ReadBoundStream(const Column& column, const Buffer& target, long& length);

    ServerCursor cursor_;
    FastRows fast_;
    SentParameters sent_;
    PutDataState putData_;
    ReadAhead readAhead_;
    RowCursor rows_;
    std::size_t boundColumnCount = 0;
    std::vector<BoundColumn> fetchColumns_;  // of the fetch that runs, or ran last; kept for its memory
    std::vector<ValueArray> valueArrays_;  // by parameter, for the request being written; kept for its memory
    std::size_t lastGetDataColumn = 0;
    PieceBuffer pieces_;
    std::string streamId{kNoStream};  // the stream that was last written or read
};

// Sends an execution whose body holds parameters, and returns the status of the reply; nothing when a
// parameter could not be written.
template <class WriteBody>
std::optional<short> Statement::SendExecution(RequestCode code, const char* tag, WriteBody&& writeBody) {
    ErrorNumber failure = kOk;
    query.executedStatic = IsStatic();
    sent_ = {};
    sent_.messageId = ownerConnection->msgSeq + 1;  // the streams of long values take the ids after it
    const short status = Exchange(code, currentReply.get(), tag,
                                  [&](ClientMessage& request) { return failure = writeBody(request); });
    // No set may pass for stored when the answer is lost.
    if (!ownerConnection->IsLinkOpen() && query.markerCount != 0) SetParameterStatus(SQL_PARAM_ERROR);
    if (failure == kOk) {
        NoteWork(code);
        return status;
    }

    VEXA_TRACE(kTraceError, tag, "Error writing parameters onto the wire");
    if (CheckConnected()) {
        errorCode = failure > 0 ? failure : kGeneralError;
        if (sent_.stoppedAt) RefuseSet(*sent_.stoppedAt);
    }
    return std::nullopt;
}

}  // namespace Vantorell
