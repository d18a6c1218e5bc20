#include "lib/config/screens.h"

#include "platform/os/text.h"

namespace win::screens {

void each(const os::MonitorInfo& m, std::vector<Screen>& out) {
    std::u16string_view name(m.device.data(), std::min<std::size_t>(m.device.size(), 32));
    if (auto nul = name.find(u'\0'); nul != std::u16string_view::npos) name = name.substr(0, nul);
    Screen s;
    s.name = os::to_utf8(name);
    s.x = m.left;
    s.y = m.top;
    // widths from 32-bit edges: computed in 64 bits and wrapped, as the system's own arithmetic does
    s.w = std::int32_t(std::uint32_t(std::int64_t(m.right) - m.left));
    s.h = std::int32_t(std::uint32_t(std::int64_t(m.bottom) - m.top));
    s.primary = m.primary;
    out.push_back(std::move(s));
}

std::vector<Screen> list() {
    std::vector<Screen> out;
    for (auto& m : os::monitors()) each(m, out);
    return out;
}

}  // namespace win::screens
