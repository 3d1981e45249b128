// Conversions between wide text, the process locale and the forms in which text travels to and from a server.
//
// The words in the names:
//   Unicode             four-byte wide characters
//   MultiByte, MB, UCP  the encoding of the process locale
//   ServerUni           UTF-16LE; a character above U+FFFF is a surrogate pair
//   Char, ServerChar    8-bit text in one of the server's code pages
//
// What all converters share:
//   - Lengths and sizes count units of their own form, unless the parameter's name says bytes.
//   - A length of -1 means up to the terminator. A null source, or one equal to the destination, gives 0.
//   - A null destination or a size of 0 asks how many units the text needs.
//   - The result is the number of units written. Only whole characters are written, never past the size.
//   - What cannot be decoded, or written in the target form, becomes '?'.
//   - "Terminates" means that a zero unit, not counted, follows a complete text when there is room for it.
//   - No buffer needs to be aligned.
#pragma once

#include <string>

namespace Vantorell {

// Code-page tables are numbered from 0. The converters read any other number as Latin-1.
inline constexpr int kCodePageCount = 19;
inline constexpr int kLatin1Table = 1;
inline constexpr int kNoCodePage = -1;  // a connection whose 8-bit text is in the process locale

inline constexpr int kUpToTerminator = -1;
inline constexpr int kDoesNotFit = -1;

extern "C" {

// Whether the locale writes the characters 0 to 127 as those same bytes. Start-up finds out.
extern unsigned char m_bLow127Char;

// The table for the character set that a server names at logon; Latin-1 for a name that is not known.
int ServerDefTable(const std::wstring& name);

// From wide text.

// A NUL ends the source.
int UnicodeToMultiByte(const wchar_t* source, int length, char* destination, int size);
// Terminates.
int UnicodeToServerUni(const wchar_t* source, int length, void* destination, int sizeInBytes);
// Terminates.
int UnicodeToServerChar(const wchar_t* source, int length, void* destination, int size, int table);
// Terminates, and returns 0 unless it is asked for the size.
int UnicodeToLatin1(const wchar_t* source, int length, void* destination, int size);
// May return kDoesNotFit.
int UnicodeToUTF8(const wchar_t* source, int length, void* destination, int size);

// From the process locale.

// A NUL ends the source. A last character that the length cuts short is left out.
int MultiByteToUnicode(const char* source, int length, wchar_t* destination, int size);
int MultiByteToServerUni(const char* source, int length, void* destination, int sizeInBytes);
// Terminates an empty text only.
int MultiByteToServerChar(const char* source, int length, void* destination, int size, int table);
// Terminates.
int MultiByteToLatin1(const char* source, int length, void* destination, int size);
// A NUL ends the source. A last character that the length cuts short is left out, and `*length` is lowered
// to the bytes before it. May return kDoesNotFit; cannot be asked for the size.
int MultiByteToUTF8(const char* source, int* length, void* destination, int size, unsigned* characters);

// From UTF-16.

// Terminates.
int ServerUniToUnicode(const void* source, int lengthInBytes, wchar_t* destination, int size);
// Terminates always: a text that needs `size` bytes or more is cut to whole characters in `size` - 1.
int ServerUniToMultiByte(const void* source, int length, char* destination, int size);
// The same; `*rest` receives the address of the first unit that was not converted.
int ServerUniToMultiByteEx(const void* source, int length, char* destination, int size, const void** rest);

// From a code page.

// Terminates.
int CharToUnicode(const void* source, int length, wchar_t* destination, int size, int table);
// Terminates. The size of the whole text goes to `*needed`, never to the result. With `keepAscii` the bytes
// below 0x80 are copied without asking the locale.
int ServerCharToMultiByte(const void* source, int length, char* destination, int size, int table, int* needed,
                          int keepAscii);
// May return kDoesNotFit; cannot be asked for the size.
int CharToUTF8(const void* source, int length, void* destination, int size, int table);

// From UTF-8. Continuation bytes are not checked, and a stray one stands for itself. A NUL that is the last
// unit written is not counted.

// May return kDoesNotFit.
int UTF8ToUnicode(const void* source, int length, wchar_t* destination, int size);
// Terminates, a cut text too. A length of -1 takes in the source's terminator.
int UTF8ToMultiByte(const void* source, int length, char* destination, int size);
// May return kDoesNotFit; cannot be asked for the size.
int UTF8ToChar(const void* source, int length, void* destination, int size, int table);

// String builders. A negative length, such as SQL_NTS, means up to the terminator. They convert straight
// into the string: the scratch buffers are part of the C interface but are not used.

// These append to `out` and return the bytes appended. `*characters` grows by the characters converted.
int UnicodeToUTF8String(const wchar_t* source, int length, std::string& out, unsigned char* scratch = nullptr,
                        int scratchSize = 0);
int MultiByteToUTF8String(const char* source, int length, std::string& out, unsigned* characters,
                          unsigned char* scratch = nullptr, int scratchSize = 0);

// These replace `out` and return its length. A NUL ends a source in the process locale.
int CharToWString(const void* source, int length, std::wstring& out, int table, unsigned* scratch = nullptr,
                  int scratchSize = 0);
int ServerUniToWString(const void* source, int lengthInBytes, std::wstring& out, unsigned* scratch = nullptr,
                       int scratchSize = 0);
int MBToWString(const char* source, int length, std::wstring& out, unsigned* scratch = nullptr,
                int scratchSize = 0);
int UCPToWString(const char* source, int length, std::wstring& out);

}  // extern "C"

}  // namespace Vantorell
