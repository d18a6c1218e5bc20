/*
 * Builds the sentences that name what failed: the list is filtered against the error text, joined,
 * then wrapped in the caller's phrases.
 */
#include "app/src/shell/names.h"

namespace shell {

std::string join_names(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Of three names, i = 1 gets the comma and i = 2, the last, gets "and".
        if (i) out += i + 1 == names.size() ? " and " : ", ";
        out += names[i];
    }
    return out;
}

std::string naming(std::string_view before, const std::vector<std::string>& names, std::string_view after,
                   std::string_view error) {
    std::vector<std::string> left;
    for (auto& n : names)
        if (error.find(n) == std::string_view::npos) left.push_back(n);
    if (left.empty()) return "";
    return std::string(before) + join_names(left) + std::string(after) + " ";
}

std::string join_sentences(const std::vector<std::string>& texts) {
    std::string out;
    for (auto& t : texts) out += (out.empty() ? "" : " ") + t;
    return out;
}

}  // namespace shell
