// Tests sign their own manifests with a key pair they generate: while one is set, its public half
// replaces the built-in update key. Nothing in the program calls this.
#pragma once
#include <array>
#include <optional>

namespace update::testing {

void use_key(const std::optional<std::array<unsigned char, 32>>& public_key);

}  // namespace update::testing
