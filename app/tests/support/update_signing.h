// A signing key pair of the test's own, standing in for the maker's: while a Signer lives, its public
// half is the update key, and it signs manifests for installer bytes the test chooses.
#pragma once
#include <sodium.h>

#include <array>
#include <string>
#include <string_view>

#include "app/src/update/check.h"
#include "app/src/update/test_key.h"
#include "app/src/update/update.h"
#include "platform/os/hex.h"

namespace update {
// Replies print as their JSON in test failures.
inline void PrintTo(const Reply& r, std::ostream* os) { *os << to_json(r).dump(); }
}  // namespace update

namespace update_testing {

inline std::string sha256_hex(std::string_view bytes) {
    std::array<unsigned char, 32> d{};
    crypto_hash_sha256(d.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return os::hex(d);
}

// Installer-like bytes of a given length (the manifest accepts 64 KiB and more).
inline std::string installer_bytes(std::size_t n = 70000, char seed = 'k') {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = char((i * 131 + std::size_t(seed)) & 0xFF);
    return s;
}

class Signer {
public:
    // `stranger`: a key pair that is not the update key (for signatures that must fail)
    explicit Signer(bool stranger = false) : stranger_(stranger) {
        if (sodium_init() < 0) throw std::runtime_error("libsodium");
        crypto_sign_keypair(pk_.data(), sk_.data());
        if (!stranger_) update::testing::use_key(pk_);
    }
    ~Signer() {
        if (!stranger_) update::testing::use_key(std::nullopt);
    }
    Signer(const Signer&) = delete;
    Signer& operator=(const Signer&) = delete;

    std::string sign(std::string_view text) const {
        std::array<unsigned char, 64> sig{};
        crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                             sk_.data());
        std::string b64(sodium_base64_encoded_len(64, sodium_base64_VARIANT_ORIGINAL), '\0');
        sodium_bin2base64(b64.data(), b64.size(), sig.data(), sig.size(), sodium_base64_VARIANT_ORIGINAL);
        b64.resize(b64.size() - 1);  // the terminating NUL
        return b64;
    }

    // A manifest for `bytes` on the update host; the signature covers the notes when `sign_notes`.
    update::Manifest manifest(std::string version, std::string_view bytes, std::string notes = "",
                              bool sign_notes = false) const {
        update::Manifest m;
        m.version = std::move(version);
        m.notes = std::move(notes);
        m.url = "https://" + std::string(update::host()) + "/files/Korvelin_Setup_" + m.version + ".exe";
        m.sha256 = sha256_hex(bytes);
        m.size = bytes.size();
        resign(m, sign_notes);
        return m;
    }

    void resign(update::Manifest& m, bool sign_notes = false) const {
        m.sig = sign(sign_notes ? update::signed_notes_text(m.version, m.sha256, m.size, m.notes)
                                : update::signed_text(m.version, m.sha256, m.size));
    }

private:
    std::array<unsigned char, 32> pk_{};
    std::array<unsigned char, 64> sk_{};
    bool stranger_ = false;
};

}  // namespace update_testing
