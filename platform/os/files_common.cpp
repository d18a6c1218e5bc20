// Portable part of the file seam: the atomic replacement both platforms build from the same steps, and
// the ownership of a held file.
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

HeldFile::HeldFile(HeldFile&& o) noexcept : h_(std::exchange(o.h_, -1)) {}

HeldFile& HeldFile::operator=(HeldFile&& o) noexcept {
    if (this != &o) {
        close();
        h_ = std::exchange(o.h_, -1);
    }
    return *this;
}

HeldFile::~HeldFile() { close(); }

bool HeldFile::is_open() const { return h_ != -1; }

}  // namespace os
