/*
 * Has dump_data write single values to a log in a scratch folder and compares the whole line. One
 * table covers the C types, including values it reports as unsupported; the other test covers
 * where text ends. The trace flag and log name are shared by the process, so Dump sets them up and
 * switches tracing off again each time.
 */
#include "conv/DumpData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/Trace.h"
#include "support/Process.h"
#include "support/Wire.h"

namespace Vantorell {
namespace {

using support::BytesOf;

// Dumps from an odd address with nothing after the value, so that the sanitizers see a careless read.
std::string Dump(std::string_view bytes, short cType, SQLLEN columnSize, short sqlType, SQLLEN bufferLength) {
    std::vector<char> block(1 + bytes.size());
    bytes.copy(block.data() + 1, bytes.size());

    const support::ScratchFolder folder;
    SetDebugFlag(1);
    AssignLogFile(folder.Path("log").c_str());
    std::FILE* log = CreateLogFile();
    dump_data(block.data() + 1, cType, L"v", columnSize, sqlType, bufferLength);
    // Closed before the file is read, since buffered output might not have reached it yet.
    CloseLogFile(log);
    SetDebugFlag(0);
    return folder.Read("log");
}

TEST(DumpData, ShowsEachCType) {
    // The numeric value is stored lowest byte first: 0x39, 0x30 is 12345, which scale 2 and sign 0
    // turn into -123.45. A ninth byte that is not zero goes beyond 64 bits and is reported as
    // unsupported.
    const struct {
        short cType;
        std::string bytes;
        std::string shown;
    } cases[] = {
        {SQL_C_SBIGINT, BytesOf(-5'000'000'000LL), "-5000000000"},
        {SQL_C_ULONG, BytesOf(-1), "4294967295"},
        {SQL_C_SLONG, BytesOf(-1), "-1"},
        {SQL_C_USHORT, BytesOf<short>(-1), "65535"},
        {SQL_C_SHORT, BytesOf<short>(-1), "-1"},
        {SQL_C_BIT, "\1", "0x 1"},
        {SQL_C_FLOAT, BytesOf(1.5F), "1.500"},
        {SQL_C_DOUBLE, BytesOf(1e100), "1E+100"},
        {SQL_C_NUMERIC, BytesOf(SQL_NUMERIC_STRUCT{5, 2, 0, {0x39, 0x30}}), "-123.45"},
        {SQL_C_NUMERIC, BytesOf(SQL_NUMERIC_STRUCT{5, 2, 0, {0, 0, 0, 0, 0, 0, 0, 0, 1}}),
         "<type 2 dump unsupported>"},
        {SQL_C_TYPE_DATE, BytesOf(DATE_STRUCT{987, 6, 5}), "0987-06-05"},
        {SQL_C_TIME, BytesOf(TIME_STRUCT{1, 2, 3}), "01:02:03"},
        {SQL_C_TIMESTAMP, BytesOf(TIMESTAMP_STRUCT{2021, 5, 6, 1, 2, 3, 0}), "2021-05-06 01:02:03"},
        {SQL_C_TIMESTAMP, BytesOf(TIMESTAMP_STRUCT{2021, 5, 6, 1, 2, 3, 40}), "2021-05-06 01:02:03.000040"},
        {SQL_C_BINARY, "", "<type -2 dump unsupported>"},
    };
    for (const auto& [cType, bytes, shown] : cases)
        EXPECT_EQ(Dump(bytes, cType, 0, SQL_VARCHAR, 0), "v = " + shown + "\n");
}

TEST(DumpData, TextEndsAtItsWidthItsTerminatorOrItsBuffer) {
    const std::string digits = "123456789012";
    EXPECT_EQ(Dump(digits, SQL_C_CHAR, 3, SQL_VARCHAR, 12), "v = 123\n");
    // For a number sent as text the column size is no limit on the characters: size 3 shows six of
    // them here, but only three for SQL_VARCHAR.
    EXPECT_EQ(Dump(digits, SQL_C_CHAR, 3, SQL_SMALLINT, 12), "v = 123456\n");
    EXPECT_EQ(Dump(std::string(60, 'x'), SQL_C_CHAR, 0, SQL_VARCHAR, 60),
              "v = " + std::string(50, 'x') + "\n");
    // The view includes the terminator, which must stop the dump long before the claimed 40 bytes.
    EXPECT_EQ(Dump({"ab", 3}, SQL_C_CHAR, 40, SQL_VARCHAR, 40), "v = ab\n");

    EXPECT_EQ(Dump("12", SQL_C_CHAR, 40, SQL_BIGINT, 2), "v = 12\n");
    EXPECT_EQ(Dump("12", SQL_C_CHAR, 2, SQL_BIGINT, 0), "v = 12\n");
    EXPECT_EQ(Dump("", SQL_C_CHAR, 0, SQL_BIGINT, SQL_NTS), "v = \n");
    // A wchar_t takes four bytes here, so nine bytes hold two characters and the odd byte is left
    // out.
    EXPECT_EQ(Dump(BytesOf(L'é') + BytesOf(L'😀') + "x", SQL_C_WCHAR, 9, SQL_WVARCHAR, 9), "v = é😀\n");
    EXPECT_EQ(Dump(BytesOf(L'é') + BytesOf(L'😀'), SQL_C_WCHAR, 5, SQL_WVARCHAR, 8), "v = é\n");  // in bytes
}

}  // namespace
}  // namespace Vantorell
