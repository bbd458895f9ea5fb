#pragma once
// Claim names of a test's own: other test runs on the machine claim the real cards' names at
// the same time.
#include <chrono>
#include <string>

#include "platform/card/card_owner.h"

namespace kelvari::testing {

inline CardName testCard(const std::string& what) {
    static const std::string run =
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    return {"kelvari-test-" + run + "-" + what, "test card " + what};
}

}  // namespace kelvari::testing
