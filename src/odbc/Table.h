// Looking up a row in one of the small constant tables that answer for the ODBC functions.
#pragma once

#include <cstddef>

namespace Vantorell {

// The row whose `key` is the one given; null when there is none.
template <class Row, std::size_t size>
constexpr const Row* FindRow(const Row (&table)[size], long key) {
    for (const Row& row : table) {
        if (row.key == key) return &row;
    }
    return nullptr;
}

template <class Value>
struct Keyed {
    int key;
    Value value;
};

}  // namespace Vantorell
