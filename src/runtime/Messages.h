// Driver error numbers, their texts and their SQLSTATEs.
#pragma once

#include <string>

namespace Vantorell {

// What an operation leaves on a handle or returns: one of the numbers below, an error number of the
// server, or a socket error.
using ErrorNumber = short;

inline constexpr ErrorNumber kNotConvertible = -1;  // a conversion's refusal that has no text of its own
inline constexpr ErrorNumber kOk = 0;
inline constexpr ErrorNumber kNoData = 100;
inline constexpr ErrorNumber kConstraintViolation = 104;
inline constexpr ErrorNumber kSecurityError = 417;
inline constexpr ErrorNumber kTimeout = 450;
inline constexpr ErrorNumber kSequencingError = 452;
inline constexpr ErrorNumber kSecureLinkFailure = 459;
inline constexpr ErrorNumber kGeneralError = 460;
inline constexpr ErrorNumber kLinkFailure = 461;
inline constexpr ErrorNumber kOutOfMemory = 462;
inline constexpr ErrorNumber kInvalidColumnNumber = 463;
inline constexpr ErrorNumber kFunctionSequenceError = 464;
inline constexpr ErrorNumber kInvalidLength = 465;
inline constexpr ErrorNumber kInvalidParameterNumber = 466;
inline constexpr ErrorNumber kColumnTypeOutOfRange = 467;
inline constexpr ErrorNumber kFetchTypeOutOfRange = 468;
inline constexpr ErrorNumber kNotCapable = 469;
inline constexpr ErrorNumber kOptionValueChanged = 470;
inline constexpr ErrorNumber kDuplicateCursorName = 471;
inline constexpr ErrorNumber kResultSetMismatch = 478;
inline constexpr ErrorNumber kMissingEntryPoint = 498;
inline constexpr ErrorNumber kInsufficientBuffer = 704;
inline constexpr ErrorNumber kWrongSubscriptFormat = 705;
inline constexpr ErrorNumber kWrongListType = 708;
inline constexpr ErrorNumber kValidationFailed = 711;
inline constexpr ErrorNumber kErrorInRow = 1001;
inline constexpr ErrorNumber kTruncated = 1004;
inline constexpr ErrorNumber kBeforeFirstRowset = 1006;
inline constexpr ErrorNumber kFractionTruncated = 1007;
inline constexpr ErrorNumber kPiecesOfOtherData = 1019;  // HY019
// A state that begins HY has the number 1000 more than its digits: above those whose texts the server knows.
inline constexpr ErrorNumber kInvalidAttributeValue = 1024;   // HY024
inline constexpr ErrorNumber kInvalidFieldIdentifier = 1091;  // HY091
inline constexpr ErrorNumber kInvalidInformationType = 1096;  // HY096
inline constexpr ErrorNumber kInvalidCursorPosition = 1109;   // HY109
inline constexpr ErrorNumber kWrongParameterCount = 7001;
inline constexpr ErrorNumber kNotCursorSpecification = 7005;  // what describes a result, where there is none
inline constexpr ErrorNumber kRestrictedConversion = 7006;
inline constexpr ErrorNumber kDefaultParameterMisuse = 7501;  // 07S01, its S read as a 5
inline constexpr ErrorNumber kConnectionInUse = 8002;
inline constexpr ErrorNumber kHostNotFound = 11001;
inline constexpr ErrorNumber kSocketErrorBase = 12000;  // plus errno
inline constexpr ErrorNumber kOutOfRange = 22003;
inline constexpr ErrorNumber kInvalidValue = 22005;
inline constexpr ErrorNumber kInvalidDatetime = 22007;
inline constexpr ErrorNumber kInvalidCursorState = 24000;
inline constexpr ErrorNumber kInvalidTransactionState = 25000;

// The texts that, joined in order, list the driver's SQL keywords.
inline constexpr unsigned short kFirstKeywordsMessage = 10009;
inline constexpr unsigned short kLastKeywordsMessage = 10021;
// From here on the texts are labels of timings, which name no failure.
inline constexpr unsigned short kFirstTimingLabel = 40000;

// Whether LoadMyString knows a text for this id.
bool HasMessage(unsigned short id);

extern "C" {

// The text lives as long as the library. An id without one gives "UNKNOWN MSG".
const wchar_t* LoadMyString(unsigned short id);

// An `odbcVersion` of 3 selects the ODBC 3 state, any other the ODBC 2 state.
void set_sql_state(ErrorNumber code, std::wstring& sqlState, unsigned odbcVersion);

}  // extern "C"

}  // namespace Vantorell
