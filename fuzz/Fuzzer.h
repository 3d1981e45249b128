// What the four fuzzers share. The first line of every input names options from the table in Fuzzer.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/Wire.h"

namespace fuzz {

struct Options {
    support::LogonOptions logon;
    std::string connectionString = "SERVER=127.0.0.1;UID=user;PWD=secret";
    const char* locale = "C.UTF-8";
    bool odbc2 = false;
    bool trace = false;
};

// Each fuzzer defines this. `input` is what follows the first line.
void Run(const Options& options, std::string_view input);

// Replaces the odbc.ini file that the driver reads.
void WriteOdbcIni(std::string_view content);

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
