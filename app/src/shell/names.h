// Naming what an engine could not do, in the sentences of undo everything and Boost profiles.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// "A", "A and B", "A, B and C".
std::string join_names(const std::vector<std::string>& names);

// `before` + the names the error text does not mention yet, joined + `after` + one blank; "" when it
// mentions every one (the engines name some failures themselves).
std::string naming(std::string_view before, const std::vector<std::string>& names, std::string_view after,
                   std::string_view error);

// The texts joined with one blank each.
std::string join_sentences(const std::vector<std::string>& texts);

}  // namespace shell
