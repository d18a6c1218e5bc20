// The companion look save: its argument records, strict Base64, and what save_narvo leaves in a real
// data folder: the pictures in the page's layouts, a refused picture that changes nothing, and failed
// writes part way.
#include "app/src/companion/look.h"

#include <gtest/gtest.h>

#include <map>

#include "app/tests/support/baked_png.h"
#include "app/tests/support/call.h"
#include "lib/config/pictures.h"
#include "platform/os/files.h"
#include "platform/tests/support/testing.h"

namespace {

namespace fs = std::filesystem;
using cmd::json;
using testing_support::base64;
using testing_support::baked_png;
using testing_support::call;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// The reason a reader gives for `value`, or "" when it reads.
template <class Read>
std::string reason(Read read, const json& value) {
    // The value is wrapped as argument "x" because the readers take a cmd::Args and a key, not
    // bare JSON. What they parse is dropped here, since this helper asks just whether they throw.
    // An exception other than ArgError passes through and fails the test.
    json obj = {{"x", value}};
    cmd::Args a("save_narvo", obj);
    try {
        read(a, "x");
        return "";
    } catch (const cmd::ArgError& e) {
        // The error has to name the argument that was asked for. The command puts that key into
        // its answer, as in "invalid args `cfg` for command `save_narvo`" in ThroughTheCommand.
        EXPECT_EQ(e.key, "x");
        return e.reason;
    }
}

// Reads `v` as the command reads its "cfg" argument. It does not catch ArgError, so a record
// refused by mistake ends the test; use reason() where a refusal is expected.
config::Config cfg_of(const json& v) {
    json obj = {{"cfg", v}};
    return companion::read_config(cmd::Args("save_narvo", obj), "cfg");
}

TEST(LookArgs, ConfigRecord) {
    config::Config all;
    all.bg = "ocean";
    all.clk = "pix";
    all.mid = "dvd";
    all.dim = 40;
    all.rgb = "#00ff88";
    all.spd = "fast";
    all.size = "l";
    all.text = true;
    all.photo = true;
    all.ball = false;
    all.h24 = true;
    all.cover = {"\\\\.\\DISPLAY2"};
    // Writing and reading back has to give an equal Config. A field that either side forgets would
    // come back with its default, which shows up here as long as the value set above differs from
    // that default.
    EXPECT_EQ(cfg_of(companion::config_json(all)), all);
    EXPECT_EQ(cfg_of(json::object()), config::Config::defaults());
    // A record may also come as an array, read by position. Three elements fill bg, clk and mid in
    // that order, and the fields after them keep the values of a fresh Config.
    config::Config three;
    three.bg = "rose", three.clk = "wrd", three.mid = "none";
    EXPECT_EQ(cfg_of(json::array({"rose", "wrd", "none"})), three);
    // The reader checks types, not meanings: "plaid" is kept as the background and 0 as dim. Keys
    // match by exact case, since "BG" taken for bg would be refused for holding a number, and
    // unknown keys are passed over with whatever is nested in them.
    config::Config odd;
    odd.bg = "plaid", odd.dim = 0;
    EXPECT_EQ(cfg_of({{"bg", "plaid"}, {"dim", 0}, {"BG", 5}, {"extra", {{"deep", json::array()}}}}), odd);

    struct Case {
        json value;
        std::string reason;
    };
    // The reasons are compared whole, so a change of wording fails. The first twelve elements of
    // the long array have the right types, which leaves its length as the one thing wrong. 40.0 is
    // refused although it is a whole number, and 4294967296 is 2^32, one more than a u32 holds. In
    // the cover case the message itself doubles the backslashes, and the C++ literal doubles them
    // once more.
    const Case cases[] = {
        {"x", "invalid type: string \"x\", expected struct Config"},
        {nullptr, "invalid type: null, expected struct Config"},
        {json::array({"black", "off", "cat", 100, "#ff7a1a", "classic", "m", false, false, true, false, json::array(), 1}),
         "invalid length 13, expected struct Config with 12 elements"},
        {{{"dim", 40.0}}, "invalid type: floating point `40.0`, expected u32"},
        {{{"dim", -1}}, "invalid value: integer `-1`, expected u32"},
        {{{"dim", 4294967296ull}}, "invalid value: integer `4294967296`, expected u32"},
        {{{"dim", "40"}}, "invalid type: string \"40\", expected u32"},
        {{{"bg", nullptr}}, "invalid type: null, expected a string"},
        {{{"text", 1}}, "invalid type: integer `1`, expected a boolean"},
        {{{"cover", "\\\\.\\DISPLAY1"}}, "invalid type: string \"\\\\\\\\.\\\\DISPLAY1\", expected a sequence"},
        {{{"cover", json::array({1})}}, "invalid type: integer `1`, expected a string"},
        {json::array({5}), "invalid type: integer `5`, expected a string"},
    };
    for (auto& c : cases) EXPECT_EQ(reason(companion::read_config, c.value), c.reason) << c.value.dump();
    // 4294967295 is the largest u32, so the reader sets no lower limit of its own on dim.
    EXPECT_EQ(reason(companion::read_config, {{"dim", 4294967295ull}}), "");
}

TEST(LookArgs, ArtRecord) {
    auto art_of = [](const json& v) {
        json obj = {{"art", v}};
        return companion::read_art(cmd::Args("save_narvo", obj), "art");
    };
    // A null and a missing key both leave a picture unset, here cat as null and led as missing.
    // The number under the unknown key "other" does no harm. The icon text comes back still in
    // Base64, because decoding is left to the save.
    auto a = art_of({{"icon", "QQ=="}, {"cat", nullptr}, {"other", 1}});
    EXPECT_FALSE(a.cat);
    EXPECT_FALSE(a.led);
    EXPECT_EQ(a.icon, "QQ==");
    EXPECT_FALSE(a.photo);
    // As an array the pictures go by position: cat, led, icon, photo. A null holds the place of
    // one that is not sent, so the later ones do not move up.
    a = art_of(json::array({nullptr, "TA==", "SQ==", "UA=="}));
    EXPECT_FALSE(a.cat);
    EXPECT_EQ(a.led, "TA==");
    EXPECT_EQ(a.icon, "SQ==");
    EXPECT_EQ(a.photo, "UA==");
    a = art_of(json::array());
    // These are tests for presence, not for content: an optional that holds an empty text would
    // count as set here.
    EXPECT_FALSE(a.cat || a.led || a.icon || a.photo);

    // Each null would be fine by itself, so it is the fifth element that gets the record refused.
    EXPECT_EQ(reason(companion::read_art, json::array({nullptr, nullptr, nullptr, nullptr, nullptr})),
              "invalid length 5, expected struct Art with 4 elements");
    EXPECT_EQ(reason(companion::read_art, {{"cat", 5}}), "invalid type: integer `5`, expected a string");
    EXPECT_EQ(reason(companion::read_art, true), "invalid type: boolean `true`, expected struct Art");
}

TEST(LookArgs, StrictBase64) {
    // nullopt stands for a refused text. An empty text decodes to an empty string instead, and
    // save_look turns that down later because it is no picture. QR== shows the leftover-bits rule:
    // Q is 16 (010000) and R is 17 (010001), one byte uses the six bits of Q and the top two of R,
    // and the last four bits, 0001, should be zero. The text with a NUL inside is built with its
    // length, or the constructor would stop at the NUL.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"QQ==", "A"},
        {"QUI=", "AB"},
        {"QUJD", "ABC"},
        {"+/+/", "\xFB\xFF\xBF"},
        {"", ""},
        {"QQ", std::nullopt},                              // no padding
        {"QQ=", std::nullopt},
        {"QQ==QQ==", std::nullopt},                        // padding inside
        {"QR==", std::nullopt},                            // bits left over in the last character
        {"QUI==", std::nullopt},
        {"QUJD\n", std::nullopt},                          // a line break
        {"QU JD", std::nullopt},                           // a blank
        {"-_-_", std::nullopt},                            // the URL-safe alphabet
        {"data:image/png;base64,QUJD", std::nullopt},      // the data-URL prefix
        {std::string("QU\0D", 4), std::nullopt},
    };
    for (auto& [in, out] : cases) EXPECT_EQ(companion::base64_decode(in), out) << in;
}

// The pictures in the layouts the page bakes: cat 14 frames of 137 x 91, led 14 frames of 548 x 364,
// icon 240 + 2 x 92 pixels high, photo about the size of icon (one row less, so that its file differs).
struct Baked {
    // The heights follow from the frames: 14 x 91 = 1274 for cat, 14 x 364 = 5096 for led, and 240
    // + 2 x 92 = 424 for icon. Change a size and the usable_strip and usable_icon checks below may
    // refuse the picture.
    std::string cat = baked_png(137, 1274), led = baked_png(548, 5096), icon = baked_png(424, 424),
                photo = baked_png(424, 424 - 1);
};
// The set is made once, at the first call, and shared by the tests after that. It is handed out
// const so that one test cannot change the bytes another compares with.
const Baked& baked() {
    static const Baked b;
    return b;
}

// The order of the members matters: `data` is built from `tmp`, and `env` from `data`. They are
// destroyed in reverse, so the variable is dealt with before the folder it points into goes away.
class LookSave : public ::testing::Test {
protected:
    TempDir tmp;
    // Nothing here creates this folder. A save into a fresh fixture therefore has to make it.
    fs::path data = tmp / "data";
    ScopedEnv env{"KORVELIN_DATA", data.string()};

    // Takes the data folder as a map from file name to content. Comparing two such maps shows a
    // changed file, a missing one and a leftover temporary one alike. It looks one level deep and
    // gives a folder the text "<folder>".
    std::map<std::string, std::string> files() {
        std::map<std::string, std::string> out;
        // directory_iterator throws on a folder that does not exist, so a missing one counts as
        // empty.
        if (!fs::exists(data)) return out;
        for (auto& e : fs::directory_iterator(data))
            out[e.path().filename().string()] = e.is_regular_file() ? *os::read_file(e.path()) : "<folder>";
        return out;
    }
    // A whole previous set of files.
    std::map<std::string, std::string> seed() {
        // Each file gets its own text, such as "old cat.png", so that a picture written under the
        // wrong name would show.
        for (auto name : {"cat.png", "led.png", "icon.png", "photo.png"}) testing_support::write(data / name, std::string("old ") + name);
        config::Config old;
        old.bg = "dusk";
        EXPECT_TRUE(config::save(old, data));
        return files();
    }
    // The initializer goes by position, so it has to keep the order of Art: cat, led, icon, photo.
    companion::Art all() {
        auto& b = baked();
        return {base64(b.cat), base64(b.led), base64(b.icon), base64(b.photo)};
    }
};

TEST_F(LookSave, PicturesAreStoredAsSentAndTheCompanionCanUseThem) {
    config::Config cfg;
    cfg.mid = "dvd";
    cfg.cover = {"\\\\.\\DISPLAY2"};
    ASSERT_TRUE(companion::save_look(cfg, all()));
    auto f = files();
    // Four pictures and narvo.json make five; a temporary file left behind would be a sixth.
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f["cat.png"], baked().cat);
    EXPECT_EQ(f["led.png"], baked().led);
    EXPECT_EQ(f["icon.png"], baked().icon);
    EXPECT_EQ(f["photo.png"], baked().photo);
    EXPECT_EQ(f["narvo.json"], config::to_text(cfg));
    // load() gets no folder here, so it has to find the saved file through KORVELIN_DATA, as the
    // save did.
    EXPECT_EQ(config::load(), cfg);
    // the companion's own rules for taking a picture instead of its built-in one
    EXPECT_TRUE(scene::usable_strip(*scene::png(f["cat.png"])));
    EXPECT_TRUE(scene::usable_strip(*scene::png(f["led.png"])));
    EXPECT_TRUE(scene::usable_icon(*scene::png(f["icon.png"])));
}

TEST_F(LookSave, OnlyThePicturesSentAreReplaced) {
    auto before = seed();
    config::Config cfg;
    cfg.dim = 15;
    ASSERT_TRUE(companion::save_look(cfg, {std::nullopt, std::nullopt, base64(baked().icon), std::nullopt}));
    auto after = files();
    EXPECT_EQ(after["icon.png"], baked().icon);
    EXPECT_EQ(after["narvo.json"], config::to_text(cfg));
    // The two files that were meant to change are put back in the map. One comparison then covers
    // the other three and also any file that should not be there.
    after["icon.png"] = before["icon.png"];
    after["narvo.json"] = before["narvo.json"];
    EXPECT_EQ(after, before);

    // A save without pictures still writes narvo.json. The icon of the save before stays, so a
    // picture that is not sent means "keep it", not "delete it".
    ASSERT_TRUE(companion::save_look(config::Config{}, {}));
    EXPECT_EQ(files()["narvo.json"], config::to_text(config::Config{}));
    EXPECT_EQ(files()["icon.png"], baked().icon);
}

TEST_F(LookSave, ARefusedPictureChangesNothing) {
    auto& b = baked();
    // The second piece starts with a NUL byte, so it is built with its length of 7; as a plain
    // literal it would end at once.
    std::string jpeg = "\xFF\xD8\xFF\xE0" + std::string("\x00\x10JFIF\x00", 7) + std::string(64, '\x11');
    // Half of a real PNG still starts with the right signature, so a look at the first bytes would
    // not be enough to refuse it.
    auto cut_png = b.led.substr(0, b.led.size() / 2);
    std::string exact(companion::PICTURE_MAX_TEXT, 'A');  // long enough, decodes, but is no PNG
    struct Case {
        const char* what;
        companion::Art art;
        std::string_view error;
    };
    // In several cases a good cat comes before the bad picture. As cat is the first to be written,
    // it would be on disk by then if the save did not check the whole set before its first write.
    const Case cases[] = {
        {"led broken", {base64(b.cat), base64(cut_png), base64(b.icon), std::nullopt}, companion::PICTURE_UNREADABLE},
        {"photo a JPEG", {base64(b.cat), base64(b.led), base64(b.icon), base64(jpeg)}, companion::PICTURE_UNREADABLE},
        {"icon without padding", {std::nullopt, std::nullopt, base64(b.icon).substr(0, base64(b.icon).find('=')), std::nullopt},
         companion::PICTURE_UNREADABLE},
        {"cat with a line break", {base64(b.cat).insert(76, "\n"), std::nullopt, std::nullopt, std::nullopt}, companion::PICTURE_UNREADABLE},
        {"cat with the data-URL prefix", {"data:image/png;base64," + base64(b.cat), std::nullopt, std::nullopt, std::nullopt},
         companion::PICTURE_UNREADABLE},
        {"empty", {std::string(), std::nullopt, std::nullopt, std::nullopt}, companion::PICTURE_UNREADABLE},
        {"exactly the limit", {base64(b.cat), exact, std::nullopt, std::nullopt}, companion::PICTURE_UNREADABLE},
        // one byte over is refused before decoding: these bytes are no Base64 at all
        {"one byte over", {base64(b.cat), std::string(companion::PICTURE_MAX_TEXT + 1, '!'), std::nullopt, std::nullopt},
         companion::PICTURE_TOO_BIG},
    };
    // One snapshot serves all cases, since a refused save leaves nothing to clean up. The new
    // background "ember" differs from the seeded "dusk", so a narvo.json written too early would
    // show.
    auto before = seed();
    config::Config cfg;
    cfg.bg = "ember";
    for (auto& c : cases) {
        auto r = companion::save_look(cfg, c.art);
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error(), c.error) << c.what;
        EXPECT_EQ(files(), before) << c.what;  // no picture, no narvo.json, no temporary file
    }
}

TEST_F(LookSave, AFailedWriteStopsInOrder) {
    auto before = seed();
    // led.png cannot be replaced: cat.png, which comes first, is new; nothing after it changes
    fs::remove(data / "led.png");
    // A folder with something in it stands where the file should go, and a file cannot replace it.
    // This makes the write fail without depending on access rights.
    fs::create_directories(data / "led.png" / "inner");
    before["led.png"] = "<folder>";
    config::Config cfg;
    cfg.bg = "aurora";
    auto r = companion::save_look(cfg, all());
    ASSERT_FALSE(r);
    // The wording and number of a system error differ between systems, so the test looks just for
    // the part they share.
    EXPECT_NE(r.error().find(" (os error "), std::string::npos) << r.error();
    auto after = files();
    // Only cat.png may be new. Once it is put back, the comparison shows that icon.png, photo.png
    // and narvo.json are still the old ones.
    EXPECT_EQ(after["cat.png"], baked().cat);
    after["cat.png"] = before["cat.png"];
    EXPECT_EQ(after, before);

    // narvo.json cannot be replaced: every picture is new, the answer is the system's text
    fs::remove_all(data / "led.png");
    fs::remove(data / "narvo.json");
    // Taken with the first half, this shows that narvo.json is written last: there a failed
    // picture left it alone, and here it fails after photo.png is already new. The pictures are
    // not rolled back.
    fs::create_directories(data / "narvo.json" / "inner");
    r = companion::save_look(cfg, all());
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find(" (os error "), std::string::npos) << r.error();
    EXPECT_EQ(files()["photo.png"], baked().photo);
    EXPECT_EQ(files()["narvo.json"], "<folder>");
}

TEST_F(LookSave, ADataFolderThatCannotBeMadeWritesNothing) {
    testing_support::write(tmp / "blocked", "a file");
    // "blocked" is a file, so no folder can be made below it. This variable covers the fixture's
    // own one for the length of this test.
    ScopedEnv e("KORVELIN_DATA", (tmp / "blocked" / "data").string());
    auto r = companion::save_look(config::Config{}, all());
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find(" (os error "), std::string::npos) << r.error();
    EXPECT_EQ(*os::read_file(tmp / "blocked"), "a file");
}

TEST_F(LookSave, ThroughTheCommand) {
    auto& b = baked();
    json cfg = companion::config_json(config::Config{});
    cfg["bg"] = "korvelin";
    auto r = call("save_narvo", {{"cfg", cfg}, {"art", {{"cat", base64(b.cat)}}}});
    ASSERT_TRUE(r) << r.error();
    // A successful save answers with JSON null.
    EXPECT_EQ(*r, nullptr);
    EXPECT_EQ(files()["cat.png"], b.cat);
    EXPECT_EQ(config::load().bg, "korvelin");

    // The picture text is refused after the arguments have been read, so the answer is the plain
    // sentence for the user. The two calls below fail while they are read and get the "invalid
    // args" form with the key.
    r = call("save_narvo", {{"cfg", cfg}, {"art", {{"led", "QQ"}}}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "That picture could not be read.");
    r = call("save_narvo", {{"cfg", {{"dim", "bright"}}}, {"art", json::object()}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "invalid args `cfg` for command `save_narvo`: invalid type: string \"bright\", expected u32");
    r = call("save_narvo", {{"cfg", cfg}, {"art", "cat"}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "invalid args `art` for command `save_narvo`: invalid type: string \"cat\", expected struct Art");
}

}  // namespace
