// The transform that the logon applies to the user name and the password. It is not encryption.
// A server that expects another one needs a change here alone, which must keep each text's length.
#include "engine/Connection.h"

namespace Vantorell {
namespace {

// 0 and 1 stay as they are, so that no NUL appears in a text.
template <class Char>
std::basic_string<Char> FlipLowestBits(std::basic_string_view<Char> text) {
    std::basic_string<Char> scrambled(text);
    for (Char& character : scrambled) {
        if (character != 0 && character != 1) character ^= 1;
    }
    return scrambled;
}

}  // namespace

std::wstring Connection::UnicodeEncode(std::wstring_view text) {
    return FlipLowestBits(text);
}

std::string Connection::MultiByteEncode(std::string_view text) {
    return FlipLowestBits(text);
}

}  // namespace Vantorell
