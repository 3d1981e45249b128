// An application's value, written to the trace log.
#pragma once

#include "conv/SqlTypes.h"

namespace Vantorell {

extern "C" {

// Traces "name = value". `data` need not be aligned, nor text terminated.
//
// `bufferLength` bounds the read: text is read up to its terminator and for at most that many bytes. Only
// when it is not positive does `columnSize` take its place; otherwise `columnSize` is just the width to show.
// With neither, no text is read.
void dump_data(const void* data, short cType, const wchar_t* name, SQLLEN columnSize, short sqlType,
               SQLLEN bufferLength);

}  // extern "C"

}  // namespace Vantorell
