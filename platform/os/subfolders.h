// The sub-folders of a folder, as the folder listing gives them.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace os {

// Names of the folder's directories in the order the system lists them, leaving out symbolic links
// and junctions (reparse points with the name-surrogate bit) and "." and ".."; entries that cannot be
// read are skipped. A folder that cannot be listed gives no names.
[[nodiscard]] std::vector<std::string> subfolders(const std::filesystem::path& folder);

}  // namespace os
