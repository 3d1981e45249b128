// The framing of the server's protocol: block headers, request codes and reply statuses.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vantorell {

// Two ASCII characters, such as "HS".
struct RequestCode {
    // Leaves both characters zero, a pair that equals none of the codes in namespace Request.
    constexpr RequestCode() = default;
    // Implicit, so a two-letter literal can stand wherever a code is expected. The array of three
    // takes the two letters and the terminator, so a literal of another length does not compile,
    // and consteval leaves no work for run time.
    consteval RequestCode(const char (&code)[3]) : first(code[0]), second(code[1]) {}
    // For characters known only at run time, such as those that RequestHeader::Code() reads back.
    constexpr RequestCode(char firstCharacter, char secondCharacter)
        : first(firstCharacter), second(secondCharacter) {}
    // Compares both characters exactly, so case counts: "co" is not "CO".
    bool operator==(const RequestCode&) const = default;

    char first = 0;
    char second = 0;
};

// Stored byte for byte at the front of each block. Unpacked, the four-byte alignment of the
// integers would pad these 14 bytes to 16.
struct [[gnu::packed]] RequestHeader {
    // Excludes the header itself. WriteHeader leaves it 0, and SendBlocks fills it in for each
    // block.
    std::uint32_t length;  // of this block's payload
    std::uint32_t messageId;
    // The top bit belongs to the flag, so an id must stay below 0x80000000. SendBlocks sets the
    // flag in a copy of the header, which keeps the id clean for the last block.
    std::uint32_t statementId;  // with kMoreBlocks
    // Not zero-terminated, so it cannot be used as a C string.
    char code[2];

    RequestCode Code() const { return {code[0], code[1]}; }
};

// Differs from RequestHeader only in its last two bytes, which hold a signed status in place of
// the code.
struct [[gnu::packed]] ReplyHeader {
    std::uint32_t length;  // of this block's body
    std::uint32_t messageId;
    std::uint32_t statementId;  // with kMoreBlocks
    std::int16_t status;
};

// Also the offset of the payload in a request buffer, and the number of bytes already sent that
// each further block's header overwrites.
inline constexpr std::size_t kHeaderSize = 14;
static_assert(sizeof(RequestHeader) == kHeaderSize && sizeof(ReplyHeader) == kHeaderSize);

// A payload of 70000 bytes leaves as blocks of 32000, 32000 and 6000. One of exactly 32000 is a
// single, last block, so SendChunk holds it back for Send to finish.
inline constexpr std::size_t kMaxBlockPayload = 32000;

// Set in the statement id of every block but a message's last.
inline constexpr std::uint32_t kMoreBlocks = 0x80000000;

// Any other status is an error number of the server.
namespace ReplyStatus {
inline constexpr short Success = 0;
inline constexpr short NoMoreData = 100;
inline constexpr short ServerError = 400;
inline constexpr short NullStream = 403;
inline constexpr short QueryNotCached = 404;
inline constexpr short MoreBlocks = 414;  // in place of kMoreBlocks, up to protocol version 32
inline constexpr short SecurityError = 417;
inline constexpr short StreamComplete = 418;
inline constexpr short Timeout = 450;
}  // namespace ReplyStatus

// StreamComplete and MoreBlocks give false too, so code that expects them has to test for them
// separately.
constexpr bool Succeeded(short status) {
    return status == ReplyStatus::Success || status == ReplyStatus::NoMoreData;
}

namespace Request {
inline constexpr RequestCode Handshake = "HS";
inline constexpr RequestCode Logon = "CN";
inline constexpr RequestCode ListNamespaces = "CI";
inline constexpr RequestCode Disconnect = "DC";
inline constexpr RequestCode Commit = "TC";
inline constexpr RequestCode Rollback = "TR";
inline constexpr RequestCode Ping = "PG";
inline constexpr RequestCode TwoFactorToken = "2F";
inline constexpr RequestCode TwoFactorEnabled = "2E";
inline constexpr RequestCode IsolationLevel = "IL";
inline constexpr RequestCode AutocommitOn = "AN";
inline constexpr RequestCode AutocommitOff = "AF";
inline constexpr RequestCode ReadUncommitted = "RU";
inline constexpr RequestCode ReadCommitted = "RC";
inline constexpr RequestCode ErrorText = "OE";
inline constexpr RequestCode StreamPrefetch = "SN";
inline constexpr RequestCode UpdateCache = "UC";

inline constexpr RequestCode Prepare = "PP";
inline constexpr RequestCode PrepareDialect = "PD";
inline constexpr RequestCode PrepareCall = "SP";
inline constexpr RequestCode ExecuteQuery = "PQ";
inline constexpr RequestCode ExecuteStaticQuery = "EX";
inline constexpr RequestCode ExecuteUpdate = "PU";
inline constexpr RequestCode ExecuteCallWithResults = "MS";
inline constexpr RequestCode ExecuteQueryCall = "SQ";
inline constexpr RequestCode ExecuteUpdateCall = "SU";
inline constexpr RequestCode DirectQuery = "DQ";
inline constexpr RequestCode DirectStaticQuery = "DX";
inline constexpr RequestCode DirectUpdate = "DU";
inline constexpr RequestCode DirectCall = "DS";
inline constexpr RequestCode DirectDialect = "DD";
inline constexpr RequestCode MoreResults = "MR";

inline constexpr RequestCode Fetch = "FD";
inline constexpr RequestCode FetchCall = "SF";
inline constexpr RequestCode FetchFurtherResult = "MD";
inline constexpr RequestCode FetchStatic = "FX";
inline constexpr RequestCode CloseResult = "CS";
inline constexpr RequestCode CloseCursor = "CC";
inline constexpr RequestCode FreeCursor = "CU";

inline constexpr RequestCode ReadStream = "JS";
inline constexpr RequestCode ReadStreamPiece = "AS";
inline constexpr RequestCode SendBinaryStream = "SB";
inline constexpr RequestCode SendTextStream = "SM";

// Catalog queries. Those ending in 3 are the forms for ODBC 3 applications.
inline constexpr RequestCode Tables = "ta";
inline constexpr RequestCode Schemas = "sc";
inline constexpr RequestCode TableTypes = "tt";
inline constexpr RequestCode Columns = "co";
inline constexpr RequestCode Columns3 = "c3";
inline constexpr RequestCode TypeInfo = "ti";
inline constexpr RequestCode TypeInfo3 = "t3";
inline constexpr RequestCode BestRowId = "br";
inline constexpr RequestCode VersionColumns = "vc";
inline constexpr RequestCode Statistics = "st";
inline constexpr RequestCode ColumnPrivileges = "cp";
inline constexpr RequestCode TablePrivileges = "tp";
inline constexpr RequestCode PrimaryKeys = "pk";
inline constexpr RequestCode CrossReference = "cr";
// The digit follows the second letter of "cr" here, since "c3" is already Columns3.
inline constexpr RequestCode CrossReference3 = "r3";
inline constexpr RequestCode ExportedKeys = "ek";
inline constexpr RequestCode ExportedKeys3 = "e3";
inline constexpr RequestCode ImportedKeys = "ik";
inline constexpr RequestCode ImportedKeys3 = "i3";
inline constexpr RequestCode Procedures = "pr";
inline constexpr RequestCode ProcedureColumns = "pc";
inline constexpr RequestCode ProcedureColumns3 = "p3";
}  // namespace Request

}  // namespace Vantorell
