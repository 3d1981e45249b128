// The parameter records that a text calls for, and how those the application bound beforehand join them.
#pragma once

#include <string_view>

#include "conv/Descriptor.h"

namespace Vantorell {

// The record for a literal: the value of a string in quotes, else the literal as the text spells it.
Parameter dynavar(std::wstring_view literal);
// The record for a NULL.
Parameter repNull();
// The record for an argument that is left to the procedure's default.
Parameter DefaultArgument();

// `made` holds one record for each marker of a text, and `parameters` the application's. On return
// `parameters` is `made`, with the application's records in the places of the `?`, in order, and those that
// found no place at the end. A record that the application can bind has its number in `paramOrdinal`.
void AdoptInOrder(ParameterList made, ParameterList& parameters);

// The same for a call with named arguments, where `paramOrdinal` counts every argument, written or bound.
// The application's numbers are read as such ordinals if all that it bound then fall on a `?`.
void AdoptByOrdinal(ParameterList made, ParameterList& parameters);

}  // namespace Vantorell
