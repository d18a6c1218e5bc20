/*
 * Filters typed text byte by byte with plain range tests, so the locale has no say in the result.
 */
#include "app/src/core/safe_id.h"

namespace core {

std::string safe_id(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (out.size() == 24) break;
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (keep) out += c;
    }
    return out;
}

}  // namespace core
