/*
 * Drops all but ASCII letters, digits, "_" and "-", stopping at 24 kept characters: "a b/c"
 * becomes "abc".
 */
#include "safe_id.h"

namespace shell {

std::string safe_id(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (out.size() == 24) break;
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (keep) out += c;
    }
    return out;
}

}  // namespace shell
