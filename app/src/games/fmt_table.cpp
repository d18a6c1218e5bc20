// The 16 games whose settings files Korvelin can lower, with their cards' texts and their two levels.
// Each value is the exact text written into the file, quotes included where the format wants them.
#include "app/src/games/fmt.h"

namespace games::fmt {

namespace {

using sv = std::string_view;

// The rows below keep spans onto these arrays and do not copy them, so each array has to live at
// namespace scope for as long as the table does. In this one the six sg. keys and bUseVSync end up
// in two different sections of the file, and the key's prefix is what tells them apart.
constexpr Pair valorant_1[] = {
    {"sg.ViewDistanceQuality", "0"},
    {"sg.ShadowQuality", "0"},
    {"sg.PostProcessQuality", "0"},
    {"sg.EffectsQuality", "0"},
    {"sg.FoliageQuality", "0"},
    {"sg.ShadingQuality", "0"},
    {"bUseVSync", "False"},
};
// A level 2 array lists just what it adds to or changes from level 1. Neither key here is in
// valorant_1, so effective() appends both and level 2 writes 7 + 2 = 9 pairs. Moving one up to
// level 1 would break the Competitive card's promise that textures and anti-aliasing stay.
constexpr Pair valorant_2[] = {
    {"sg.AntiAliasingQuality", "0"},
    {"sg.TextureQuality", "0"},
};

// Three values are not zero: HDR goes to 3, and low latency and player visibility go to 1 because
// the card promises to turn them on. Values are bare here although the file's lines put them in
// quotes, unlike the tarkov and warthunder arrays, where the quotes are part of the value.
constexpr Pair cs2_1[] = {
    {"setting.mat_vsync", "0"},
    {"setting.r_csgo_cmaa_enable", "0"},
    {"setting.videocfg_shadow_quality", "0"},
    {"setting.videocfg_texture_detail", "0"},
    {"setting.shaderquality", "0"},
    {"setting.videocfg_particle_detail", "0"},
    {"setting.videocfg_ao_detail", "0"},
    {"setting.videocfg_hdr_detail", "3"},
    {"setting.videocfg_fsr_detail", "0"},
    {"setting.r_low_latency", "1"},
    {"setting.r_player_visibility_mode", "1"},
};
// Anti-aliasing and dynamic shadows wait for this level because the Competitive card says player
// shadows and anti-aliasing stay. No key repeats one from cs2_1, so level 2 comes to 11 + 3 = 14
// pairs.
constexpr Pair cs2_2[] = {
    {"setting.msaa_samples", "0"},
    {"setting.r_texturefilteringquality", "0"},
    {"setting.videocfg_dynamic_shadows", "0"},
};

// Seven sg. options, plus two b switches for the user-settings section. The switches take the word
// False where the quality options take a digit, and the text is written as it stands, so the two
// styles must not be mixed.
constexpr Pair fortnite_1[] = {
    {"sg.ShadowQuality", "0"},
    {"sg.GlobalIlluminationQuality", "0"},
    {"sg.ReflectionQuality", "0"},
    {"sg.PostProcessQuality", "0"},
    {"sg.EffectsQuality", "0"},
    {"sg.FoliageQuality", "0"},
    {"sg.ShadingQuality", "0"},
    {"bUseVSync", "False"},
    {"bMotionBlur", "False"},
};
// These are the three quality options that level 1 leaves alone. They are all new keys, so level 2
// writes 9 + 3 = 12 pairs, ten of them sg. options.
constexpr Pair fortnite_2[] = {
    {"sg.ViewDistanceQuality", "0"},
    {"sg.AntiAliasingQuality", "0"},
    {"sg.TextureQuality", "0"},
};

// The card promises that these are all options from the game's own menu, which is why the game
// does not reset them; a key added here has to meet that condition too. Lowest does not mean zero
// throughout: setting.csm_cascade_res is written as 512.
constexpr Pair apex_1[] = {
    {"setting.mat_vsync_mode", "0"},
    {"setting.mat_antialias_mode", "0"},
    {"setting.dvs_enable", "0"},
    {"setting.ssao_enabled", "0"},
    {"setting.csm_coverage", "0"},
    {"setting.csm_cascade_res", "512"},
    {"setting.shadow_enable", "0"},
    {"setting.volumetric_lighting", "0"},
    {"setting.particle_cpu_level", "0"},
    {"setting.cl_ragdoll_maxcount", "0"},
    {"setting.mat_depthfeather_enable", "0"},
};
// Both keys concern texture filtering, which the Competitive card says stays, so they may not move
// to level 1. Note that mat_forceaniso goes to 1 and not 0. Level 2 writes 11 + 2 = 13 pairs.
constexpr Pair apex_2[] = {
    {"setting.mat_forceaniso", "1"},
    {"setting.mat_mip_linear", "0"},
};

// The card calls all of these the lowest setting, yet DirectionalShadowDetail, EffectsQuality and
// LocalFogDetail are written as 1 while the other nine get 0. Keep the difference when editing,
// since the patcher writes the text without checking it against a range.
constexpr Pair overwatch_1[] = {
    {"VerticalSyncEnabled", "0"},
    {"TripleBufferingEnabled", "0"},
    {"AADetail", "0"},
    {"DirectionalShadowDetail", "1"},
    {"EffectsQuality", "1"},
    {"LightQuality", "0"},
    {"LocalFogDetail", "1"},
    {"LocalReflections", "0"},
    {"RefractionDetail", "0"},
    {"SSAOEnabled", "0"},
    {"SSAODetail", "0"},
    {"SSLRDetailLevel", "0"},
};
// Every value is 1 here, but not with one meaning: for the detail, quality and anisotropy keys it
// is the low end, while for SimpleDirectionalShadows it turns the simpler shadows on. With
// overwatch_1 this makes 12 + 6 = 18 pairs.
constexpr Pair overwatch_2[] = {
    {"TextureDetail", "1"},
    {"ModelQuality", "1"},
    {"MaxAnisotropy", "1"},
    {"MaxEffectsAnisotropy", "1"},
    {"MaxExtraQualityAnisotropy", "1"},
    {"SimpleDirectionalShadows", "1"},
};
// The closing bracket is left out on purpose of matching by beginning: a header such as [Render.1]
// or [Render.2] passes, whatever follows the dot, while [Sound.1] does not and its lines are
// copied as they are.
constexpr sv overwatch_prefixes[] = {"[Render."};

// QualityPresetName takes a word, not a number, and goes with the row's switch to a custom preset.
// Shadow is 1 at this level, which the card calls Medium, so that enemy shadows stay visible; r6_2
// lowers it further.
constexpr Pair r6_1[] = {
    {"VSync", "0"},
    {"QualityPresetName", "Custom"},
    {"Shadow", "1"},
    {"Reflection", "0"},
    {"AO", "0"},
    {"Shading", "0"},
    {"MotionBlur", "0"},
    {"LensEffects", "0"},
    {"DepthOfField", "0"},
};
// Shadow is also in r6_1, so effective() replaces its value where it already stands: it stays
// third in the list and goes from 1 to 0. The other three keys are appended, which gives 9 + 3 =
// 12 pairs, not 13.
constexpr Pair r6_2[] = {
    {"Shadow", "0"},
    {"LOD", "0"},
    {"TextureFiltering", "0"},
    {"TexturePresetName", "Low"},
};
// These are whole headers with their closing bracket, so a longer section name that merely starts
// the same way does not match. A Pair has no field for its section, so a key is open to change
// under any of the three.
constexpr sv r6_prefixes[] = {"[DISPLAY_SETTINGS]", "[QUALITY_SETTINGS]", "[CUSTOM_PRESET_SETTINGS]"};

// Marvel Rivals, The Finals and Arc Raiders lower the same Unreal options.
constexpr Pair unreal_1[] = {
    {"sg.ShadowQuality", "0"},
    {"sg.GlobalIlluminationQuality", "0"},
    {"sg.ReflectionQuality", "0"},
    {"sg.PostProcessQuality", "0"},
    {"sg.EffectsQuality", "0"},
    {"sg.FoliageQuality", "0"},
    {"sg.ShadingQuality", "0"},
    {"bUseVSync", "False"},
};
// Shared, like unreal_1, by the rivals, thefinals and arcraiders rows, so an edit here changes
// three games at once and has to fit all three cards. Give a game its own arrays if it needs to
// differ. Level 2 writes 8 + 3 = 11 pairs.
constexpr Pair unreal_2[] = {
    {"sg.TextureQuality", "0"},
    {"sg.ViewDistanceQuality", "0"},
    {"sg.AntiAliasingQuality", "0"},
};

// All eight are switches written as False with a capital F. Most keys have no b in front, unlike
// the Unreal rows' bUseVSync, and the VSync key is spelled UseVsync, so names cannot be copied
// over from those arrays.
constexpr Pair rocketleague_1[] = {
    {"MotionBlur", "False"},
    {"DepthOfField", "False"},
    {"Bloom", "False"},
    {"LensFlares", "False"},
    {"LightShafts", "False"},
    {"AmbientOcclusion", "False"},
    {"DynamicShadows", "False"},
    {"UseVsync", "False"},
};
// Four more switches, none of them in rocketleague_1, so level 2 writes 8 + 4 = 12 pairs. The
// first key does carry a leading b.
constexpr Pair rocketleague_2[] = {
    {"bAllowHighQualityMaterials", "False"},
    {"Distortion", "False"},
    {"FilteredDistortion", "False"},
    {"AllowRadialBlur", "False"},
};
// One section is enough for this game: a line with the same key under another header is left as it
// was.
constexpr sv rocketleague_prefixes[] = {"[SystemSettings]"};

// Some options here take 0 or 1 and others the words true or false. The value is written exactly
// as listed, so each key has to keep its own style; low latency gets 1 because the card turns it
// on.
constexpr Pair deadlock_1[] = {
    {"setting.mat_vsync", "0"},
    {"setting.r_low_latency", "1"},
    {"setting.r_citadel_ssao_quality", "0"},
    {"setting.r_citadel_distancefield_ao_quality", "0"},
    {"setting.r_citadel_distancefield_reflections", "false"},
    {"setting.r_effects_bloom", "false"},
    {"setting.r_post_bloom", "false"},
    {"setting.r_depth_of_field", "false"},
    {"setting.r_citadel_motion_blur", "0"},
};
// The shadow keys are held back to this level since the Competitive card says shadows stay. The
// half resolution option is the one set to true: switching it on is what makes the effects
// cheaper. Level 2 writes 9 + 7 = 16 pairs.
constexpr Pair deadlock_2[] = {
    {"setting.r_citadel_shadow_quality", "0"},
    {"setting.r_citadel_distancefield_shadows", "false"},
    {"setting.r_screen_space_shadows", "false"},
    {"setting.shaderquality", "0"},
    {"setting.r_displacement_mapping", "0"},
    {"setting.r_citadel_half_res_noisy_effects", "true"},
    {"setting.r_particle_depth_feathering", "false"},
};

// Twelve of the thirteen options are switched off with 0. Cheap water is the exception: it gets 1,
// because the cheaper drawing is what has to be turned on.
constexpr Pair dota2_1[] = {
    {"setting.mat_vsync", "0"},
    {"setting.r_ssao", "0"},
    {"setting.r_deferred_additive_pass", "0"},
    {"setting.r_deferred_specular", "0"},
    {"setting.r_deferred_specular_bloom", "0"},
    {"setting.r_deferred_height_fog", "0"},
    {"setting.r_dota_fxaa", "0"},
    {"setting.r_screenspace_aa", "0"},
    {"setting.r_dota_allow_wind_on_trees", "0"},
    {"setting.dota_ambient_creatures", "0"},
    {"setting.dota_ambient_cloth", "0"},
    {"setting.dota_portrait_animate", "0"},
    {"setting.dota_cheap_water", "1"},
};
// The shader option is a level 2 change here but a level 1 change for cs2, although the key is the
// same text. The games' arrays are separate, so either can be edited without touching the other.
// Level 2 writes 13 + 4 = 17 pairs.
constexpr Pair dota2_2[] = {
    {"setting.cl_globallight_shadow_mode", "0"},
    {"setting.r_dota_normal_maps", "0"},
    {"setting.r_grass_quality", "0"},
    {"setting.shaderquality", "0"},
};

// Four sg. options and two switches for the user-settings section. Anti-aliasing, textures and
// view distance are left out because the card says they stay.
constexpr Pair pubg_1[] = {
    {"sg.PostProcessQuality", "0"},
    {"sg.ShadowQuality", "0"},
    {"sg.EffectsQuality", "0"},
    {"sg.FoliageQuality", "0"},
    {"bMotionBlur", "False"},
    {"bUseVSync", "False"},
};
// These are the three options the Competitive card leaves alone. All are new keys, so they are
// appended and level 2 writes 6 + 3 = 9 pairs.
constexpr Pair pubg_2[] = {
    {"sg.AntiAliasingQuality", "0"},
    {"sg.TextureQuality", "0"},
    {"sg.ViewDistanceQuality", "0"},
};

// Two things break the run of plain zeros. OverallGraphicsQuality is 5 and must not be tidied to 0
// with the rest. The two motion blur values are spelled 0.000000, with six decimals, and that
// spelling goes into the file since values are text and are not parsed as numbers.
constexpr Pair bf6_1[] = {
    {"GstRender.OverallGraphicsQuality", "5"},
    {"GstRender.VSyncMode", "0"},
    {"GstRender.EffectsQuality", "0"},
    {"GstRender.LightingQuality", "0"},
    {"GstRender.PostProcessQuality", "0"},
    {"GstRender.VolumetricQuality", "0"},
    {"GstRender.ReflectionQuality", "0"},
    {"GstRender.ScreenSpaceReflections", "0"},
    {"GstRender.AmbientOcclusion", "0"},
    {"GstRender.UndergrowthQuality", "0"},
    {"GstRender.FilmGrain", "0"},
    {"GstRender.Vignette", "0"},
    {"GstRender.ChromaticAberration", "0"},
    {"GstRender.LensDistortion", "0"},
    {"GstRender.WeaponDOF", "0"},
    {"GstRender.MotionBlurWorld", "0.000000"},
    {"GstRender.MotionBlurWeapon", "0.000000"},
};
// Shadows, textures, filtering and meshes come in at this level because the Competitive card says
// they stay, so that far soldiers do not pop in. None of the nine keys is in bf6_1, which gives 17
// + 9 = 26 pairs.
constexpr Pair bf6_2[] = {
    {"GstRender.ShadowQuality", "0"},
    {"GstRender.SunShadowQuality", "0"},
    {"GstRender.LocalLightShadowQuality", "0"},
    {"GstRender.ShadowFiltering", "0"},
    {"GstRender.TransparentShadows", "0"},
    {"GstRender.TextureQuality", "0"},
    {"GstRender.TextureFiltering", "0"},
    {"GstRender.MeshQuality", "0"},
    {"GstRender.TerrainQuality", "0"},
};

// Each value is a piece of JSON as it has to appear after the colon: 0 is a number, false a
// boolean, and Off a string that carries its own escaped quotes. Without those quotes the file
// would hold a bare Off, which is not valid JSON.
constexpr Pair tarkov_1[] = {
    {"ShadowsQuality", "0"},
    {"VSync", "false"},
    {"SSR", "\"Off\""},
    {"Ssao", "\"Off\""},
    {"GrassShadow", "false"},
    {"ChromaticAberrations", "false"},
    {"Noise", "false"},
    {"ZBlur", "false"},
};
// The off state is not one word for the whole file: AnisotropicFiltering takes the string Disable
// where SSR and Ssao take Off. Level 2 writes 8 + 2 = 10 pairs.
constexpr Pair tarkov_2[] = {
    {"TextureQuality", "0"},
    {"AnisotropicFiltering", "\"Disable\""},
};

// A key is the path of blocks, then the name and its type: video/vsync:b stands for the line
// vsync:b=no inside video{ }, and graphicsQuality:t, with no slash, sits outside any block. Values
// follow the type: t takes quoted text, b takes yes or no, i takes a whole number. The spelling
// lenseFlares is part of the key and must stay.
constexpr Pair warthunder_1[] = {
    {"graphicsQuality:t", "\"custom\""},
    {"video/vsync:b", "no"},
    {"graphics/shadowQuality:t", "\"low\""},
    {"graphics/waterQuality:t", "\"low\""},
    {"graphics/lenseFlares:b", "no"},
    {"graphics/contactShadowsQuality:i", "0"},
    {"render/ssaoQuality:i", "0"},
    {"render/ssrQuality:i", "0"},
    {"render/motionBlur:b", "no"},
    {"render/haze:b", "no"},
};
// The shadow key is also in warthunder_1, so its value changes in place from low to ultralow,
// quotes included. The texture key is appended, and level 2 writes 10 + 1 = 11 pairs.
constexpr Pair warthunder_2[] = {
    {"graphics/texquality:t", "\"low\""},
    {"graphics/shadowQuality:t", "\"ultralow\""},
};

// Fields are filled by position, so each row has to follow the order in GameFmt, with Competitive
// first in levels because effective() builds on it. A row's place is its card's place on the page.
// The section text matters for the Unreal rows; thefinals and arcraiders leave it empty, so they
// name no header to create. Everything here is a literal or a view of a constexpr array, so the
// table is ready before any code runs.
const GameFmt table[] = {
    {
        FmtKind::UnrealIni,
        "valorant",
        "Lowers Valorant's graphics for each Riot account on this PC and turns off VSync.",
        "Your resolution, sensitivity, crosshair and keybinds stay the same.",
        "",
        {{
            {"Competitive",
             "Shadows, effects, detail, post processing, foliage and shading go to Low, and VSync goes off. Your textures and anti-aliasing stay as they are, so distant heads stay sharp.",
             valorant_1},
            {"Most FPS",
             "Every graphics option goes to Low, textures and anti-aliasing too.",
             valorant_2},
        }},
        "[/Script/ShooterGame.ShooterGameUserSettings]",
        {},
    },
    {
        FmtKind::ValveText,
        "cs2",
        "Lowers Counter-Strike 2's graphics for each Steam account, turns off VSync and turns on NVIDIA Reflex.",
        "Resolution, crosshair and binds are not touched. Only options already in the file are changed.",
        "",
        {{
            {"Competitive",
             "Shaders, textures, particles, shadows and ambient occlusion go to Low, HDR to Performance, CMAA and VSync off, Reflex on, and Boost Player Contrast on. Player shadows and your anti-aliasing stay, so you can still see enemies around corners.",
             cs2_1},
            {"Most FPS",
             "Also turns off multisample anti-aliasing and player shadows, and uses the simplest texture filtering.",
             cs2_2},
        }},
        "",
        {},
    },
    {
        FmtKind::UnrealIni,
        "fortnite",
        "Lowers Fortnite's quality options, turns off Lumen lighting and reflections, motion blur and VSync.",
        "Your resolution, frame limit, sensitivity and keybinds stay the same. For even more frames, pick Performance mode in Fortnite's own menu.",
        "",
        {{
            {"Competitive",
             "Shadows, lighting, reflections, effects, post processing, foliage and shading go to Low. View distance and textures stay as they are, so you still see players far away.",
             fortnite_1},
            {"Most FPS",
             "Every quality option goes to Low, view distance, textures and anti-aliasing too.",
             fortnite_2},
        }},
        "[/Script/FortniteGame.FortGameUserSettings]",
        {},
    },
    {
        FmtKind::ValveText,
        "apex",
        "Turns off VSync, anti-aliasing, adaptive resolution, ambient occlusion and volumetric lighting, and lowers shadows, effects and ragdolls.",
        "Only options Apex's own menu offers are changed, so the game never resets them. Your resolution, FOV and sensitivity stay the same.",
        "",
        {{
            {"Competitive",
             "VSync, anti-aliasing, adaptive resolution, ambient occlusion, spot shadows and volumetric lighting off, sun shadows, effects and ragdolls lowest. Texture filtering stays, so far targets stay clear.",
             apex_1},
            {"Most FPS",
             "Also sets texture filtering to its lowest.",
             apex_2},
        }},
        "",
        {},
    },
    {
        FmtKind::SectionIni,
        "overwatch",
        "Lowers Overwatch 2's graphics detail and turns off VSync, triple buffering and reflections.",
        "Your resolution, frame limit, FOV and render scale stay the same. Sensitivity and binds are saved on Blizzard's servers, not in this file.",
        "If Overwatch's graphics preset is not Custom, the game may put the preset back. Pick Custom once in the game first. Only options already in the file are changed.",
        {{
            {"Competitive",
             "Shadows, effects, lighting, fog, refraction, reflections, ambient occlusion and anti-aliasing go to their lowest, and VSync off. Texture and model detail stay as they are.",
             overwatch_1},
            {"Most FPS",
             "Also sets texture and model detail, and texture filtering, to Low, and uses simple shadows.",
             overwatch_2},
        }},
        "",
        overwatch_prefixes,
    },
    {
        FmtKind::SectionIni,
        "r6",
        "Switches Siege to a custom graphics preset with low reflections, shading and effects, and turns off VSync, motion blur, lens effects and depth of field.",
        "Your resolution, FOV, render scaling, sensitivity and binds stay the same.",
        "Siege X renamed some options. Korvelin only changes options that are already in your file.",
        {{
            {"Competitive",
             "Shadows at Medium, so you still see enemy shadows. Reflections, ambient occlusion and shading low; VSync, motion blur, lens effects and depth of field off. Textures and level of detail stay as they are.",
             r6_1},
            {"Most FPS",
             "Also sets shadows, level of detail, textures and texture filtering to Low.",
             r6_2},
        }},
        "",
        r6_prefixes,
    },
    {
        FmtKind::UnrealIni,
        "rivals",
        "Lowers Marvel Rivals' shadows, global illumination, reflections, effects and post processing, and turns off VSync.",
        "Your resolution, sensitivity and binds stay the same.",
        "",
        {{
            {"Competitive",
             "Shadows, lighting, reflections, effects, post processing, foliage and shading go to Low, VSync off. Textures, view distance and anti-aliasing stay, so heroes stay easy to read.",
             unreal_1},
            {"Most FPS",
             "Every quality option goes to Low, textures, view distance and anti-aliasing too.",
             unreal_2},
        }},
        "[/Script/Marvel.MarvelGameUserSettings]",
        {},
    },
    {
        FmtKind::SectionIni,
        "rocketleague",
        "Turns off Rocket League's motion blur, depth of field, bloom, lens flares, light shafts, ambient occlusion and dynamic shadows.",
        "Your resolution, frame limit, camera and controls stay the same.",
        "Only options from the game's own video menu are changed, so the game keeps them.",
        {{
            {"Competitive",
             "Motion blur, depth of field, bloom, lens flares, light shafts, ambient occlusion, dynamic shadows and VSync off.",
             rocketleague_1},
            {"Most FPS",
             "Also turns off high quality shaders and distortion effects.",
             rocketleague_2},
        }},
        "",
        rocketleague_prefixes,
    },
    {
        FmtKind::ValveText,
        "deadlock",
        "Turns off Deadlock's ambient occlusion, bloom, depth of field, motion blur and VSync, and turns on NVIDIA Reflex.",
        "Your resolution, FPS limit, sensitivity and binds stay the same. Only options already in the file are changed.",
        "",
        {{
            {"Competitive",
             "Ambient occlusion, distance field reflections, bloom, depth of field, motion blur and VSync off, Reflex on. Shadows stay, so you still see enemies moving around corners.",
             deadlock_1},
            {"Most FPS",
             "Also turns shadows, screen space shadows and displacement off, sets shaders to Low and renders noisy effects at half resolution.",
             deadlock_2},
        }},
        "",
        {},
    },
    {
        FmtKind::ValveText,
        "dota2",
        "Turns off Dota 2's ambient occlusion, extra light passes, specular, fog, tree wind, ambient creatures and cloth, and VSync.",
        "Your resolution, render quality, camera and hotkeys stay the same. Only options already in the file are changed.",
        "",
        {{
            {"Competitive",
             "Ambient occlusion, additive light pass, specular and bloom, height fog, anti-aliasing, tree wind, ambient creatures and cloth, animated portrait and VSync off; cheap water on. Shadows and textures stay.",
             dota2_1},
            {"Most FPS",
             "Also turns shadows, normal maps and grass off, and sets shaders to Low.",
             dota2_2},
        }},
        "",
        {},
    },
    {
        FmtKind::UnrealIni,
        "pubg",
        "Lowers PUBG's post processing, shadows, effects and foliage, and turns off motion blur and VSync.",
        "Your resolution, FOV, sensitivity and keybinds stay the same.",
        "PUBG can bring back settings saved with your account when you log in. If that happens, apply again with the game closed.",
        {{
            {"Competitive",
             "Post processing, shadows, effects and foliage go to Very Low, motion blur and VSync off. Anti-aliasing, textures and view distance stay as they are, which is what most pros do.",
             pubg_1},
            {"Most FPS",
             "Every quality option goes to Very Low, anti-aliasing, textures and view distance too.",
             pubg_2},
        }},
        "[/Script/TslGame.TslGameUserSettings]",
        {},
    },
    {
        FmtKind::UnrealIni,
        "thefinals",
        "Lowers The Finals' shadows, global illumination, reflections, effects and post processing.",
        "Your resolution, sensitivity and binds stay the same.",
        "Game updates sometimes reset The Finals' graphics. If they change back, apply again with the game closed.",
        {{
            {"Competitive",
             "Shadows, lighting, reflections, effects, post processing, foliage and shading go to Low. Textures, view distance and anti-aliasing stay as they are.",
             unreal_1},
            {"Most FPS",
             "Every quality option goes to Low, textures, view distance and anti-aliasing too.",
             unreal_2},
        }},
        "",
        {},
    },
    {
        FmtKind::UnrealIni,
        "arcraiders",
        "Lowers Arc Raiders' shadows, global illumination, reflections, effects and post processing.",
        "Your resolution, sensitivity and binds stay the same.",
        "Game updates and the settings screen can rewrite this file. If settings change back, apply again with the game closed.",
        {{
            {"Competitive",
             "Shadows, lighting, reflections, effects, post processing, foliage and shading go to Low. Textures, view distance and anti-aliasing stay, so you can still spot raiders and machines far away.",
             unreal_1},
            {"Most FPS",
             "Every quality option goes to Low, textures, view distance and anti-aliasing too.",
             unreal_2},
        }},
        "",
        {},
    },
    {
        FmtKind::SpacedLines,
        "bf6",
        "Switches Battlefield 6 to a custom preset with low effects, lighting, post processing and reflections, and turns off film grain, vignette, chromatic aberration, motion blur and weapon depth of field.",
        "Your resolution, FOV, frame limit, upscaler, sensitivity, HUD colours and binds stay the same.",
        "Only options already in the file are changed.",
        {{
            {"Competitive",
             "Effects, lighting, post processing, volumetrics, reflections, ambient occlusion and undergrowth Low; film grain, vignette, chromatic aberration, lens distortion, motion blur, weapon depth of field and VSync off. Shadows, textures, texture filtering and meshes stay, so far soldiers do not pop in.",
             bf6_1},
            {"Most FPS",
             "Also sets shadows, sun and local light shadows, textures, texture filtering, meshes and terrain to Low.",
             bf6_2},
        }},
        "",
        {},
    },
    {
        FmtKind::Json,
        "tarkov",
        "Turns off Tarkov's shadows, screen space reflections, ambient occlusion, grass shadows, chromatic aberration, noise, blur and VSync.",
        "Overall visibility, object LOD, sharpening, high quality color, resolution and frame limits stay the same, so you still see players far away.",
        "",
        {{
            {"Competitive",
             "Shadows Low, screen space reflections and ambient occlusion off, grass shadows, chromatic aberration, noise, blur and VSync off. Textures, visibility distance and LOD stay as they are.",
             tarkov_1},
            {"Most FPS",
             "Also sets textures to Low and turns off anisotropic filtering.",
             tarkov_2},
        }},
        "",
        {},
    },
    {
        FmtKind::Blk,
        "warthunder",
        "Switches War Thunder to custom graphics with low shadows and water, and turns off ambient occlusion, reflections, motion blur, lens flares, haze and VSync.",
        "Your resolution, controls, sensitivity and grass stay the same.",
        "Only options already in the file are changed.",
        {{
            {"Competitive",
             "Shadows and water Low; ambient occlusion, screen space reflections, contact shadows, motion blur, lens flares, haze and VSync off. Textures and terrain stay as they are.",
             warthunder_1},
            {"Most FPS",
             "Also sets textures to Low and shadows to Ultra low.",
             warthunder_2},
        }},
        "",
        {},
    },
};

}  // namespace

// The array turns into a span that takes its length from the array type, so a row added to the
// table is counted without a change here. The view stays valid for the whole run, and callers
// can't modify the rows through it.
std::span<const GameFmt> all() { return table; }

// A plain scan, which is enough for 16 rows. The pointer leads into the table itself: it stays
// valid for the whole run and is not the caller's to free. Case counts, so cs2 is found but CS2 is
// not, and an empty id matches no row.
const GameFmt* find(std::string_view id) {
    // The reference is needed: with a copy, the address returned below would be that of a loop
    // variable that is gone after the return. If two rows ever had the same id, the earlier one
    // would win.
    for (auto& row : table)
        if (row.id == id) return &row;
    // An unknown id is an ordinary answer and not an error, so callers have to test the pointer
    // before using it.
    return nullptr;
}

}  // namespace games::fmt
