// The current user's entry in the password database.
#pragma once

#include <optional>
#include <string>

namespace Vantorell {

struct Account {
    std::string name;
    std::string home;
};

std::optional<Account> CurrentAccount();

}  // namespace Vantorell
