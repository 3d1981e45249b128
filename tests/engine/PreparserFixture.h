// What the tests of the preparser and of the call syntax share: a preparse whose outcome is spelt as text.
#pragma once

#include <string>
#include <string_view>

#include "engine/sql/Keywords.h"
#include "engine/sql/Preparser.h"

namespace Vantorell {

struct Outcome : Preparsed {
    ParameterList parameters;
};

// `bindings` has a character for each of the application's records: 'b' for a bound one, '-' for a gap.
// A bound record is known afterwards by its buffer length, which is its number.
inline Outcome Preparsing(std::wstring text, std::string_view bindings = "", bool quotedIdentifiers = true) {
    InitReservedKeywords(s_ReservedKeywords);
    ParameterList parameters(bindings.size());
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        if (bindings[i] != 'b') continue;
        parameters[i].bindFlags = kBound | kInput;
        parameters[i].bufferLength = static_cast<SQLLEN>(i + 1);
        parameters[i].descriptorName = L"left from the last statement";
    }
    return {Preparse(std::move(text), quotedIdentifiers, parameters), std::move(parameters)};
}

inline std::wstring ValueOf(const Parameter& record) {
    switch (record.paramOrigin) {
        case ParamOrigin::Literal: return L"<" + record.literalText + L">";
        case ParamOrigin::Null: return L"null";
        case ParamOrigin::Default: return L"default";
        default: return record.Has(kBound) ? L"#" + std::to_wstring(record.bufferLength) : L"?";
    }
}

// Such as "? #1 <5> null a=default/2": an unbound marker, the application's first record, a literal, a NULL,
// and a default argument with a name and a direction.
inline std::wstring Records(const Outcome& outcome) {
    std::wstring text;
    for (const Parameter& record : outcome.parameters) {
        if (!text.empty()) text += L' ';
        if (!record.descriptorName.empty()) text += record.descriptorName + L'=';
        text += ValueOf(record);
        if (record.paramDirection != 0) text += L'/' + std::to_wstring(record.paramDirection);
    }
    return text;
}

}  // namespace Vantorell
