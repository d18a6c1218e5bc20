// Reading NVIDIA Profile Inspector exports: realistic files (several profiles, names and ids, decimal
// and hexadecimal values, text settings, CRLF, a byte-order mark) compared with the boost levels, and
// damaged or hostile ones refused with a sentence or read within bounds, never a crash.
#include <gtest/gtest.h>

#include <random>

#include "app/src/gpu/nip.h"
#include "platform/tests/support/testing.h"

namespace {

using testing_support::fixture;

std::string nip(const std::string& name) { return fixture("app/tests/data/nip/" + name); }

// Finds the first row with this id. A missing one is recorded as a failure and answered with an
// empty static row, so the calling test can go on. The result otherwise points into c, so c has to
// outlive it.
const gpu::CompareRow& row(const gpu::Compare& c, std::string_view id) {
    for (auto& r : c.rows)
        if (r.id == id) return r;
    static gpu::CompareRow none;
    ADD_FAILURE() << "no row " << id;
    return none;
}

using Flags = std::array<bool, 3>;

TEST(GpuNip, AFullExportComparesItsBaseProfile) {
    auto c = gpu::import_nip(nip("export-three-profiles.nip"));
    ASSERT_TRUE(c) << c.error();
    EXPECT_TRUE(c->ok);
    // the base profile is the second of three
    EXPECT_EQ(c->note, "The file has 3 profiles. This compares \"Base Profile\".");
    EXPECT_EQ(c->source, "Base Profile");
    // What a row should say: its id, the text for the file's value, and one flag per boost level,
    // true where that level wants something else.
    struct Want {
        const char* id;
        const char* now;
        Flags differs;
    };
    // A setting the file lacks still has its row, and such a row can differ from a level:
    // 0x10835000 is missing and differs from the third only. Ultra for 0x0005F543 suits the first
    // and third levels and differs from the second.
    const Want want[] = {
        {"0x1057EB71", "Prefer maximum performance", {false, false, false}},
        {"0x20C1221E", "On", {false, false, false}},
        {"0x007BA09E", "1", {false, false, false}},
        {"0x0005F543", "Ultra", {false, true, false}},
        {"0x00CE2691", "High performance", {false, false, false}},
        {"0x002ECAF2", "Not in the file", {false, true, true}},
        {"0x00E73211", "Not in the file", {false, true, true}},
        {"0x0019BB68", "Not in the file", {false, true, true}},
        {"0x1075D972", "Off", {false, false, false}},
        {"0x10835000", "Not in the file", {false, false, true}},
        {"0x00A879CF", "Off", {false, false, false}},
        {"0x50166C5E", "Off", {false, false, false}},
        {"0x00AC8497", "Unlimited", {true, true, false}},
    };
    ASSERT_EQ(c->rows.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(c->rows[i].id, want[i].id);
        EXPECT_EQ(c->rows[i].now, want[i].now) << want[i].id;
        EXPECT_EQ(c->rows[i].differs, want[i].differs) << want[i].id;
    }
    // the file's other settings, in file order: known names win, the file's names next, then a placeholder
    EXPECT_EQ(c->others, (std::vector<gpu::OtherSetting>{
                             {"0x10835002", "Max frame rate", "141 FPS"},
                             {"0x101E61A9", "Anisotropic filtering setting", "0x00000010"},
                             {"0x106D5CFF", "Application Profile Notes", "Tuned for low latency & steady frames"},
                             {"0x00D55F7D", "Unnamed setting", "0x00000000"},
                         }));
}

TEST(GpuNip, HandWrittenIdsAndValuesAreReadStrictly) {
    auto c = gpu::import_nip(nip("export-one-profile.nip"));
    ASSERT_TRUE(c) << c.error();
    EXPECT_EQ(c->note, "");  // one profile: nothing to say which
    EXPECT_EQ(c->source, "Apex Legends & friends");
    EXPECT_EQ(row(*c, "0x1057EB71").now, "Prefer maximum performance");  // lower-case hex id and a hex value
    EXPECT_EQ(row(*c, "0x0005F543").now, "Ultra");                       // an upper-case prefix, blanks around
    EXPECT_EQ(row(*c, "0x10835000").now, "On");                          // a decimal id with "+"
    EXPECT_EQ(row(*c, "0x00A879CF").now, "On");
    // The full export has Off here and differs from no level, while On differs from the third
    // alone, so the first two levels accept either value.
    EXPECT_EQ(row(*c, "0x00A879CF").differs, (Flags{false, false, true}));
    EXPECT_EQ(row(*c, "0x00AC8497").now, "Unlimited");  // -1 is the driver's 0xFFFFFFFF
    // numbers beyond 32 bits are not read (never wrapped to a small value), a text setting is not a number
    EXPECT_EQ(row(*c, "0x0019BB68").now, "Not in the file");
    EXPECT_EQ(row(*c, "0x20C1221E").now, "Not in the file");
    EXPECT_EQ(row(*c, "0x1075D972").now, "Not in the file");
    // the ids "-1" and 0x100000000 are skipped; a long text value is cut at 60 characters
    ASSERT_EQ(c->others.size(), 1u);
    EXPECT_EQ(c->others[0].value, std::string(60, 'x'));
}

// Both readers agree except on negative numbers: parse_id refuses -1, while parse_number takes it
// as the 32-bit pattern 0xFFFFFFFF. The values read thus run from -2147483648, which becomes
// 0x80000000, up to 4294967295, and one step beyond either end is refused.
TEST(GpuNip, NumbersAsTheFileWritesThem) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> id, value;
    };
    // The sign is looked for after the prefix: 0x+5 is read as 5, but +0x5 is refused. Only one
    // sign may stand there, so --1 and -+1 are refused, and a prefix or sign without digits is no
    // number.
    const Case cases[] = {
        {"274197361", 274197361u, 274197361u},
        {"+5", 5u, 5u},
        {"0x1057eb71", 0x1057EB71u, 0x1057EB71u},
        {"0X1057EB71", 0x1057EB71u, 0x1057EB71u},
        {"0x+5", 5u, 5u},
        {"4294967295", 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"0xFFFFFFFF", 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"-1", std::nullopt, 0xFFFFFFFFu},
        {"-2147483648", std::nullopt, 0x80000000u},
        {"-2147483649", std::nullopt, std::nullopt},
        {"4294967296", std::nullopt, std::nullopt},  // not wrapped to 0
        {"8589934593", std::nullopt, std::nullopt},  // not wrapped to 1
        {"0x100000000", std::nullopt, std::nullopt},
        {"99999999999999999999999", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"0x", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"--1", std::nullopt, std::nullopt},
        {"-+1", std::nullopt, std::nullopt},
        {"+0x5", std::nullopt, std::nullopt},
        {"1e9", std::nullopt, std::nullopt},
        {"1.0", std::nullopt, std::nullopt},
        {"0x1G", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
    };
    for (auto& c : cases) {
        EXPECT_EQ(gpu::parse_id(c.text), c.id) << c.text;
        EXPECT_EQ(gpu::parse_number(c.text), c.value) << c.text;
    }
    EXPECT_EQ(gpu::parse_number("  0x10 \r\n"), 16u);  // a value is trimmed first
}

// The order of replacement matters: &amp;lt; has to come out as &lt;, and if the ampersand were
// decoded first, a later step would turn that into a bare less-than sign. Blanks at both ends are
// trimmed, and a missing text stays missing instead of becoming an empty one.
TEST(GpuNip, EntitiesAreDecodedOnceAmpersandLast) {
    EXPECT_EQ(gpu::xml_unescape(std::string_view("  &lt;b&gt; &quot;x&quot; &apos;y&apos; &amp;amp; ")),
              "<b> \"x\" 'y' &amp;");
    EXPECT_EQ(gpu::xml_unescape(std::string_view("&amp;lt;")), "&lt;");
    EXPECT_EQ(gpu::xml_unescape(std::nullopt), std::nullopt);
}

// A minimal export around one Base Profile with the given settings.
std::string export_of(const std::string& settings, const std::string& name = "Base Profile") {
    // Name and settings are pasted in without escaping, so a test can pass broken markup through
    // either. The header names utf-16 although the string holds plain single bytes, so tests that
    // expect this text to be read also show that the reader does not depend on that declaration.
    return "<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n<ArrayOfProfile>\r\n  <Profile>\r\n    <ProfileName>" + name +
           "</ProfileName>\r\n    <Settings>\r\n" + settings + "    </Settings>\r\n  </Profile>\r\n</ArrayOfProfile>";
}

std::string setting(const std::string& id, const std::string& value, const std::string& type = "Dword") {
    return "      <ProfileSetting>\r\n        <SettingID>" + id + "</SettingID>\r\n        <SettingValue>" + value +
           "</SettingValue>\r\n        <ValueType>" + type + "</ValueType>\r\n      </ProfileSetting>\r\n";
}

TEST(GpuNip, DamagedAndHostileFilesGetASentence) {
    const std::string too_big = "That file is too big. A profile export is usually well under 1 MB.";
    const std::string not_export = "That file does not look like an NVIDIA Profile Inspector export (.nip).";
    auto good = export_of(setting("274197361", "1"));
    std::string padded = good;
    // Fills the file up to exactly nip_max_bytes with blanks before the root element, where they
    // change no setting. This length is still read, so the limit is inclusive. The subtraction is
    // unsigned, so the small export must stay shorter than the limit.
    padded.insert(padded.find("<ArrayOfProfile>"), std::string(gpu::nip_max_bytes - good.size(), ' '));
    struct Case {
        const char* what;
        std::string text;
        std::string error;  // empty: read
    };
    // The three cases with a declaration put it in front of an export that is otherwise readable,
    // so the refusal comes from the declaration. The binary case gives its length, 16, because a
    // string built from the literal alone would end at the first zero byte, after 8 characters.
    const Case cases[] = {
        {"exactly 2 MiB", padded, ""},
        {"one byte more", padded + " ", too_big},
        {"empty", "", not_export},
        {"not XML", "{\"profiles\": [\"Base Profile\"]}", not_export},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), not_export},
        {"a profile tag with an attribute", "<ArrayOfProfile><Profile id=\"1\"><ProfileName>Base Profile</ProfileName></Profile>", not_export},
        {"no closing tag", "<ArrayOfProfile><Profile><ProfileName>Base Profile</ProfileName>", not_export},
        {"a document type with entities",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE ArrayOfProfile [<!ENTITY x SYSTEM \"file:///c:/windows/win.ini\">]>\n" + good,
         not_export},
        {"an entity declared without a document type", "<!ENTITY lol \"lol\">" + good, not_export},
        {"a lower-case document type", "<!doctype html>" + good, not_export},
        {"an unknown entity is left as written", export_of(setting("274197361", "&x;")), ""},
    };
    for (auto& c : cases) {
        auto r = gpu::import_nip(c.text);
        // An import that succeeds where a refusal was expected becomes the word "read", so the
        // comparison fails with a clear message instead of asking a successful result for its
        // error.
        if (c.error.empty())
            EXPECT_TRUE(r) << c.what << ": " << r.error();
        else
            EXPECT_EQ(r ? std::string("read") : r.error(), c.error) << c.what;
    }
}

TEST(GpuNip, HugeFilesAreReadWithinBounds) {
    // 5000 unknown settings: at most 4001 are looked at and 300 listed
    std::string many;
    for (int i = 0; i < 5000; ++i) many += setting(std::to_string(0x00D00000 + i), std::to_string(i));
    auto r = gpu::import_nip(export_of(many));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->others.size(), gpu::nip_max_others);
    EXPECT_EQ(r->others.back().name, "Unnamed setting");
    // parse_nip is asked directly because the import shows only the settings it lists. This pins
    // the earlier limit, on what is collected from a profile, apart from the later one on what is
    // listed.
    EXPECT_EQ(gpu::parse_nip(export_of(many))[0].settings.size(), gpu::nip_max_elements);

    // 5000 profiles: 4001 are counted
    std::string profiles = "<ArrayOfProfile>";
    for (int i = 0; i < 5000; ++i) profiles += "<Profile><ProfileName>P" + std::to_string(i) + "</ProfileName></Profile>";
    r = gpu::import_nip(profiles + "</ArrayOfProfile>");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->note, "The file has 4001 profiles. This compares \"P0\".");
}

TEST(GpuNip, WhichProfileIsCompared) {
    // Two names match when case is ignored. Only the second profile holds a setting, so On for
    // 0x0005F543 shows that the first match was taken and not the later one with the exact
    // spelling.
    auto three = "<ArrayOfProfile><Profile><ProfileName>Apex</ProfileName></Profile>"
                 "<Profile><ProfileName>base profile</ProfileName>" + setting("0x0005F543", "1") + "</Profile>"
                 "<Profile><ProfileName>Base Profile</ProfileName></Profile></ArrayOfProfile>";
    auto r = gpu::import_nip(three);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->note, "The file has 3 profiles. This compares \"base profile\".");
    EXPECT_EQ(row(*r, "0x0005F543").now, "On");

    // the first profile when none is the base profile; one without a name
    r = gpu::import_nip("<Profile><Settings/></Profile><Profile><ProfileName>Other</ProfileName></Profile>");
    ASSERT_TRUE(r);
    // A profile without a name gets a substitute as its source, while the note quotes the empty
    // name as it is.
    EXPECT_EQ(r->source, "Imported profile");
    EXPECT_EQ(r->note, "The file has 2 profiles. This compares \"\".");
    // "Base Profile" must be the whole name
    r = gpu::import_nip(export_of("", "Base Profile 2"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->source, "Base Profile 2");
}

TEST(GpuNip, MangledExportsNeverCrashTheReader) {
    // bytes of a real export flipped, cut and repeated at random places (a fixed seed, so a failure repeats)
    const auto base = nip("export-three-profiles.nip");
    std::mt19937 rng(20240611);
    const std::string junk[] = {"<", ">", "</", "<Profile>", "</Profile>", "<SettingID>", "</SettingID>", "&", "&amp;",
                                "0x", "-", "\xff", "\xc3", "\0"};
    for (int round = 0; round < 400; ++round) {
        std::string t = base;
        for (int k = 0; k < 8; ++k) {
            // The position may be the very end, which insert and erase both accept; anything
            // beyond would throw. Eight edits remove at most 8 times 63, or 504 bytes, so a longer
            // fixture cannot become empty and leave t.size() as a zero divisor below.
            std::size_t at = rng() % (t.size() + 1);
            switch (rng() % 3) {
                case 0: t.insert(at, junk[rng() % std::size(junk)]); break;
                case 1: t.erase(at, rng() % 64); break;
                default: t.insert(at, t.substr(rng() % t.size(), rng() % 200)); break;
            }
        }
        auto r = gpu::import_nip(t);
        // Either outcome is accepted, but a file that is read must still give the full 13 rows of
        // the first test, however many settings the damage removed.
        if (r) {
            EXPECT_EQ(r->rows.size(), 13u);
            EXPECT_LE(r->others.size(), gpu::nip_max_others);
        }
    }
}

}  // namespace
