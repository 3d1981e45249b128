// The reserved words, which the preparser writes in upper case so that spellings share one cached query.
#pragma once

#include <set>
#include <string_view>

namespace Vantorell {

using KeywordSet = std::set<std::wstring_view>;

// Keeps the set from being destroyed at exit, when the host's threads and exit handlers may still send SQL.
inline union KeywordStorage {
    KeywordStorage() : set() {}
    ~KeywordStorage() {}
    KeywordSet set;
} keywordStorage;

// Filled when the library is loaded, emptied when it is unloaded, and only read in between.
inline KeywordSet& s_ReservedKeywords = keywordStorage.set;

// Leaves a set that is not empty as it is.
void InitReservedKeywords(KeywordSet& set);

}  // namespace Vantorell
