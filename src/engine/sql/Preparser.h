// Rewrites SQL text for the server: numbers the markers, and turns literals into parameters so that one
// compiled query serves many values.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "conv/Descriptor.h"
#include "engine/sql/StatementType.h"

namespace Vantorell {

struct Preparsed {
    STMT_TYPE stmtType = STMT_TYPE::Other;
    std::wstring sqlText;
    std::string paramInfo;  // list items: the marker count, then the origin and format of each marker
    std::size_t markerCount = 0;
    bool namedParameters = false;
    // A call with an argument that no parameter carries as written: nothing is to be sent.
    bool refused = false;
};

// On entry `parameters` holds the application's records, bound or not, in the order of their numbers. On
// return it holds one record for each marker of the new text, in order, and then those that found no marker.
Preparsed Preparse(std::wstring text, bool quotedIdentifiers, ParameterList& parameters);

// The type of a statement in one of the server's other SQL dialects, whose text is sent as it is.
STMT_TYPE preparseStmtType(std::wstring_view text);

}  // namespace Vantorell
