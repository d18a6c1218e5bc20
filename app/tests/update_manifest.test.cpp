// The update manifest: versions, the reader, and the ordered checks with the signature.
#include <gtest/gtest.h>

#include "app/src/update/update.h"
#include "app/tests/support/update_signing.h"

namespace {

using update::Manifest;
using update_testing::Signer;

// The running version in these tests is 0.4.0, so 0.4.0 parses but is not newer. Parts compare as
// numbers: 0.10.0 beats 0.4.0 although it sorts lower as text. Text that does not parse is never
// reported as newer.
TEST(UpdateVersion, ParseAndCompare) {
    struct Case {
        const char* v;
        bool parses;
        bool newer;
    };
    // The format is strict: exactly three parts, with no sign, blank or line break. Leading zeros
    // are accepted, and 9999 is accepted in a part where 10000 is refused.
    const Case cases[] = {
        {"0.4.1", true, true},    {"0.5.0", true, true},      {"0.10.0", true, true},  {"1.0.0", true, true},
        {"0.4.0", true, false},   {"0.3.99", true, false},    {"0.4", false, false},   {"1.2", false, false},
        {"1.2.3.4", false, false}, {"10000.0.0", false, false}, {"+1.2.3", false, false}, {"1.2.3 ", false, false},
        {"1.2.", false, false},   {"1..2", false, false},     {"", false, false},      {"9999.9999.9999", true, true},
        {"0.4.0\n", false, false}, {"00.04.01", true, true},
    };
    for (auto& c : cases) {
        EXPECT_EQ(update::parse_version(c.v).has_value(), c.parses) << c.v;
        EXPECT_EQ(update::is_newer(c.v), c.newer) << c.v;
    }
    EXPECT_EQ(update::parse_version("01.02.03"), (std::array<std::uint32_t, 3>{1, 2, 3}));
}

// These strings are the exact bytes that get signed, so any change to the order or the separators
// would make existing signatures fail. Parts are joined by single line breaks with none at the
// end, and the notes form adds the notes as one more part.
TEST(UpdateManifest, SignedTextAndChecksum) {
    EXPECT_EQ(update::signed_text("0.5.0", "ab", 65536), "korvelin-update\n0.5.0\nab\n65536");
    EXPECT_EQ(update::signed_notes_text("0.5.0", "ab", 65536, "Faster."), "korvelin-update\n0.5.0\nab\n65536\nFaster.");
    // The standard SHA-256 example for "abc" proves the test helper itself, because other tests
    // take their expected checksums from it.
    EXPECT_EQ(update_testing::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(UpdateManifest, NotesAreCutByCharacters) {
    std::string notes;
    for (int i = 0; i < 1000; ++i) notes += "a\xC3\xA9";  // 2000 characters, 3000 bytes
    auto cut = update::cut_notes(notes);
    // Each pair is one character of one byte and one of two bytes, so 1500 characters are 750
    // pairs, or 2250 bytes. A limit counted in bytes would give a different size and could split a
    // character.
    EXPECT_EQ(cut.size(), 750u * 3);  // 1500 characters
    EXPECT_EQ(update::cut_notes("short"), "short");
    // With a limit of one character the four-byte character stays whole and only the "x" goes.
    EXPECT_EQ(update::cut_notes("\xF0\x9F\x98\x80x", 1), "\xF0\x9F\x98\x80");
}

TEST(UpdateManifest, Reader) {
    // This text leaves out the notes and carries an unknown key with its own "size" inside. That
    // inner size must not count as a repeat of the outer one. The reader looks at shape only: a
    // checksum of "00" gets through here and is left for verify_manifest to refuse.
    const std::string good =
        R"({"version":"0.5.0","url":"https://h/x","sha256":"00","size":70000,"sig":"s","extra":[1,{"size":1}]})";
    auto m = update::parse_manifest(good);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->notes, "");
    EXPECT_EQ(m->size, 70000u);
    EXPECT_TRUE(update::parse_manifest(good + " \r\n\t"));

    // Each entry breaks one rule of the reader. Notes may be left out but may not be null, and a
    // size must be a plain whole number: 70000.0 is refused although its value is whole, and
    // 18446744073709551616 is 2^64, one more than 64 bits can hold.
    const char* bad[] = {
        R"({"url":"https://h/x","sha256":"00","size":70000,"sig":"s"})",                           // no version
        R"({"version":"0.5.0","url":"https://h/x","sha256":"00","size":70000})",                   // no sig
        R"({"version":"0.5.0","version":"0.6.0","url":"u","sha256":"00","size":70000,"sig":"s"})",  // repeated
        R"({"version":"0.5.0","url":"u","sha256":"00","size":70000.0,"sig":"s"})",                  // fraction
        R"({"version":"0.5.0","url":"u","sha256":"00","size":-1,"sig":"s"})",                       // negative
        R"({"version":"0.5.0","url":"u","sha256":"00","size":18446744073709551616,"sig":"s"})",     // over 64 bits
        R"({"version":"0.5.0","url":"u","sha256":"00","size":"70000","sig":"s"})",                  // text
        R"({"version":"0.5.0","notes":null,"url":"u","sha256":"00","size":70000,"sig":"s"})",       // null notes
        R"({"version":5,"url":"u","sha256":"00","size":70000,"sig":"s"})",                          // number
        R"(["0.5.0","","u","00",70000,"s"])",                                                       // not an object
        R"({"version":"0.5.0","url":"u","sha256":"00","size":70000,"sig":"s"} x)",                  // trailing text
    };
    for (auto* t : bad) EXPECT_FALSE(update::parse_manifest(t)) << t;
    // a repeated key that the record does not know is ignored
    EXPECT_TRUE(update::parse_manifest(R"({"v":1,"v":2,"version":"0.5.0","url":"u","sha256":"00","size":0,"sig":"s"})"));
}

const std::string notright = "), so Korvelin will not use it.";
// Builds the full message around the name of the failing field, so field("size") gives "The update
// file is not right (size), so Korvelin will not use it."
std::string field(const std::string& w) { return "The update file is not right (" + w + notright; }

// Each case edits one valid manifest and names the field that must be blamed. Where two fields are
// wrong, the earlier check answers: a bad version hides a bad size. The signature comes last, so a
// case expecting "signature" also shows that the earlier checks passed.
TEST(UpdateManifest, ChecksInOrder) {
    Signer signer;
    auto bytes = update_testing::installer_bytes();
    const Manifest good = signer.manifest("0.5.0", bytes, "Faster start.");
    // A 64-byte signature takes 88 base64 characters, the last two being "==". The assertion below
    // makes sure that padding, and not data, was cut off here.
    auto sig_without_padding = good.sig.substr(0, good.sig.size() - 2);
    ASSERT_EQ(good.sig.substr(good.sig.size() - 2), "==");

    struct Case {
        const char* what;
        // Some edits capture locals of the test by reference, so they may only run while this
        // test's scope is alive.
        std::function<void(Manifest&)> edit;
        std::string error;  // "" = passes
    };
    const std::string host(update::host());
    // The size limits are inclusive, 65536 to 314572800. Both ends pass the size check and then
    // fail on the signature, because the size is part of the signed text. Changed notes pass
    // because this manifest was signed without them. Of the signature texts, 84 characters decode
    // to 63 bytes, one too few. In "trailing bits set", the last character before the padding
    // supplies only two bits, so "B" leaves a stray bit that a strict decoder must refuse.
    const Case cases[] = {
        {"good", [](Manifest&) {}, ""},
        {"notes changed", [](Manifest& m) { m.notes = "Something else."; }, ""},
        {"sig between blanks and line breaks", [](Manifest& m) { m.sig = " \n" + m.sig + "\r\n\t "; }, ""},
        {"bad version and bad size", [](Manifest& m) { m.version = "0.5"; m.size = 1; }, field("version")},
        {"upper-case checksum", [](Manifest& m) { for (auto& c : m.sha256) c = char(std::toupper(c)); }, field("checksum")},
        {"short checksum", [](Manifest& m) { m.sha256.pop_back(); }, field("checksum")},
        {"size 65535", [](Manifest& m) { m.size = 65535; }, field("size")},
        {"size 314572801", [](Manifest& m) { m.size = 314572801; }, field("size")},
        {"size 65536 passes to the signature", [](Manifest& m) { m.size = 65536; }, field("signature")},
        {"size 314572800 passes to the signature", [](Manifest& m) { m.size = 314572800; }, field("signature")},
        {"plain http", [&](Manifest& m) { m.url = "http://" + host + "/x.exe"; }, field("address")},
        {"port", [&](Manifest& m) { m.url = "https://" + host + ":443/x.exe"; }, field("address")},
        {"other host", [](Manifest& m) { m.url = "https://evil.example/x.exe"; }, field("address")},
        {"host in other case",
         [&](Manifest& m) {
             std::string h = host;
             for (auto& c : h) c = char(std::toupper(c));
             m.url = "https://" + h + "/x.exe";
         },
         field("address")},
        {"host as a prefix", [&](Manifest& m) { m.url = "https://" + host + ".evil.example/x.exe"; }, field("address")},
        {"padding missing", [&](Manifest& m) { m.sig = sig_without_padding; }, field("signature")},
        {"63 bytes", [](Manifest& m) { m.sig = std::string(84, 'A'); }, field("signature")},
        {"65 bytes", [](Manifest& m) { m.sig = std::string(88, 'A') + "AA=="; }, field("signature")},
        {"trailing bits set", [](Manifest& m) { m.sig = m.sig.substr(0, 85) + "B=="; }, field("signature")},
        {"url-safe alphabet", [](Manifest& m) { m.sig = std::string(85, '_') + "A=="; }, field("signature")},
        {"blank inside", [](Manifest& m) { m.sig.insert(10, " "); }, field("signature")},
        {"version changed", [](Manifest& m) { m.version = "0.5.1"; }, field("signature")},
        {"checksum changed",
         [](Manifest& m) { m.sha256[0] = m.sha256[0] == '0' ? '1' : '0'; },
         field("signature")},
        {"size changed", [](Manifest& m) { m.size += 1; }, field("signature")},
        {"signed by another key", [&](Manifest& m) { m = Signer(true).manifest("0.5.0", bytes); }, field("signature")},
    };
    for (auto& c : cases) {
        // A fresh copy for each case keeps one edit from leaking into the next.
        Manifest m = good;
        c.edit(m);
        auto r = update::verify_manifest(m);
        if (c.error.empty()) {
            EXPECT_TRUE(r) << c.what << ": " << (r ? "" : r.error());
        } else {
            // The assertion ends the test if the manifest passes, since error() may not be read
            // from a result that holds a value.
            ASSERT_FALSE(r) << c.what;
            EXPECT_EQ(r.error(), c.error) << c.what;
        }
    }
}

// A manifest can be signed with or without its notes. Both forms verify, and notes_signed tells
// the caller which one matched, so that uncovered notes are not shown as genuine.
TEST(UpdateManifest, NotesAreTrustedOnlyWhenSigned) {
    Signer signer;
    auto bytes = update_testing::installer_bytes();

    auto plain = signer.manifest("0.5.0", bytes, "Unsigned words.");
    auto r = update::verify_manifest(plain);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->notes_signed);

    auto noted = signer.manifest("0.5.0", bytes, "Signed words.", true);
    r = update::verify_manifest(noted);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->notes_signed);

    // notes changed under a signature that covers them: neither form verifies
    noted.notes = "Swapped words.";
    // The signature was made over the text with the notes, so it fits neither the new notes nor
    // the form without notes. Falling back to the plain form cannot hide the swap.
    EXPECT_EQ(update::verify_manifest(noted).error(), field("signature"));

    // long notes are signed as shown (cut), so the kept, cut manifest still verifies
    std::string long_notes(2000, 'n');
    auto cut = signer.manifest("0.5.0", bytes, long_notes, true);
    ASSERT_TRUE(update::verify_manifest(cut) && update::verify_manifest(cut)->notes_signed);
    // The notes of 2000 characters exceed the limit of 1500. Cutting them here gives the same text
    // that was signed, so a manifest verifies both as received and after it has been stored with
    // cut notes.
    cut.notes = update::cut_notes(cut.notes);
    ASSERT_TRUE(update::verify_manifest(cut) && update::verify_manifest(cut)->notes_signed);
}

TEST(UpdateManifest, MalleatedSignatureIsRefused) {
    // S + L (the group order) verifies under a lax Ed25519 check; the strict one must refuse it
    Signer signer;
    auto m = signer.manifest("0.5.0", update_testing::installer_bytes());
    std::array<unsigned char, 64> sig{};
    std::size_t len = 0;
    // The decoded bytes are R in the first 32 and S in the last 32. With no end pointer given,
    // libsodium fails unless the whole text is consumed.
    ASSERT_EQ(sodium_base642bin(sig.data(), 64, m.sig.data(), m.sig.size(), nullptr, &len, nullptr,
                                sodium_base64_VARIANT_ORIGINAL), 0);
    static constexpr unsigned char L[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                            0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                            0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
    unsigned carry = 0;
    // Adds L to S as little-endian numbers, lowest byte first, carrying as on paper: 0x20 + 0xed =
    // 0x10d stores 0x0d and carries 1. S is below L and the top byte of L is 0x10, so the sum fits
    // in 32 bytes and no carry is lost.
    for (int i = 0; i < 32; ++i) {
        unsigned v = sig[32 + i] + L[i] + carry;
        sig[32 + i] = static_cast<unsigned char>(v);
        carry = v >> 8;
    }
    std::string b64(sodium_base64_encoded_len(64, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(b64.data(), b64.size(), sig.data(), 64, sodium_base64_VARIANT_ORIGINAL);
    // The encoded length from libsodium counts the closing zero byte: 89 for 64 bytes. Dropping it
    // leaves the 88 characters a manifest holds, so the refusal comes from the signature check and
    // not from malformed base64.
    b64.resize(b64.size() - 1);
    m.sig = b64;
    EXPECT_EQ(update::verify_manifest(m).error(), field("signature"));
}

// A faulty key is reported in its own words, without the sentence about the update file that
// field() builds, because the manifest is not to blame.
TEST(UpdateManifest, BrokenKeyIsNotWrapped) {
    auto bytes = update_testing::installer_bytes();
    Manifest m;
    {
        // The signer's test key applies only while the signer lives. The manifest is kept past
        // this block so that it meets the built-in key next.
        Signer signer;
        m = signer.manifest("0.5.0", bytes);
    }
    // the built-in key is a valid point; the test key pair is not it
    EXPECT_TRUE(update::key());
    EXPECT_EQ(update::verify_manifest(m).error(), field("signature"));

    std::array<unsigned char, 32> identity{};  // the neutral element: a point of small order
    // A public key is stored as its y coordinate, lowest byte first, and the neutral element has y
    // = 1.
    identity[0] = 1;
    update::testing::use_key(identity);
    EXPECT_EQ(update::verify_manifest(m).error(), "The update key is broken.");
    std::array<unsigned char, 32> off_curve{};
    off_curve.fill(0xFF);
    update::testing::use_key(off_curve);
    EXPECT_EQ(update::key().error(), "The update key is broken.");
    // the checks before the key still come first
    m.size = 1;
    EXPECT_EQ(update::verify_manifest(m).error(), field("size"));
    // Ends the override, so the broken key does not stay in place for later tests in the same
    // process.
    update::testing::use_key(std::nullopt);
}

}  // namespace
