/*
 * Reads the real user's name and home directory from the password database.
 */
#include "runtime/Account.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace Vantorell {

std::optional<Account> CurrentAccount() {
    constexpr std::size_t kUsualEntrySize = 1024;
    std::vector<char> texts(kUsualEntrySize);
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the buffer was too small: 1024 bytes become 2048, then 4096.
    while (getpwuid_r(getuid(), &entry, texts.data(), texts.size(), &found) == ERANGE)
        texts.resize(2 * texts.size());
    if (!found) return std::nullopt;
    // Copies the strings, since `entry` points into `texts`, which dies on return.
    return Account{entry.pw_name, entry.pw_dir};
}

}  // namespace Vantorell
