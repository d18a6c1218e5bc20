// The settings-file patcher: one reader per format, each a single pass over the lines that rewrites the
// value of a listed option where the format allows it and copies every other line byte for byte with
// its own line ending. Only the Unreal format adds options that are missing.
#include "app/src/games/fmt.h"

#include <algorithm>
#include <charconv>

#include "app/src/text/text.h"
#include "platform/os/text.h"

namespace games::fmt {

namespace {

using sv = std::string_view;

constexpr sv protected_words[] = {"sens",      "bind", "key",    "mouse",  "input", "account", "crosshair",
                                  "fov",       "resolution", "aim", "invert", "token", "password"};

constexpr sv bom = "\xEF\xBB\xBF";

// One line: its text and its ending ("\r\n", "\n", or "" for a last line without one). A "\r" that is
// not followed by "\n" belongs to the text.
struct Line {
    sv text, end;
};

std::vector<Line> split(sv t) {
    std::vector<Line> out;
    std::size_t at = 0;
    while (at < t.size()) {
        auto nl = t.find('\n', at);
        if (nl == sv::npos) {
            out.push_back({t.substr(at), {}});
            break;
        }
        auto stop = (nl > at && t[nl - 1] == '\r') ? nl - 1 : nl;
        out.push_back({t.substr(at, stop - at), t.substr(stop, nl + 1 - stop)});
        at = nl + 1;
    }
    return out;
}

// The offset after any Unicode white space starting at i.
std::size_t skip_white(sv s, std::size_t i) {
    while (i < s.size()) {
        auto next = i;
        if (!text::is_white_space(os::utf8_next(s, next))) break;
        i = next;
    }
    return i;
}

// s without white space at its end.
sv drop_white_end(sv s) {
    std::size_t keep = 0;
    for (std::size_t i = 0; i < s.size();) {
        bool white = text::is_white_space(os::utf8_next(s, i));
        if (!white) keep = i;
    }
    return s.substr(0, keep);
}

sv trim_white(sv s) { return drop_white_end(s.substr(skip_white(s, 0))); }

sv drop_boms(sv s) {
    while (s.starts_with(bom)) s.remove_prefix(bom.size());
    return s;
}

// The text a line is recognised by: leading byte-order marks, then white space at both ends, removed.
sv trimmed(sv line) { return trim_white(drop_boms(line)); }

bool ascii_blank(char c) { return c == ' ' || c == '\t'; }

const Pair* exact(std::span<const Pair> pairs, sv key) {
    for (auto& p : pairs)
        if (p.key == key) return &p;
    return nullptr;
}

// The Valve format compares keys without regard to ASCII case; the last matching pair wins.
const Pair* folded(std::span<const Pair> pairs, sv key) {
    const Pair* hit = nullptr;
    for (auto& p : pairs)
        if (os::iequals_ascii(p.key, key)) hit = &p;
    return hit;
}

// Rewrites each line through `fn` (nothing: the line stays) and joins the lines with their own endings.
template <class F>
std::string each_line(sv text, F&& fn) {
    std::string out;
    out.reserve(text.size() + 64);
    for (auto& l : split(text)) {
        if (auto changed = fn(l.text))
            out += *changed;
        else
            out += l.text;
        out += l.end;
    }
    return out;
}

std::string spliced(sv line, std::size_t from, std::size_t to, sv value) {
    std::string s;
    s.reserve(line.size() + value.size());
    s.append(line.substr(0, from));
    s.append(value);
    s.append(line.substr(to));
    return s;
}

bool is_json_scalar(sv token) {
    return token == "true" || token == "false" || decimal(token).has_value();
}

}  // namespace

bool is_protected(std::string_view key) {
    auto k = os::ascii_lower(key);
    for (auto w : protected_words)
        if (k.find(w) != std::string::npos) return true;
    return false;
}

std::vector<Pair> effective(const GameFmt& row, std::uint8_t level) {
    std::vector<Pair> out(row.levels[0].pairs.begin(), row.levels[0].pairs.end());
    if (level > 1) {
        for (auto& p : row.levels[1].pairs) {
            bool replaced = false;
            for (auto& q : out)
                if (q.key == p.key) {
                    q.value = p.value;
                    replaced = true;
                }
            if (!replaced) out.push_back(p);
        }
    }
    std::erase_if(out, [](const Pair& p) { return is_protected(p.key); });
    return out;
}

std::string patch(std::string_view id, std::uint8_t level, std::string_view text) {
    auto* row = find(id);
    return row ? patch(*row, level, text) : std::string(text);
}

std::string patch(const GameFmt& row, std::uint8_t level, std::string_view text) {
    auto pairs = effective(row, level);
    switch (row.format) {
        case FmtKind::UnrealIni: return patch_unreal(text, pairs, row.section);
        case FmtKind::ValveText: return patch_valve(text, pairs);
        case FmtKind::SectionIni: return patch_section_ini(text, pairs, row.prefixes);
        case FmtKind::SpacedLines: return patch_spaced(text, pairs);
        case FmtKind::Json: return patch_json(text, pairs);
        case FmtKind::Blk: return patch_blk(text, pairs);
    }
    return std::string(text);
}

// "key"<separator>"value"<rest>: the value between the two quotes after the key is replaced.
std::string patch_valve(std::string_view text, std::span<const Pair> pairs) {
    return each_line(text, [&](sv line) -> std::optional<std::string> {
        auto open = skip_white(line, 0);
        if (open >= line.size() || line[open] != '"') return std::nullopt;
        auto close = line.find('"', open + 1);
        if (close == sv::npos) return std::nullopt;
        auto* p = folded(pairs, line.substr(open + 1, close - open - 1));
        if (!p) return std::nullopt;
        auto v_open = line.find('"', close + 1);
        if (v_open == sv::npos) return std::nullopt;
        auto v_close = line.find('"', v_open + 1);
        if (v_close == sv::npos) return std::nullopt;
        return spliced(line, v_open + 1, v_close, p->value);
    });
}

// key=value under a [section] whose header begins with one of the prefixes; comments and other sections stay.
std::string patch_section_ini(std::string_view text, std::span<const Pair> pairs,
                              std::span<const std::string_view> prefixes) {
    sv section;
    return each_line(text, [&](sv line) -> std::optional<std::string> {
        auto t = trimmed(line);
        if (t.starts_with('[')) {
            section = t;
            return std::nullopt;
        }
        if (t.starts_with('#') || t.starts_with(';') || t.starts_with("//")) return std::nullopt;
        bool editable = false;
        for (auto pre : prefixes) editable = editable || (!section.empty() && section.starts_with(pre));
        if (!editable) return std::nullopt;
        auto eq = line.find('=');
        if (eq == sv::npos) return std::nullopt;
        auto* p = exact(pairs, trim_white(drop_boms(trim_white(line.substr(0, eq)))));
        if (!p) return std::nullopt;
        auto part = line.substr(eq + 1);
        auto lead = skip_white(part, 0);
        auto from = eq + 1 + lead;
        if (from < line.size() && line[from] == '"') {
            auto close = line.find('"', from + 1);
            if (close == sv::npos) return std::nullopt;
            return spliced(line, from + 1, close, p->value);
        }
        // the value and whatever follows it on the line give way to the new value; the white space that
        // ended the old value part stays
        auto rest = part.substr(lead);
        auto trail = rest.substr(drop_white_end(rest).size());
        std::string s(line.substr(0, from));
        s += p->value;
        s += trail;
        return s;
    });
}

// key<blanks>value: the first blank or tab ends the key; everything after the blanks is replaced.
std::string patch_spaced(std::string_view text, std::span<const Pair> pairs) {
    return each_line(text, [&](sv line) -> std::optional<std::string> {
        std::size_t k = 0;
        while (k < line.size() && !ascii_blank(line[k])) ++k;
        if (k == line.size() || k == 0) return std::nullopt;
        auto* p = exact(pairs, line.substr(0, k));
        if (!p) return std::nullopt;
        auto v = k;
        while (v < line.size() && ascii_blank(line[v])) ++v;
        return spliced(line, v, line.size(), p->value);
    });
}

// "key": value members of the top-level object, one per line; the value must be a string, true, false
// or a number, and only it is replaced.
std::string patch_json(std::string_view text, std::span<const Pair> pairs) {
    long depth = 0;  // carries over from line to line; strings do not
    return each_line(text, [&](sv line) -> std::optional<std::string> {
        auto start = depth;
        bool in_string = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            char c = line[i];
            if (in_string) {
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    in_string = false;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                --depth;
            } else if (c == '"') {
                in_string = true;
            }
        }
        if (start != 1) return std::nullopt;
        auto open = skip_white(line, 0);
        if (open >= line.size() || line[open] != '"') return std::nullopt;
        auto close = line.find('"', open + 1);
        if (close == sv::npos) return std::nullopt;
        auto* p = exact(pairs, line.substr(open + 1, close - open - 1));
        if (!p) return std::nullopt;
        auto colon = skip_white(line, close + 1);
        if (colon >= line.size() || line[colon] != ':') return std::nullopt;
        auto from = skip_white(line, colon + 1);
        std::size_t to;
        if (from < line.size() && line[from] == '"') {
            // the old string ends at the first quote that no backslash escapes
            to = sv::npos;
            for (auto i = from + 1; i < line.size(); ++i) {
                if (line[i] == '\\') {
                    ++i;
                } else if (line[i] == '"') {
                    to = i + 1;
                    break;
                }
            }
            if (to == sv::npos) return std::nullopt;
        } else {
            to = from;
            while (to < line.size() && line[to] != ',') {
                auto next = to;
                if (text::is_white_space(os::utf8_next(line, next))) break;
                to = next;
            }
            if (!is_json_scalar(line.substr(from, to - from))) return std::nullopt;
        }
        return spliced(line, from, to, p->value);
    });
}

// name:type=value lines inside name{ ... } blocks; the key is the block path, the name and the type.
std::string patch_blk(std::string_view text, std::span<const Pair> pairs) {
    std::vector<sv> blocks;
    return each_line(text, [&](sv line) -> std::optional<std::string> {
        auto t = trimmed(line);
        if (t.ends_with('{') && t.substr(0, t.size() - 1).find('=') == sv::npos) {
            blocks.push_back(trim_white(t.substr(0, t.size() - 1)));
            return std::nullopt;
        }
        if (t == "}") {
            if (!blocks.empty()) blocks.pop_back();
            return std::nullopt;
        }
        auto eq = t.find('=');
        if (eq == sv::npos) return std::nullopt;
        auto head = t.substr(0, eq);
        auto colon = head.find(':');
        if (colon == sv::npos) return std::nullopt;
        std::string key;
        for (auto b : blocks) {
            key += b;
            key += '/';
        }
        key += head;  // name, ':', type exactly as written
        auto* p = exact(pairs, key);
        if (!p) return std::nullopt;
        auto line_eq = line.find('=');
        return spliced(line, line_eq + 1, line.size(), p->value);
    });
}

// Unreal's GameUserSettings.ini: sg. options live in [ScalabilityGroups], the others in the game's
// user-settings section. Listed options are rewritten as key=value where they stand in the right section;
// the ones the file lacks are added after the last line of their section, or in a new section at the end.
std::string patch_unreal(std::string_view text, std::span<const Pair> pairs, std::string_view section) {
    const sv nl = text.find("\r\n") != sv::npos ? "\r\n" : "\n";
    constexpr sv scalability = "[ScalabilityGroups]";
    auto is_sg = [](sv key) { return key.starts_with("sg."); };
    auto is_user_section = [](sv s) { return os::ascii_lower(s).find("gameusersettings") != std::string::npos; };

    auto lines = split(text);
    std::vector<std::string> rewritten(lines.size());
    std::vector<bool> changed(lines.size(), false);
    std::vector<bool> written(pairs.size(), false);
    std::optional<std::size_t> sg_anchor, user_anchor;  // index of the line to insert after
    sv current;
    bool in_sg = false, in_user = false;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        auto t = trimmed(lines[n].text);
        if (t.empty()) continue;
        if (t.starts_with('[')) {
            current = t;
            in_sg = current == scalability;
            in_user = is_user_section(current);
        }
        if (in_sg) sg_anchor = n;
        if (in_user) user_anchor = n;
        if (t.starts_with(';') || t.starts_with('[')) continue;
        auto eq = t.find('=');
        if (eq == sv::npos) continue;
        auto key = trim_white(t.substr(0, eq));
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if (pairs[i].key != key) continue;
            if (is_sg(key) ? !in_sg : !in_user) break;
            std::string s(pairs[i].key);
            s += '=';
            s += pairs[i].value;
            rewritten[n] = std::move(s);
            changed[n] = true;
            written[i] = true;
            break;
        }
    }

    // the options still missing, in two groups, each key once
    std::vector<std::string> sg_add, user_add;
    std::vector<sv> seen;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (written[i] || std::find(seen.begin(), seen.end(), pairs[i].key) != seen.end()) continue;
        seen.push_back(pairs[i].key);
        auto line = std::string(pairs[i].key) + "=" + std::string(pairs[i].value);
        (is_sg(pairs[i].key) ? sg_add : user_add).push_back(std::move(line));
    }
    if (section.empty() && !user_anchor) user_add.clear();

    // the output as (text, ending) pieces; an ending left empty is filled in when joining
    struct Out {
        std::string text;
        sv end;
        bool original_last = false;
    };
    std::vector<Out> out;
    out.reserve(lines.size() + sg_add.size() + user_add.size() + 4);
    auto add_group = [&](const std::vector<std::string>& group) {
        for (auto& g : group) out.push_back({g, nl});
    };
    for (std::size_t n = 0; n < lines.size(); ++n) {
        out.push_back({changed[n] ? rewritten[n] : std::string(lines[n].text), lines[n].end, n + 1 == lines.size()});
        if (sg_anchor == n) add_group(sg_add);
        if (user_anchor == n) add_group(user_add);
    }
    auto append_section = [&](sv header, const std::vector<std::string>& group) {
        if (group.empty()) return;
        if (!out.empty() && !trimmed(out.back().text).empty()) out.push_back({"", nl});
        out.push_back({std::string(header), nl});
        add_group(group);
    };
    if (!user_anchor) append_section(section, user_add);
    if (!sg_anchor) append_section(scalability, sg_add);

    std::string joined;
    joined.reserve(text.size() + 64 * (sg_add.size() + user_add.size() + 2));
    bool final_break = text.empty() || text.ends_with('\n');
    for (std::size_t i = 0; i < out.size(); ++i) {
        joined += out[i].text;
        bool last = i + 1 == out.size();
        if (!last)
            joined += out[i].end.empty() ? nl : out[i].end;
        else if (out[i].original_last && !out[i].end.empty())
            joined += out[i].end;  // an untouched last line keeps its own ending
        else if (final_break)
            joined += nl;
    }
    return joined;
}

std::optional<std::string> value_of(std::string_view text, std::string_view key) {
    for (auto& l : split(text)) {
        auto t = trim_white(drop_boms(l.text));
        if (key.empty() || !t.starts_with(key) || t.size() == key.size()) continue;
        auto after = key.size();
        auto probe = after;
        auto c = os::utf8_next(t, probe);
        if (c == U'_' || text::is_letter_or_digit(c)) continue;
        auto v = skip_white(t, after);
        if (v < t.size() && t[v] == '=') ++v;
        auto value = trim_white(t.substr(v));
        if (value.empty()) continue;
        while (value.starts_with('"')) value.remove_prefix(1);
        while (value.ends_with('"')) value.remove_suffix(1);
        return std::string(value);
    }
    return std::nullopt;
}

std::optional<double> decimal(std::string_view s) { return os::decimal(trim_white(s)); }

}  // namespace games::fmt
