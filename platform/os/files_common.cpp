// Portable part of the file seam: the atomic replacement both platforms build from the same steps.
#include <utility>

#include "platform/os/files.h"
#include "platform/os/installer_files.h"

namespace os {

Result<void> write_replace(const fs::path& path, std::string_view bytes) {
    auto tmp = temp_name_for(path);
    // write_file deletes its partial file itself
    if (auto w = write_file(tmp, bytes); !w) return w;
    if (auto m = move_replace(tmp, path); !m) {
        (void)remove_file(tmp);
        return m;
    }
    return {};
}

}  // namespace os
