// What the tests of the ODBC functions share: the driver's process-wide settings, and short scripts.
#pragma once

#include <gmock/gmock.h>

#include <cstdio>
#include <string>

#include "support/Odbc.h"
#include "support/Process.h"

// Of the driver's exported runtime support.
extern "C" {
extern const wchar_t* CFGLOC;
int AssignLogFile(const char* path);
std::FILE* CreateLogFile();
void SetDebugFlag(unsigned short value);
}

namespace support {

// The driver writes its trace here for as long as the object lives.
class ScopedTrace {
public:
    ScopedTrace() {
        AssignLogFile(folder_.Path("trace").c_str());
        CreateLogFile();
        SetDebugFlag(1);
    }
    ~ScopedTrace() { SetDebugFlag(0); }

    std::string Text() const { return folder_.Read("trace"); }

private:
    ScratchFolder folder_;
};

// The driver's odbc.ini for as long as the object lives.
class ScopedDataSources {
public:
    explicit ScopedDataSources(std::string_view content) : path_(ToWide(folder_.Write("odbc.ini", content))) {
        CFGLOC = path_.c_str();
    }
    ~ScopedDataSources() { CFGLOC = previous_; }

private:
    ScratchFolder folder_;
    std::wstring path_;
    const wchar_t* previous_ = CFGLOC;
};

// A text buffer that shows what was written into it: '#' where nothing was, '~' for a NUL.
template <class Char>
class Canvas {
public:
    explicit Canvas(size_t size) : text_(size, '#') {}

    auto* Data() { return reinterpret_cast<typename Exports<Char>::SqlChar*>(text_.data()); }
    std::string Shown() const {
        std::string shown = Exports<Char>::Out(text_);
        std::replace(shown.begin(), shown.end(), '\0', '~');
        return shown;
    }

private:
    std::basic_string<Char> text_;
};

// The next request is a direct query with this whole result.
inline void ExpectQuery(ScriptedPeer& peer, const std::vector<ColumnInfo>& columns,
                        const std::string& rows = {}) {
    peer.Expect("DQ")
        .Reply(status::kOk, ColumnBlock(columns) + ParameterBlock())
        .Reply(status::kNoMoreData, rows);
}

// The next request is a catalog query with this body and this whole result.
inline void ExpectCatalog(ScriptedPeer& peer, const std::string& code, const std::string& body,
                          const std::vector<ColumnInfo>& columns = {{"name"}}, const std::string& rows = {}) {
    peer.Expect(code)
        .Body(body)
        .Reply(status::kOk, List(1) + ColumnBlock(columns))
        .Reply(status::kNoMoreData, rows);
}

}  // namespace support
