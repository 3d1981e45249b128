// A test with tracing on and the log in a scratch folder.
#pragma once

#include <gtest/gtest.h>
#include <regex.h>

#include "runtime/Trace.h"
#include "support/Process.h"

namespace Vantorell {

class LogFixture : public testing::Test {
protected:
    LogFixture() { Open("log", 1); }
    ~LogFixture() override {
        SetDebugFlag(0);
        debugthreadsflag = 0;
        CloseLogFile(GetLogFile());
    }

    std::FILE* Open(const std::string& name, unsigned short level) const {
        SetDebugFlag(level);
        AssignLogFile(folder.Path(name).c_str());
        return CreateLogFile();
    }

    // The log, with "T" for each time and "X" for each address.
    std::string Log() const {
        const std::string timeless = Masked(folder.Read("log"), "../../..-..:..:..:[0-9]{3}", "T");
        return Masked(timeless, "0x[0-9a-f]{8,}", "X");
    }

    support::ScratchFolder folder;

private:
    static std::string Masked(std::string text, const char* pattern, const char* mask) {
        regex_t expression;
        regcomp(&expression, pattern, REG_EXTENDED);
        for (regmatch_t match; regexec(&expression, text.c_str(), 1, &match, 0) == 0;)
            text.replace(match.rm_so, match.rm_eo - match.rm_so, mask);
        regfree(&expression);
        return text;
    }
};

}  // namespace Vantorell
