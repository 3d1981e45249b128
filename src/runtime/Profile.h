// The reader of odbc.ini. Every call reads the file afresh.
//
// A section's name must match whole; a key matches every line that begins with it. Case does not matter.
// There are no comments and no quoting.
#pragma once

#include <cstdio>

namespace Vantorell {

// The most characters, terminator included, that SQLGetPrivateProfileStringW takes or gives.
inline constexpr int kProfileTextSize = 2048;

// Leaves the stream behind the section's header, or behind the first header for an empty name.
// Returns 1 when there is one, else 0.
int get_section(std::FILE* stream, const char* name);

// Widens a text that the user gave the driver, such as an odbc.ini value or an environment variable, into at
// most `size` characters without a terminator, and returns their number. The text is read in the process
// locale; one that is not text in it the Unicode driver reads as Latin-1.
int WidenSetting(const char* value, wchar_t* out, int size);

extern "C" {

// Reads a line without its newline; 0 at the end of the file. When the buffer fills, the next character is
// dropped and the rest of the line is left for the next call.
int read_line(std::FILE* stream, char* buffer, int size);

// 0 when the first `length` characters match whatever their case; with `exact` the line must end there.
int cmpkey(const char* line, const char* key, int length, int exact);

// Copies the key's value, or else the default, and returns its length; one that does not fit leaves `out`
// alone and gives 0. An empty section lists the section names and an empty key the section's lines: each
// entry ends in a NUL, and so does the list. A null text counts as an empty one.
unsigned GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* out,
                                 unsigned size, const char* path);
int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* path);

// As GetPrivateProfileString, but a value that does not fit gives an empty text, and a list its first entry.
// The value is read in the process locale; one that is not text in it the Unicode driver reads as Latin-1.
int SQLGetPrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                                wchar_t* out, int size, const wchar_t* path);

// These append a line to the file. All return 0.
int cfg_log_section(const char* section, const char* path);
int cfg_log_ent_int(const char* key, int value, const char* path);
int cfg_log_ent_string(const char* key, const char* value, const char* path);
// Deletes the file named `path` plus ".CUR". Returns 0.
int cfg_rm_cur(const char* path);

}  // extern "C"

}  // namespace Vantorell
