// Decides which literals of a statement become parameters. Those that shape the query itself stay in its
// text: lengths, scales, sort positions, conditions on constants.
#pragma once

#include "engine/sql/Lexer.h"

namespace Vantorell {

// Makes a literal with a letter directly before or after it one word with its neighbours, as in "0x1F" and
// "N'abc'": the server reads such text in its own way, and as a parameter it would mean something else.
void MergeGluedLiterals(TokenList& tokens);

// Joins a minus sign to its number where it cannot be a subtraction.
void MergeNegativeNumbers(TokenList& tokens);

// Sets `madeMarker` on every literal and NULL that is to become a parameter.
void WalkLiterals(TokenList& tokens, bool isSelect);

}  // namespace Vantorell
