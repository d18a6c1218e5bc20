// The settings-format table and the six format readers: what each rewrites, what it leaves byte for
// byte, and the Unreal format's additions.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/src/games/catalogue.h"
#include "app/src/games/fmt.h"
#include "platform/tests/support/testing.h"

namespace {

namespace fmt = games::fmt;

// Joins the lines with nl after each one; final_break decides whether the last line gets one too.
// For example, "a" and "b" with "\r\n" and false give "a\r\nb", a file whose last line is not
// ended.
std::string lines(std::initializer_list<const char*> ls, const char* nl = "\n", bool final_break = true) {
    std::string s;
    std::size_t n = 0;
    for (auto* l : ls) {
        s += l;
        if (++n < ls.size() || final_break) s += nl;
    }
    return s;
}

TEST(GameFmt, TableRows) {
    auto all = fmt::all();
    // Fatal on purpose: the loop below indexes order, which has 16 names, by the table's position,
    // so a longer table would read past its end.
    ASSERT_EQ(all.size(), 16u);
    const char* order[] = {"valorant", "cs2",      "fortnite", "apex",   "overwatch", "r6",
                           "rivals",   "rocketleague", "deadlock", "dota2", "pubg",   "thefinals",
                           "arcraiders", "bf6",    "tarkov",   "warthunder"};
    std::set<std::string_view> ids;
    for (std::size_t i = 0; i < all.size(); ++i) {
        auto& row = all[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(row.id, order[i]);
        EXPECT_TRUE(ids.insert(row.id).second);
        EXPECT_NE(games::find(row.id), nullptr) << "every row is a catalogue game";
        // Compares addresses, so find must return a pointer to the row in the table that all()
        // exposes, not to a copy.
        EXPECT_EQ(fmt::find(row.id), &row);
        EXPECT_EQ(row.levels[0].name, "Competitive");
        EXPECT_EQ(row.levels[1].name, "Most FPS");
        // One check covers several fields: a single empty text makes it fail.
        EXPECT_FALSE(row.what.empty() || row.keep.empty() || row.levels[0].what.empty());
        // the built-in table never names a protected option
        for (auto& lv : row.levels)
            for (auto& p : lv.pairs) EXPECT_FALSE(fmt::is_protected(p.key)) << p.key;
    }
    // Ids are matched with their letter case, so "CS2" finds nothing; "lol" has no row at all.
    EXPECT_EQ(fmt::find("CS2"), nullptr);
    EXPECT_EQ(fmt::find("lol"), nullptr);
    EXPECT_EQ(fmt::find("valorant")->section, "[/Script/ShooterGame.ShooterGameUserSettings]");
    // An empty section means the row has no user section to write to. The UnrealIni case for
    // thefinals shows the effect: nothing but sg keys is changed or added.
    EXPECT_EQ(fmt::find("thefinals")->section, "");
    EXPECT_EQ(fmt::find("r6")->prefixes.size(), 3u);
    EXPECT_EQ(fmt::find("overwatch")->note,
              "If Overwatch's graphics preset is not Custom, the game may put the preset back. Pick Custom once in the "
              "game first. Only options already in the file are changed.");
    // The quotes are part of the value. The JSON reader can therefore write it as it stands, and a
    // row can put a string where the file had a number.
    EXPECT_EQ(fmt::find("tarkov")->levels[0].pairs[2].value, "\"Off\"");
}

// The list for level 2 starts from level 1's pairs. A key that is already there gets its new value
// in the same position, and a new key goes to the end. For r6 that makes 9 + 4 - 1 = 12 pairs,
// with Shadow still at index 2 and TexturePresetName last.
TEST(GameFmt, EffectiveListMergesLevelTwoAndDropsProtectedKeys) {
    auto r6 = fmt::effective(*fmt::find("r6"), 2);
    ASSERT_EQ(r6.size(), 12u);  // 9 + 4, Shadow replaced in place
    EXPECT_EQ(r6[2].key, "Shadow");
    EXPECT_EQ(r6[2].value, "0");
    EXPECT_EQ(r6.back().key, "TexturePresetName");
    EXPECT_EQ(fmt::effective(*fmt::find("r6"), 1)[2].value, "1");
    // Levels outside 1 and 2 still give a list: 0 has the same nine pairs as level 1, and 7 below
    // yields the "ultralow" value that belongs to level 2.
    EXPECT_EQ(fmt::effective(*fmt::find("r6"), 0).size(), 9u);
    auto wt = fmt::effective(*fmt::find("warthunder"), 7);
    EXPECT_EQ(wt[2].value, "\"ultralow\"");
    EXPECT_EQ(wt.size(), 11u);

    // Names that must count as protected, whether the telling word stands alone or inside a longer
    // key. "sensitivity" and "BINDINGS" show that letter case does not matter.
    for (auto* key : {"MouseSensitivity", "bInvertMouse", "ResolutionSizeX", "FieldOfView_FOV", "KeyBinds",
                      "AccountId", "AuthToken", "CrosshairColor", "AimAssist", "InputMode", "StoredPassword",
                      "sensitivity", "BINDINGS"})
        EXPECT_TRUE(fmt::is_protected(key)) << key;
    // Graphics keys in four of the formats' spellings, with their dots, slash and type suffix.
    // None of them may be taken for a protected name.
    for (auto* key : {"sg.ShadowQuality", "setting.mat_vsync", "graphics/shadowQuality:t", "GstRender.VSyncMode"})
        EXPECT_FALSE(fmt::is_protected(key)) << key;
}

// One row of a rewrite table. Where in and out are equal, the row demands that the text stays as
// it is, byte for byte.
struct Case {
    const char* what;
    const char* id;
    int level;
    std::string in, out;
};

// Patches through the game's id, so each case tests the table row and its format reader together.
// A wrong value in the table fails here just like a wrong rewrite. The check is not fatal, so the
// later cases still run, and the trace names the one that failed.
void run(const std::vector<Case>& cases) {
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fmt::patch(c.id, std::uint8_t(c.level), c.in), c.out);
    }
}

// A line is rewritten when its key is quoted and its value has both quotes. Just the text between
// the value's quotes changes, so tabs, the line ending, the key's own capitals and a comment after
// the value survive. Keys match whatever their letter case, unlike in the section ini format
// below.
TEST(GameFmt, ValveText) {
    // setting.msaa_samples belongs to cs2's level 2 alone: "4" stays at level 1 and becomes "0" at
    // level 2. An empty pair of quotes still counts as a value, so "" turns into "false".
    // Duplicates are all rewritten, here "1" and "2" both to "0", so it does not matter which one
    // the game reads. A key that is not in the file is not added.
    run({
        {"tabs kept, value replaced", "cs2", 1, "\t\"setting.mat_vsync\"\t\t\"1\"\n", "\t\"setting.mat_vsync\"\t\t\"0\"\n"},
        {"key case folded, capitals kept", "cs2", 1, "\"SETTING.MAT_VSYNC\" \"1\"\r\n", "\"SETTING.MAT_VSYNC\" \"0\"\r\n"},
        {"level 2 only", "cs2", 1, "\t\"setting.msaa_samples\"\t\t\"4\"", "\t\"setting.msaa_samples\"\t\t\"4\""},
        {"level 2", "cs2", 2, "\t\"setting.msaa_samples\"\t\t\"4\"", "\t\"setting.msaa_samples\"\t\t\"0\""},
        {"missing keys are not added", "cs2", 2, "\"video.cfg\"\n{\n}\n", "\"video.cfg\"\n{\n}\n"},
        {"rest of line kept", "apex", 1, "\t\"setting.dvs_enable\"   \"1\" // adaptive\n",
         "\t\"setting.dvs_enable\"   \"0\" // adaptive\n"},
        {"no value quotes: stays", "apex", 1, "\t\"setting.dvs_enable\" 1\n", "\t\"setting.dvs_enable\" 1\n"},
        {"one value quote: stays", "apex", 1, "\t\"setting.dvs_enable\" \"1\n", "\t\"setting.dvs_enable\" \"1\n"},
        {"unquoted key: stays", "dota2", 1, "setting.mat_vsync \"1\"\n", "setting.mat_vsync \"1\"\n"},
        {"empty value", "deadlock", 1, "\"setting.r_post_bloom\"\t\"\"\n", "\"setting.r_post_bloom\"\t\"false\"\n"},
        {"duplicate keys: each rewritten", "dota2", 1, "\"setting.r_ssao\" \"1\"\n\"setting.r_ssao\" \"2\"\n",
         "\"setting.r_ssao\" \"0\"\n\"setting.r_ssao\" \"0\"\n"},
    });
}

// The section a line stands under decides whether its key counts. For overwatch the header only
// has to begin with the right prefix: [Render.13] qualifies, while [Render] and [Sound.1] do not.
// A line before the first header has no section, so the first VSync=1 in the r6 case stays and the
// one under [DISPLAY_SETTINGS] becomes 0.
TEST(GameFmt, SectionIni) {
    // A quoted value is replaced between its quotes, and the line is left alone if the closing
    // quote is missing. An unquoted value runs to the end of the line without the blanks around
    // it, so a comment after it goes too: "MotionBlur=  True ; off in menu  " becomes "MotionBlur=
    // False  ". A final CR without LF is kept in the same way. Shadow shows the levels: 2 becomes
    // 1 at level 1 and 0 at level 2, and LOD changes at level 2 only.
    run({
        {"quoted value in a Render section", "overwatch", 1, "[Render.13]\nAADetail = \"3\"\n",
         "[Render.13]\nAADetail = \"0\"\n"},
        {"same line in another section", "overwatch", 1, "[Sound.1]\nAADetail = \"3\"\n", "[Sound.1]\nAADetail = \"3\"\n"},
        {"comment lines stay", "overwatch", 1, "[Render.13]\n; AADetail = \"3\"\n# AADetail=3\n// AADetail=3\n",
         "[Render.13]\n; AADetail = \"3\"\n# AADetail=3\n// AADetail=3\n"},
        {"before the first header", "r6", 1, "VSync=1\n[DISPLAY_SETTINGS]\nVSync=1\n", "VSync=1\n[DISPLAY_SETTINGS]\nVSync=0\n"},
        {"level 2 replaces Shadow", "r6", 2, "[QUALITY_SETTINGS]\r\nShadow=2\r\nLOD=3\r\n",
         "[QUALITY_SETTINGS]\r\nShadow=0\r\nLOD=0\r\n"},
        {"level 1 Shadow", "r6", 1, "[QUALITY_SETTINGS]\r\nShadow=2\r\nLOD=3\r\n", "[QUALITY_SETTINGS]\r\nShadow=1\r\nLOD=3\r\n"},
        {"unquoted: spacing kept, trailing comment replaced", "rocketleague", 1,
         "[SystemSettings]\nMotionBlur=  True ; off in menu  \n", "[SystemSettings]\nMotionBlur=  False  \n"},
        {"key is exact", "rocketleague", 1, "[SystemSettings]\nmotionblur=True\n", "[SystemSettings]\nmotionblur=True\n"},
        {"quoted value without closing quote", "overwatch", 1, "[Render.13]\nAADetail = \"3\n", "[Render.13]\nAADetail = \"3\n"},
        {"lone CR is part of the text", "r6", 1, "[DISPLAY_SETTINGS]\nVSync=1\r", "[DISPLAY_SETTINGS]\nVSync=0\r"},
        {"header prefix, not whole header", "overwatch", 1, "[Render]\nAADetail = \"3\"\n", "[Render]\nAADetail = \"3\"\n"},
    });
}

// The key runs from the very start of the line to the first blank. A line that begins with blanks
// therefore has an empty key and matches nothing, and a line without any blank has no place for a
// value.
TEST(GameFmt, SpacedLines) {
    // The blanks after the key are kept as they are and everything behind them is replaced: after
    // " \t ", the text "0.500000 x" becomes "0.000000". A key followed by one blank has an empty
    // value, which is filled in.
    run({
        {"value replaced", "bf6", 1, "GstRender.VSyncMode 1\r\n", "GstRender.VSyncMode 0\r\n"},
        {"leading blanks: empty key", "bf6", 1, "  GstRender.VSyncMode 1\n", "  GstRender.VSyncMode 1\n"},
        {"blank run kept, rest replaced", "bf6", 1, "GstRender.MotionBlurWorld \t 0.500000 x\n",
         "GstRender.MotionBlurWorld \t 0.000000\n"},
        {"no blank", "bf6", 1, "GstRender.VSyncMode\n", "GstRender.VSyncMode\n"},
        {"key only with blank", "bf6", 1, "GstRender.VSyncMode \n", "GstRender.VSyncMode 0\n"},
        {"level 2 only", "bf6", 1, "GstRender.TextureQuality 3\n", "GstRender.TextureQuality 3\n"},
    });
}

// Only members of the outermost object are changed. In the depth case the Noise inside Inner keeps
// true while the one beside Inner becomes false. The reader is no strict JSON parser: a comma
// before the closing brace does not stop it.
TEST(GameFmt, Json) {
    // A string, a number, true or false can be replaced, even by another type: SSR goes from 2 to
    // "Off". null, an object, 0x2 and a string without its end stay. An escaped quote does not end
    // the old string; stopping there would leave the rest of a\"b behind the new value. Brackets
    // inside strings must not count either: "{[" would raise the depth from 1 to 3 and Noise would
    // then be missed. Between key and colon, blanks are accepted but other text is not.
    run({
        {"literal", "tarkov", 1, "{\n  \"Noise\": true,\n}\n", "{\n  \"Noise\": false,\n}\n"},
        {"number to string", "tarkov", 1, "{\n\"SSR\": 2,\n}", "{\n\"SSR\": \"Off\",\n}"},
        {"null stays", "tarkov", 1, "{\n\"SSR\": null,\n}", "{\n\"SSR\": null,\n}"},
        {"depth 2 stays", "tarkov", 1, "{\n  \"Inner\": {\n    \"Noise\": true\n  },\n  \"Noise\": true\n}",
         "{\n  \"Inner\": {\n    \"Noise\": true\n  },\n  \"Noise\": false\n}"},
        {"string value", "tarkov", 1, "{\r\n  \"Ssao\": \"Max\",\r\n}\r\n", "{\r\n  \"Ssao\": \"Off\",\r\n}\r\n"},
        {"escaped quote inside the old string", "tarkov", 1, "{\n  \"Ssao\": \"a\\\"b\",\n}", "{\n  \"Ssao\": \"Off\",\n}"},
        {"space before colon", "tarkov", 1, "{\n  \"VSync\" : true\n}", "{\n  \"VSync\" : false\n}"},
        {"text before colon", "tarkov", 1, "{\n  \"VSync\" x: true\n}", "{\n  \"VSync\" x: true\n}"},
        {"object value stays", "tarkov", 1, "{\n  \"Noise\": {\n  }\n}", "{\n  \"Noise\": {\n  }\n}"},
        {"number forms", "tarkov", 2, "{\n\"TextureQuality\": -1.5e3,\n\"ShadowsQuality\": 0x2,\n}",
         "{\n\"TextureQuality\": 0,\n\"ShadowsQuality\": 0x2,\n}"},
        {"braces in a string do not count", "tarkov", 1, "{\n  \"Name\": \"{[\",\n  \"Noise\": true\n}",
         "{\n  \"Name\": \"{[\",\n  \"Noise\": false\n}"},
        {"unclosed string", "tarkov", 1, "{\n  \"Ssao\": \"Max,\n}", "{\n  \"Ssao\": \"Max,\n}"},
    });
}

// A key is matched together with the block it stands in, as in graphics/shadowQuality:t. The same
// vsync:b line is therefore rewritten inside video, but not inside sound, nor at the top level
// once video has closed. In the nested case waterQuality:t inside sub keeps "high", and the one
// directly in graphics becomes "low".
TEST(GameFmt, Blk) {
    // The type has to touch the equals sign: "vsync:b = yes" is another key to the reader and
    // stays. The block name, on the other hand, may have a blank before its brace. A closing brace
    // with nothing open must not push the depth below zero, or the render block after it would not
    // be recognised.
    run({
        {"inside a block", "warthunder", 1, "video{\n  vsync:b=yes\n}\n", "video{\n  vsync:b=no\n}\n"},
        {"blank in the type", "warthunder", 1, "video{\n  vsync:b = yes\n}\n", "video{\n  vsync:b = yes\n}\n"},
        {"top level", "warthunder", 1, "graphicsQuality:t=\"high\"\r\n", "graphicsQuality:t=\"custom\"\r\n"},
        {"wrong block", "warthunder", 1, "sound{\n  vsync:b=yes\n}\n", "sound{\n  vsync:b=yes\n}\n"},
        {"after the block closed", "warthunder", 1, "video{\n}\nvsync:b=yes\n", "video{\n}\nvsync:b=yes\n"},
        {"block name with a blank before the brace", "warthunder", 1, "graphics {\n  waterQuality:t=\"high\"\n}\n",
         "graphics {\n  waterQuality:t=\"low\"\n}\n"},
        {"level 2 replaces shadows", "warthunder", 2, "graphics{\n\tshadowQuality:t=\"high\"\n}",
         "graphics{\n\tshadowQuality:t=\"ultralow\"\n}"},
        {"nested blocks", "warthunder", 1, "graphics{\n  sub{\n    waterQuality:t=\"high\"\n  }\n  waterQuality:t=\"high\"\n}\n",
         "graphics{\n  sub{\n    waterQuality:t=\"high\"\n  }\n  waterQuality:t=\"low\"\n}\n"},
        {"stray closing brace", "warthunder", 1, "}\nrender{\nhaze:b=yes\n}\n", "}\nrender{\nhaze:b=no\n}\n"},
    });
}

// Unlike the formats above, this one also adds missing keys. Keys that start with sg. belong to
// [ScalabilityGroups], the others to the section named in the game's row. A key found under the
// wrong section is neither changed nor counted as present: with sg.ShadowQuality=3 in the user
// section, that line stays and sg.ShadowQuality=0 is still added where it belongs. A rewritten
// line loses its spacing, so "  bUseVSync = True" becomes "bUseVSync=False".
TEST(GameFmt, UnrealIni) {
    // Missing keys go behind the section's last line that is not empty, in the table's order; a
    // comment counts as such a line, and the blank line before the next header stays where it was.
    // In the first case ShadowQuality exists, so ViewDistanceQuality and the four others follow
    // it, while ResolutionQuality is not in the row and keeps 100. A section that does not exist
    // is put at the end after an empty line. Added lines take the file's own line break, and a
    // file without a final one still ends without it.
    run({
        {"missing sg keys go after the last line of ScalabilityGroups", "valorant", 1,
         lines({"[ScalabilityGroups]", "sg.ResolutionQuality=100.000000", "sg.ShadowQuality=3", "",
                "[/Script/ShooterGame.ShooterGameUserSettings]", "  bUseVSync = True"}),
         lines({"[ScalabilityGroups]", "sg.ResolutionQuality=100.000000", "sg.ShadowQuality=0", "sg.ViewDistanceQuality=0",
                "sg.PostProcessQuality=0", "sg.EffectsQuality=0", "sg.FoliageQuality=0", "sg.ShadingQuality=0", "",
                "[/Script/ShooterGame.ShooterGameUserSettings]", "bUseVSync=False"})},
        {"new ScalabilityGroups section at the end, still no final line break", "valorant", 1,
         lines({"[/Script/ShooterGame.ShooterGameUserSettings]", "bUseVSync=True"}, "\n", false),
         lines({"[/Script/ShooterGame.ShooterGameUserSettings]", "bUseVSync=False", "", "[ScalabilityGroups]",
                "sg.ViewDistanceQuality=0", "sg.ShadowQuality=0", "sg.PostProcessQuality=0", "sg.EffectsQuality=0",
                "sg.FoliageQuality=0", "sg.ShadingQuality=0"},
               "\n", false)},
        {"sg key under the user section stays and is added where it belongs", "valorant", 1,
         lines({"[/Script/ShooterGame.ShooterGameUserSettings]", "sg.ShadowQuality=3", "bUseVSync=False"}),
         lines({"[/Script/ShooterGame.ShooterGameUserSettings]", "sg.ShadowQuality=3", "bUseVSync=False", "",
                "[ScalabilityGroups]", "sg.ViewDistanceQuality=0", "sg.ShadowQuality=0", "sg.PostProcessQuality=0",
                "sg.EffectsQuality=0", "sg.FoliageQuality=0", "sg.ShadingQuality=0"})},
        {"no user section and no section text: only sg keys", "thefinals", 1,
         lines({"[ScalabilityGroups]", "sg.ShadowQuality=2", "[/Script/Engine.Foo]", "bUseVSync=True"}),
         lines({"[ScalabilityGroups]", "sg.ShadowQuality=0", "sg.GlobalIlluminationQuality=0", "sg.ReflectionQuality=0",
                "sg.PostProcessQuality=0", "sg.EffectsQuality=0", "sg.FoliageQuality=0", "sg.ShadingQuality=0",
                "[/Script/Engine.Foo]", "bUseVSync=True"})},
        {"CRLF file gets CRLF on every added line", "valorant", 1,
         lines({"[/Script/ShooterGame.ShooterGameUserSettings]", "bUseVSync=True"}, "\r\n"),
         lines({"[/Script/ShooterGame.ShooterGameUserSettings]", "bUseVSync=False", "", "[ScalabilityGroups]",
                "sg.ViewDistanceQuality=0", "sg.ShadowQuality=0", "sg.PostProcessQuality=0", "sg.EffectsQuality=0",
                "sg.FoliageQuality=0", "sg.ShadingQuality=0"},
               "\r\n")},
        {"empty file: user section first, then ScalabilityGroups", "fortnite", 1, "",
         lines({"[/Script/FortniteGame.FortGameUserSettings]", "bUseVSync=False", "bMotionBlur=False", "",
                "[ScalabilityGroups]", "sg.ShadowQuality=0", "sg.GlobalIlluminationQuality=0", "sg.ReflectionQuality=0",
                "sg.PostProcessQuality=0", "sg.EffectsQuality=0", "sg.FoliageQuality=0", "sg.ShadingQuality=0"})},
        {"both anchors: each group after its own section, comments count", "pubg", 1,
         lines({"[/Script/TslGame.TslGameUserSettings]", "bUseVSync=True", "; end of user settings", "",
                "[ScalabilityGroups]", "sg.ShadowQuality=3", "", "[Other]", "x=1"}),
         lines({"[/Script/TslGame.TslGameUserSettings]", "bUseVSync=False", "; end of user settings", "bMotionBlur=False", "",
                "[ScalabilityGroups]", "sg.ShadowQuality=0", "sg.PostProcessQuality=0", "sg.EffectsQuality=0",
                "sg.FoliageQuality=0", "", "[Other]", "x=1"})},
        {"duplicate keys: every one in a right section", "rivals", 1,
         lines({"[ScalabilityGroups]", "sg.ShadowQuality=3", "sg.ShadowQuality=2", "[/Script/Marvel.MarvelGameUserSettings]",
                "bUseVSync=True"}),
         lines({"[ScalabilityGroups]", "sg.ShadowQuality=0", "sg.ShadowQuality=0", "sg.GlobalIlluminationQuality=0",
                "sg.ReflectionQuality=0", "sg.PostProcessQuality=0", "sg.EffectsQuality=0", "sg.FoliageQuality=0",
                "sg.ShadingQuality=0", "[/Script/Marvel.MarvelGameUserSettings]", "bUseVSync=False"})},
        {"header with only its name: insert right after it", "arcraiders", 2,
         lines({"[/Script/PioneerGame.PioneerGameUserSettings]", "bUseVSync=True", "[ScalabilityGroups]"}),
         lines({"[/Script/PioneerGame.PioneerGameUserSettings]", "bUseVSync=False", "[ScalabilityGroups]",
                "sg.ShadowQuality=0", "sg.GlobalIlluminationQuality=0", "sg.ReflectionQuality=0", "sg.PostProcessQuality=0",
                "sg.EffectsQuality=0", "sg.FoliageQuality=0", "sg.ShadingQuality=0", "sg.TextureQuality=0",
                "sg.ViewDistanceQuality=0", "sg.AntiAliasingQuality=0"})},
        {"lines before the first header never change", "valorant", 1,
         lines({"bUseVSync=True", "[ScalabilityGroups]", "sg.ViewDistanceQuality=0", "sg.ShadowQuality=0",
                "sg.PostProcessQuality=0", "sg.EffectsQuality=0", "sg.FoliageQuality=0", "sg.ShadingQuality=0",
                "[/Script/ShooterGame.ShooterGameUserSettings]", "bUseVSync=False"}),
         lines({"bUseVSync=True", "[ScalabilityGroups]", "sg.ViewDistanceQuality=0", "sg.ShadowQuality=0",
                "sg.PostProcessQuality=0", "sg.EffectsQuality=0", "sg.FoliageQuality=0", "sg.ShadingQuality=0",
                "[/Script/ShooterGame.ShooterGameUserSettings]", "bUseVSync=False"})},
    });
}

// A byte-order mark on the first line: the line is still recognised, and an untouched line keeps it.
TEST(GameFmt, ByteOrderMarkOnTheFirstLine) {
    // If the mark's three bytes counted as part of the line, the overwatch header would not be
    // seen and AADetail would keep "3". In the fortnite case a second [ScalabilityGroups] would be
    // added at the end. There all sg keys are present already, so the user section is the only
    // thing appended.
    run({
        {"section header", "overwatch", 1, "\xEF\xBB\xBF[Render.13]\r\nAADetail = \"3\"\r\n",
         "\xEF\xBB\xBF[Render.13]\r\nAADetail = \"0\"\r\n"},
        {"unreal header", "fortnite", 1,
         lines({"\xEF\xBB\xBF[ScalabilityGroups]", "sg.ShadowQuality=3", "sg.GlobalIlluminationQuality=0",
                "sg.ReflectionQuality=0", "sg.PostProcessQuality=0", "sg.EffectsQuality=0", "sg.FoliageQuality=0",
                "sg.ShadingQuality=0"}),
         lines({"\xEF\xBB\xBF[ScalabilityGroups]", "sg.ShadowQuality=0", "sg.GlobalIlluminationQuality=0",
                "sg.ReflectionQuality=0", "sg.PostProcessQuality=0", "sg.EffectsQuality=0", "sg.FoliageQuality=0",
                "sg.ShadingQuality=0", "", "[/Script/FortniteGame.FortGameUserSettings]", "bUseVSync=False",
                "bMotionBlur=False"})},
        {"blk block", "warthunder", 1, "\xEF\xBB\xBFvideo{\nvsync:b=yes\n}\n", "\xEF\xBB\xBFvideo{\nvsync:b=no\n}\n"},
    });
}

// A file already lowered to a level stays as it is when that level is applied again (the games' own
// files, lowered: app/tests/data/games/).
TEST(GameFmt, LoweringTwiceChangesNothingMore) {
    // Every row is tested at both levels, so a new game in the table needs two data files, named
    // id.level1 and id.level2. For the Unreal games this also shows that keys added by the first
    // run are found again and not added twice.
    for (auto& row : fmt::all())
        for (int level : {1, 2}) {
            auto lowered = testing_support::fixture("app/tests/data/games/" + std::string(row.id) + ".level" + std::to_string(level));
            // Stops on an empty text, because most formats would return that unchanged and the
            // comparison below would prove nothing.
            ASSERT_FALSE(lowered.empty()) << row.id;
            EXPECT_EQ(fmt::patch(row, std::uint8_t(level), lowered), lowered) << row.id << " " << level;
        }
}

TEST(GameFmt, UnknownIdLeavesTheTextAlone) {
    // An unknown id is no error: the text comes back as it was, even when it holds keys that other
    // games would have rewritten.
    EXPECT_EQ(fmt::patch("lol", 1, "[ScalabilityGroups]\nsg.ShadowQuality=3\n"), "[ScalabilityGroups]\nsg.ShadowQuality=3\n");
    EXPECT_EQ(fmt::patch("", 2, ""), "");
}

// Bytes that are not UTF-8 never reach the patcher from the program, but the readers must still copy
// what they do not understand and read nothing past the text.
TEST(GameFmt, ReadersTakeAnyBytes) {
    // The length is given because the text contains zero bytes; without it the string would end at
    // the first one, after three bytes instead of six. The other entries break off inside a quote,
    // an escape or a multi-byte character, or have braces that do not balance.
    const std::string junk[] = {
        std::string("\xFF\xFE[\0S\0", 6), "\"\xC3", "{\n\"a\\", "x{\n=:\n}\n}\n}", "\xE2\x80", "[ScalabilityGroups]\n\xC0=\x80",
        "\r\r\n\n\r", std::string(1, '\0'), "\"setting.mat_vsync\"\"", "a:=\n{=\n",
    };
    // Chosen to hit the edges of matching: an empty key, a bare "sg." that is nothing but the
    // prefix, and a key that is just the blk type separator.
    std::vector<fmt::Pair> pairs = {{"a", "1"}, {"", "x"}, {"setting.mat_vsync", "0"}, {"sg.", "2"}, {":", "3"}};
    for (auto& j : junk) {
        // The results are thrown away, since the point is that every reader returns. The section
        // list holds "", which is a prefix of any header, and "[", so that the section ini reader
        // gets past its header test and works on the lines.
        EXPECT_NO_FATAL_FAILURE({
            (void)fmt::patch_valve(j, pairs);
            (void)fmt::patch_section_ini(j, pairs, std::vector<std::string_view>{"", "["});
            (void)fmt::patch_spaced(j, pairs);
            (void)fmt::patch_json(j, pairs);
            (void)fmt::patch_blk(j, pairs);
            (void)fmt::patch_unreal(j, pairs, "[x]");
            (void)fmt::value_of(j, "a");
        });
        // With no pairs to apply, these readers must give back the very same bytes, including the
        // zero bytes and broken characters.
        EXPECT_EQ(fmt::patch_valve(j, {}), j);
        EXPECT_EQ(fmt::patch_json(j, {}), j);
    }
}

// value_of takes the first line where the whole name matches and something follows it. Section
// headers play no part: with k=1 under [A] and k=2 under [B] the answer is 1. The name must end
// where the key ends, so mouse_sensitivity does not match mouse_sensitivity_ads.
TEST(GameFmt, ValueOf) {
    struct C {
        const char* text;
        const char* key;
        std::optional<std::string> want;
    };
    // Nothing after the equals sign and an empty pair of quotes are different things: the line
    // "k=" is skipped and the search goes on, while k followed by "" is found and gives an empty
    // string. Blanks around the value, the line ending and a byte-order mark are dropped.
    const C cases[] = {
        {"mouse_sensitivity \"2.5\"\n", "mouse_sensitivity", "2.5"},
        {"mouse_sensitivity_ads \"1.0\"\n", "mouse_sensitivity", std::nullopt},
        {"mouse_sensitivity\nmouse_sensitivity 3\n", "mouse_sensitivity", "3"},  // a line that is only the key
        {"\xEF\xBB\xBF  MouseYawSensitivity = 25 \r\n", "MouseYawSensitivity", "25"},
        {"mouseyawsensitivity=25\n", "MouseYawSensitivity", std::nullopt},  // letter case matters
        {"k=\nk \"\"\"7\"\"\n", "k", "7"},  // an empty value is passed over; every quote at each end goes
        {"[A]\nk=1\n[B]\nk=2\n", "k", "1"},
        {"k\xC3\xA9=1\nk2=2\nk-3\n", "k", "-3"},  // é and 2 continue the name, "-" does not
        {"k\t=\t\"\"\n", "k", ""},
        {"", "k", std::nullopt},
    };
    // Compared as optionals, so an empty value and a missing key are not equal.
    for (auto& c : cases) EXPECT_EQ(fmt::value_of(c.text, c.key), c.want) << c.text;
}

// The whole text has to be one decimal number once the blanks around it are gone. inf, NaN and
// hexadecimal are refused although the C library's strtod would take them, and so is anything left
// over, as in "1.2.3" or "1 2".
TEST(GameFmt, DecimalNumbers) {
    struct C {
        const char* text;
        std::optional<double> want;
    };
    // Digits may be missing on one side of the point, but not altogether, and an exponent needs
    // digits of its own. 1e999 is well formed yet too large for a double, so it gives nothing
    // rather than infinity. The last text has a no-break space before the 7 and an em space after
    // it, both of which are trimmed; its literal is split because "\xA07" would be read as a
    // single escape.
    const C cases[] = {
        {"1.25", 1.25}, {" +2 ", 2.0}, {"-0.5", -0.5}, {"1e4", 1e4}, {"10000", 1e4}, {".5", 0.5}, {"3.", 3.0},
        {"1.5E-2", 0.015}, {"inf", {}}, {"NaN", {}}, {"0x10", {}}, {"", {}}, {"+", {}}, {"+-1", {}},
        {"1e", {}}, {"1.2.3", {}}, {"1 2", {}}, {"abc", {}}, {"1e999", {}}, {"\xC2\xA0" "7\xE2\x80\x83", 7.0},
    };
    // The doubles are compared exactly, so the conversion has to land on the same value as the
    // compiler's literal.
    for (auto& c : cases) EXPECT_EQ(fmt::decimal(c.text), c.want) << c.text;
}

}  // namespace
