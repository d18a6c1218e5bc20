/*
 * Reads an exported profile file as text and puts one of its profiles through the same comparison
 * as the driver's own. After the size and content checks in import_nip, parse_nip cuts out
 * profiles and settings, nip_reader answers compare_rows, and nip_others gathers what the rows do
 * not cover. Elements are found by searching for exact tags, not by a full XML parser, so a tag
 * with attributes is not matched. The cut-out pieces are views into the caller's text, which has
 * to outlive them.
 */
#include "app/src/gpu/nip.h"

#include <algorithm>

#include "app/src/boost/catalogue.h"
#include "app/src/text/text.h"
#include "platform/os/text.h"

namespace gpu {

namespace {

// Reads an unsigned number that has to fill the whole text after one optional plus sign; empty
// text or a stray character gives nothing.
std::optional<std::uint32_t> digits(std::string_view s, unsigned base) {
    if (s.starts_with('+')) s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : s) {
        unsigned d;
        if (c >= '0' && c <= '9')
            d = unsigned(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = unsigned(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = unsigned(c - 'A' + 10);
        else
            return std::nullopt;
        if (d >= base) return std::nullopt;
        n = n * base + d;
        // Checked after each digit, so n is at most 0xFFFFFFFF before the next step and the
        // multiplication cannot overflow 64 bits. "4294967296" is refused at its last digit.
        if (n > 0xFFFFFFFFull) return std::nullopt;
    }
    return std::uint32_t(n);
}

bool is_hex_prefixed(std::string_view s) { return s.starts_with("0x") || s.starts_with("0X"); }

bool is_dword(std::string_view type) { return os::iequals_ascii(type, "Dword"); }

// Exports never declare a document type or entities; a file that does is not one.
bool declares_entities(std::string_view text) {
    auto lower = os::ascii_lower(text);
    return lower.find("<!doctype") != std::string::npos || lower.find("<!entity") != std::string::npos;
}

}  // namespace

std::optional<std::uint32_t> parse_id(std::string_view s) {
    // Without a prefix the id is decimal: "10" is 10, while "0x10" is 16.
    if (is_hex_prefixed(s)) return digits(s.substr(2), 16);
    return digits(s, 10);
}

std::optional<std::uint32_t> parse_number(std::string_view text) {
    auto s = text::trim(text);
    if (is_hex_prefixed(s)) return digits(std::string_view(s).substr(2), 16);
    if (auto n = digits(s, 10)) return n;
    // a negative number as the driver stores it: two's complement of 32 bits ("-1" is 0xFFFFFFFF); a
    // number beyond 32 bits is unreadable rather than wrapped
    if (!s.starts_with('-') || s.size() < 2 || s[1] == '+') return std::nullopt;
    auto magnitude = digits(std::string_view(s).substr(1), 10);
    // 0x80000000 is the largest magnitude a negative 32-bit number can have: "-2147483648" is
    // read, "-2147483649" is not.
    if (!magnitude || *magnitude > 0x80000000u) return std::nullopt;
    // Unsigned subtraction wraps by definition: "-10" gives 0xFFFFFFF6, the value the settings
    // table words as "High quality" for texture filtering.
    return std::uint32_t(0u - *magnitude);
}

// Gives the text between each opening tag and the first closing tag after it, in file order. The
// search resumes behind that closing tag, so results do not overlap, and an element without a
// closing tag ends it with what was found so far.
std::vector<std::string_view> xml_elements(std::string_view text, std::string_view tag) {
    std::vector<std::string_view> out;
    const std::string open = "<" + std::string(tag) + ">", close = "</" + std::string(tag) + ">";
    std::size_t at = 0;
    // The limit applies per call, so each profile's settings are counted separately.
    while (out.size() < nip_max_elements) {
        auto start = text.find(open, at);
        if (start == std::string_view::npos) break;
        start += open.size();
        auto end = text.find(close, start);
        if (end == std::string_view::npos) break;
        out.push_back(text.substr(start, end - start));
        at = end + close.size();
    }
    return out;
}

std::optional<std::string_view> xml_child(std::string_view text, std::string_view tag) {
    const std::string open = "<" + std::string(tag) + ">", close = "</" + std::string(tag) + ">";
    auto start = text.find(open);
    if (start == std::string_view::npos) return std::nullopt;
    start += open.size();
    auto end = text.find(close, start);
    if (end == std::string_view::npos) return std::nullopt;
    return text.substr(start, end - start);
}

std::optional<std::string> xml_unescape(std::optional<std::string_view> text) {
    // Absent text stays absent, so each caller can choose its own default.
    if (!text) return std::nullopt;
    auto s = text::trim(*text);
    text::replace_all(s, "&lt;", "<");
    text::replace_all(s, "&gt;", ">");
    text::replace_all(s, "&quot;", "\"");
    text::replace_all(s, "&apos;", "'");
    // The ampersand has to come last: "&amp;lt;" stands for the text "&lt;", and replacing it
    // first would turn that into "<".
    text::replace_all(s, "&amp;", "&");
    return s;
}

std::optional<NipSetting> nip_setting(std::string_view inner) {
    auto id_text = xml_child(inner, "SettingID");
    if (!id_text) return std::nullopt;
    auto id = parse_id(text::trim(*id_text));
    // A setting without a readable id is dropped by parse_nip, and the rest of its profile is
    // kept.
    if (!id) return std::nullopt;
    NipSetting s;
    s.id = *id;
    s.value = xml_unescape(xml_child(inner, "SettingValue")).value_or("");
    // A setting that names no type is taken as a Dword, so its value is still read as a number.
    s.type = xml_unescape(xml_child(inner, "ValueType")).value_or("Dword");
    s.name = xml_unescape(xml_child(inner, "SettingNameInfo")).value_or("");
    return s;
}

std::vector<NipProfile> parse_nip(std::string_view text) {
    std::vector<NipProfile> out;
    for (auto profile : xml_elements(text, "Profile")) {
        NipProfile p;
        p.name = xml_unescape(xml_child(profile, "ProfileName")).value_or("");
        for (auto setting : xml_elements(profile, "ProfileSetting"))
            if (auto s = nip_setting(setting)) p.settings.push_back(std::move(*s));
        out.push_back(std::move(p));
    }
    return out;
}

Reading nip_reader(const NipProfile& p, std::uint32_t id) {
    for (auto& s : p.settings)
        if (s.id == id && is_dword(s.type)) {
            if (auto v = parse_number(s.value)) return {Reading::held, *v};
            return {};
        }
    return {};
}

std::vector<OtherSetting> nip_others(const NipProfile& p) {
    std::vector<OtherSetting> out;
    auto ids = boost::nvidia_ids();
    for (auto& s : p.settings) {
        // The limit counts settings already listed, not those skipped because a row covers them.
        if (out.size() == nip_max_others) break;
        if (std::find(ids.begin(), ids.end(), s.id) != ids.end()) continue;
        OtherSetting o{hex8(s.id), std::string(setting_name(s.id)), ""};
        // The program's own name for a setting wins over the one in the file, which is cut to 80
        // characters.
        if (o.name.empty()) o.name = s.name.empty() ? "Unnamed setting" : text::first_chars(s.name, 80);
        if (is_dword(s.type)) {
            // A number that cannot be read leaves the value empty, but the setting is still
            // listed.
            if (auto v = parse_number(s.value)) o.value = value_label(s.id, *v);
        } else {
            o.value = text::first_chars(s.value, 60);
        }
        out.push_back(std::move(o));
    }
    return out;
}

std::expected<Compare, std::string> import_nip(std::string_view text) {
    // Size is tested first, so an oversized text is turned away before it is searched or copied to
    // lower case.
    if (text.size() > nip_max_bytes) return std::unexpected(std::string(text_nip_too_big));
    if (text.find("<Profile>") == std::string_view::npos || declares_entities(text))
        return std::unexpected(std::string(text_nip_not_export));
    auto profiles = parse_nip(text);
    // An opening tag without its closing one passes the search above but yields no profile.
    // Stopping here also makes front() below valid.
    if (profiles.empty()) return std::unexpected(std::string(text_nip_not_export));

    auto chosen = std::find_if(profiles.begin(), profiles.end(),
                               [](const NipProfile& p) { return os::iequals_ascii(p.name, "Base Profile"); });
    // This refers to an element of profiles, so that vector must not change while p is in use.
    const NipProfile& p = chosen != profiles.end() ? *chosen : profiles.front();

    Compare out;
    out.rows = compare_rows([&](std::uint32_t id) { return nip_reader(p, id); });
    // compare_rows words a missing value for the driver's profile. The text compared here has to
    // stay equal to the one it writes, or the replacement stops working.
    for (auto& r : out.rows)
        if (r.now == "Not set") r.now = "Not in the file";

    out.others = nip_others(p);

    // An empty list has already returned, so this means two or more, and the note tells the user
    // which profile was picked.
    if (profiles.size() != 1)
        out.note = "The file has " + std::to_string(profiles.size()) + " profiles. This compares \"" + p.name + "\".";
    out.source = p.name.empty() ? "Imported profile" : p.name;
    out.ok = true;
    return out;
}

}  // namespace gpu
