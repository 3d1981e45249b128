// Values at any alignment, as they lie in an application's buffers and in messages.
#pragma once

#include <cstring>

namespace Vantorell {

// Numbers travel little-endian, as this machine holds them.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

template <class T>
T Load(const void* from) {
    T value;
    std::memcpy(&value, from, sizeof value);
    return value;
}

template <class T>
void Store(void* to, const T& value) {
    std::memcpy(to, &value, sizeof value);
}

}  // namespace Vantorell
