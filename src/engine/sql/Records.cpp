#include "engine/sql/Records.h"

#include <utility>

#include "engine/sql/Lexer.h"

namespace Vantorell {
namespace {

Parameter RecordOf(ParamOrigin origin) {
    Parameter record;
    record.paramOrigin = origin;
    return record;
}

std::wstring Unquoted(std::wstring_view literal) {
    const wchar_t quote = literal.front();
    std::wstring value;
    value.reserve(literal.size());
    for (std::size_t at = 1; at < literal.size(); ++at) {
        // Inside, a quote is the first of a pair. The last one closes the string.
        if (literal[at] == quote && ++at == literal.size()) break;
        value += literal[at];
    }
    return value;
}

bool IsBindable(const Parameter& record) {
    return record.paramOrigin == ParamOrigin::Marker;
}

// The binding is the application's; the name and the direction belong to the text.
void TakeOver(Parameter& place, Parameter& application) {
    application.descriptorName = std::move(place.descriptorName);
    application.paramDirection = place.paramDirection;
    place = std::move(application);
}

bool BoundRecordsFitOrdinals(const ParameterList& made, const ParameterList& parameters) {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].Has(kBound) && (i >= made.size() || !IsBindable(made[i]))) return false;
    return true;
}

}  // namespace

Parameter dynavar(std::wstring_view literal) {
    Parameter record = RecordOf(ParamOrigin::Literal);
    // A parameter's text is Unicode in any case, so N'…' is only its string.
    const std::wstring_view string = NationalString(literal).value_or(literal);
    record.literalText = IsQuote(string.front()) ? Unquoted(string) : std::wstring(string);
    return record;
}

Parameter repNull() {
    return RecordOf(ParamOrigin::Null);
}

Parameter DefaultArgument() {
    return RecordOf(ParamOrigin::Default);
}

void AdoptInOrder(ParameterList made, ParameterList& parameters) {
    // Memory can only run out here, while the application's records are still whole.
    const auto places = static_cast<std::size_t>(std::ranges::count_if(made, IsBindable));
    if (parameters.size() > places) made.resize(made.size() + parameters.size() - places);

    std::size_t taken = 0;
    for (Parameter& place : made) {
        if (!IsBindable(place)) continue;
        if (taken < parameters.size()) TakeOver(place, parameters[taken]);
        place.paramOrdinal = static_cast<int>(++taken);
    }
    parameters = std::move(made);
}

void AdoptByOrdinal(ParameterList made, ParameterList& parameters) {
    if (BoundRecordsFitOrdinals(made, parameters)) {
        for (std::size_t i = 0; i < parameters.size(); ++i)
            if (parameters[i].Has(kBound)) TakeOver(made[i], parameters[i]);
        parameters = std::move(made);
    } else {
        AdoptInOrder(std::move(made), parameters);
    }
    int ordinal = 0;
    for (Parameter& record : parameters) record.paramOrdinal = ++ordinal;
}

}  // namespace Vantorell
