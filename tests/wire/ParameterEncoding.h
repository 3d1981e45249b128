// A request writer without a link, for the tests of the parameter encoders in both builds.
#pragma once

#include <cstdlib>

#include "conv/ParameterCases.h"
#include "wire/ClientMessage.h"

namespace support {

// The fixture is itself the link that its message needs. Each override aborts, so an encoder that
// turned to the link would end the run.
class ParameterEncoding : public testing::Test, Vantorell::Link {
protected:
    template <class... Arguments>
    Outcome Put(const Arguments&... arguments) {
        // Without this the outcome would also hold the bytes of earlier parameters.
        message.Buffer().Clear();
        const Vantorell::ErrorNumber code = message.PutParameter(arguments...);
        return {message.Buffer().View(), code};
    }

    void Expect(std::initializer_list<Case> cases) {
        ExpectCases(cases, parameter,
                    [&](const Value& value) { return Put(value.Misaligned(), parameter, value.length); });
    }

    // The message refers to the server's traits, which must therefore be declared before it.
    // GoogleTest builds a new fixture for each test, so changed settings do not leak.
    Vantorell::ServerTraits server;
    Vantorell::Parameter parameter;
    Vantorell::ClientMessage message{*this, server};

private:
    Vantorell::CommDevice& Device() override { std::abort(); }
    Vantorell::ErrorNumber LinkFailed(int) override { std::abort(); }
    Vantorell::ErrorNumber CheckReadAhead() override { std::abort(); }
};

}  // namespace support
