// Decides which literals of a statement become parameters. Those that shape the query itself stay in its
// text: lengths, scales, sort positions, conditions on constants.
#pragma once

#include "engine/sql/Lexer.h"

namespace Vantorell {

// Joins a minus sign to its number where it cannot be a subtraction.
void MergeNegativeNumbers(TokenList& tokens);

// Sets `madeMarker` on every literal and NULL that is to become a parameter.
void WalkLiterals(TokenList& tokens, bool isSelect);

}  // namespace Vantorell
