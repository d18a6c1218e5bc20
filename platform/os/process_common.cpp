// Portable part of the process seam: Windows' command-line quoting.
#include "platform/os/process.h"

namespace os::proc {

std::string quote_args(const std::vector<std::string>& args) {
    // the rules of CommandLineToArgvW: quote when needed; backslashes are literal except before a quote
    std::string out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) out += ' ';
        const auto& a = args[i];
        bool plain = !a.empty() && a.find_first_of(" \t\n\v\"") == std::string::npos;
        if (plain) {
            out += a;
            continue;
        }
        out += '"';
        std::size_t slashes = 0;
        for (char c : a) {
            if (c == '\\') {
                ++slashes;
                continue;
            }
            if (c == '"') out.append(slashes * 2 + 1, '\\');
            else out.append(slashes, '\\');
            slashes = 0;
            out += c;
        }
        out.append(slashes * 2, '\\');
        out += '"';
    }
    return out;
}

}  // namespace os::proc
