// The one loop behind every text conversion: from any form of runtime/Encodings.h into any other.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "runtime/Encodings.h"

namespace Vantorell::encoding {

template <class Form>
struct Source {
    Form form;
    const void* data;
    std::size_t length;  // in units

    const Byte* At(std::size_t index) const {
        return static_cast<const Byte*>(data) + index * sizeof(typename Form::Unit);
    }
    Source After(std::size_t units) const { return {form, At(units), length - units}; }
};

// By default a target that only counts.
template <class Form>
struct Target {
    Form form;
    void* data = nullptr;
    std::size_t room = std::numeric_limits<std::size_t>::max();  // in units

    Byte* At(std::size_t index) const {
        return data ? static_cast<Byte*>(data) + index * sizeof(typename Form::Unit) : nullptr;
    }
    Target After(std::size_t units) const { return {form, At(units), room - units}; }
};

struct Progress {
    std::size_t read = 0;     // units of the source
    std::size_t written = 0;  // units of the target
    std::size_t characters = 0;
    bool full = false;  // a character did not fit
};

// Copies up to `limit` units while they are ASCII and returns their number; a null `to` only counts.
// The blocks have a fixed size so that the compiler turns their loops into vector instructions.
template <class FromUnit, class ToUnit>
std::size_t CopyAscii(const Byte* from, Byte* to, std::size_t limit) {
    constexpr std::size_t kBlock = 16;
    std::size_t done = 0;
    for (; limit - done >= kBlock; done += kBlock) {
        FromUnit bits = 0;
        ToUnit block[kBlock];
        for (std::size_t i = 0; i < kBlock; ++i) {
            const auto unit = UnitAt<FromUnit>(from, done + i);
            bits |= unit;
            block[i] = static_cast<ToUnit>(unit);
        }
        if (!IsAscii(bits)) break;
        if (to) std::memcpy(to + done * sizeof(ToUnit), block, sizeof block);
    }
    for (; done < limit && IsAscii(UnitAt<FromUnit>(from, done)); ++done) {
        const auto unit = static_cast<ToUnit>(UnitAt<FromUnit>(from, done));
        if (to) Store(to + done * sizeof unit, unit);
    }
    return done;
}

// Writes a character and returns its units, or 0 when it does not fit; a null `to` only counts.
template <class Form>
std::size_t Put(Form& form, char32_t character, Byte* to, std::size_t room) {
    using Unit = typename Form::Unit;
    if constexpr (sizeof(Unit) == 1)
        if (to && room >= Form::kLongestForm) return form.Encode(character, to);
    Unit units[Form::kLongestForm];
    const std::size_t count = form.Encode(character, units);
    if (count > room) return 0;
    for (std::size_t i = 0; to && i < count; ++i) Store(to + i * sizeof(Unit), units[i]);
    return count;
}

// Converts whole characters until the source ends or one does not fit.
template <class From, class To>
Progress Transcode(Source<From> source, Target<To> target) {
    using FromUnit = typename From::Unit;
    using ToUnit = typename To::Unit;
    const bool keepsAscii = source.form.KeepsAscii() && target.form.KeepsAscii();

    Progress done;
    while (done.read < source.length) {
        const Byte* from = source.At(done.read);
        Byte* to = target.At(done.written);
        const std::size_t available = source.length - done.read;
        const std::size_t room = target.room - done.written;

        if (keepsAscii && room > 0 && IsAscii(UnitAt<FromUnit>(from, 0))) {
            const std::size_t run = CopyAscii<FromUnit, ToUnit>(from, to, std::min(available, room));
            done.read += run;
            done.written += run;
            done.characters += run;
            continue;
        }

        const auto [character, unitsRead] = source.form.Decode(from, available);
        if (unitsRead == 0) break;
        const std::size_t units = Put(target.form, character, to, room);
        if (units == 0) {
            done.full = true;
            break;
        }
        done.read += unitsRead;
        done.written += units;
        ++done.characters;
    }
    return done;
}

// Appends the whole source to a string and returns the number of characters.
template <class From, class To, class String>
std::size_t Append(Source<From> source, To form, String& out) {
    static_assert(sizeof(typename String::value_type) == sizeof(typename To::Unit));
    std::size_t characters = 0;
    // One unit for each unit is enough for most texts; those that grow take further rounds.
    for (std::size_t spare = 0;; spare = source.length + To::kLongestForm) {
        const std::size_t used = out.size();
        out.resize(used + source.length + spare);
        const Progress done = Transcode(source, Target<To>{form, out.data() + used, out.size() - used});
        out.resize(used + done.written);
        characters += done.characters;
        if (!done.full) return characters;
        source = source.After(done.read);
    }
}

}  // namespace Vantorell::encoding
