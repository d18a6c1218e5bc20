// The update folder: installer names, the size and SHA-256 checks of a download, and the clean-up.
#include <sodium.h>

#include <vector>

#include "app/src/update/update.h"
#include "lib/config/config.h"
#include "platform/os/files.h"
#include "platform/os/hex.h"

namespace update {

namespace {

// 256 KiB, the piece size for hashing both a body in memory and a file on disk.
constexpr std::size_t CHUNK = 262144;

// SHA-256 with a running total that refuses to pass the manifest's size before it hashes more.
class Digest {
public:
    explicit Digest(std::uint64_t size) : size_(size) { crypto_hash_sha256_init(&st_); }
    // false once the total is bigger than the size
    bool add(const char* p, std::size_t n) {
        // The piece is counted before it is hashed. With a size of 300000, the first 262144 bytes
        // pass and a second full piece makes 524288, which is refused unhashed.
        total_ += n;
        if (total_ > size_) return false;
        crypto_hash_sha256_update(&st_, reinterpret_cast<const unsigned char*>(p), n);
        return true;
    }
    std::expected<void, std::string> finish(const Manifest& m) {
        // add catches only an excess; a download that ended early is caught here.
        if (total_ != size_) return std::unexpected(std::string("The downloaded installer is the wrong size."));
        std::array<unsigned char, 32> d{};
        crypto_hash_sha256_final(&st_, d.data());
        // Compared as exact text, so the case of the hex digits matters; verify_manifest admits
        // only lower-case ones.
        if (os::hex(d) != m.sha256) return std::unexpected(std::string("The downloaded installer does not match its checksum."));
        return {};
    }

private:
    crypto_hash_sha256_state st_{};
    std::uint64_t size_ = 0;
    std::uint64_t total_ = 0;
};

const std::string BIGGER = "The downloaded installer is bigger than it should be.";

// Works on narrow and wide strings alike, since the native type of a path depends on the platform.
// p must be ASCII.
template <class S>
bool ascii_prefix(const S& s, std::string_view p) {
    if (s.size() < p.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (s[i] != typename S::value_type(static_cast<unsigned char>(p[i]))) return false;
    return true;
}

template <class S>
bool ascii_suffix(const S& s, std::string_view p) {
    // Without this test the subtraction below would wrap around for a short name.
    if (s.size() < p.size()) return false;
    auto off = s.size() - p.size();
    for (std::size_t i = 0; i < p.size(); ++i)
        if (s[off + i] != typename S::value_type(static_cast<unsigned char>(p[i]))) return false;
    return true;
}

}  // namespace

fs::path dir() { return config::dir() / "update"; }

// The version becomes part of a file name, so it should have passed verify_manifest first: three
// groups of digits cannot hold a path separator.
fs::path installer_path(std::string_view version) {
    return dir() / fs::path("Korvelin_Setup_" + std::string(version) + ".exe");
}

std::expected<void, std::string> check_download(std::string_view body, const Manifest& m) {
    Digest d(m.size);
    for (std::size_t off = 0; off < body.size(); off += CHUNK)
        if (!d.add(body.data() + off, std::min(CHUNK, body.size() - off))) return std::unexpected(BIGGER);
    return d.finish(m);
}

// Hashes through the same open file that it returns, so the caller can keep holding exactly what
// was checked. Dropping the result closes it.
std::expected<os::HeldFile, std::string> verify_file(const fs::path& path, const Manifest& m) {
    auto f = os::HeldFile::open(path);
    if (!f) return std::unexpected(std::string("The downloaded update is missing. Check again."));
    Digest d(m.size);
    std::vector<char> buf(CHUNK);
    while (true) {
        auto n = f->read(buf);
        if (!n) return std::unexpected(n.error().text());  // the file closes as `f` goes
        if (*n == 0) break;
        if (!d.add(buf.data(), *n)) return std::unexpected(BIGGER);
    }
    if (auto r = d.finish(m); !r) return std::unexpected(r.error());
    return std::move(*f);
}

// Checks the saved manifest afresh at every call, as update.json may have changed since it was
// written. An update stops being ready once the running version has caught up with it.
std::optional<ReadyInfo> ready_info(const Saved& s) {
    if (!s.ready || !is_newer(s.ready->version)) return std::nullopt;
    auto v = verify_manifest(*s.ready);
    if (!v) return std::nullopt;
    return ReadyInfo{s.ready->version, v->notes_signed ? s.ready->notes : std::string()};
}

void clean_dir(const std::optional<fs::path>& keep) {
    std::error_code ec;
    fs::directory_iterator it(dir(), ec), end;
    // A folder that does not exist yet ends here, with nothing to clean.
    if (ec) return;
    for (; it != end; it.increment(ec)) {
        if (ec) return;
        const auto& path = it->path();
        // Paths are compared as text, so keep has to be built from dir(), as installer_path does.
        if (keep && path == *keep) continue;
        // the native name, so that a name that is not valid text is compared as it is (and never matches)
        const auto name = path.filename().native();
        // Both ends of the name must match, which leaves other files in the folder alone. A file
        // that cannot be removed is passed over.
        if (ascii_prefix(name, "Korvelin_Setup_") && (ascii_suffix(name, ".exe") || ascii_suffix(name, ".part")))
            (void)os::remove_file(path);
    }
}

}  // namespace update
