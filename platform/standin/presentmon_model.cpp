/*
 * Turns a PresentMon command line and a settings record into the text of a capture. parse_args
 * accepts or refuses the options, from_json fills the settings, frames makes the frame times from
 * them, and capture lays those times out as CSV rows under header(). No state outlives a call: the
 * noise generator belongs to one run of frames, so equal settings and length give equal times.
 */
#include "platform/standin/presentmon_model.h"

#include <charconv>

namespace standin {

namespace {

// The whole text has to be digits that fit 32 bits: "10s" stops at the s and is refused, and so
// are "", "-1" and "4294967296".
bool number(const std::string& s, std::uint32_t& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && p == s.data() + s.size();
}

void fixed(std::string& out, double v) {
    char buf[64];
    // to_chars ignores the locale, so the decimal mark stays a point and cannot be taken for a
    // column comma.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
    out.append(buf, r.ptr);
}

// A small deterministic generator, so that a model gives the same capture every time.
struct Noise {
    // Must start above 0: shifting and xoring 0 gives 0 again, and next() would return -1 for
    // ever.
    std::uint32_t x;
    // in [-1, 1]
    double next() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return double(x) / 2147483647.5 - 1.0;
    }
};

}  // namespace

std::optional<Args> parse_args(std::span<const std::string> a) {
    Args out;
    bool has_timed = false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto& o = a[i];
        // Moves i onto the value, so the loop does not read it as an option. Whatever follows is
        // taken: in "--output_file --timed" the file name is "--timed".
        auto value = [&]() -> const std::string* { return i + 1 < a.size() ? &a[++i] : nullptr; };
        if (o == "--process_name" || o == "--output_file" || o == "--session_name") {
            auto v = value();
            if (!v) return std::nullopt;
            (o == "--process_name" ? out.process : o == "--output_file" ? out.output : out.session) = *v;
        } else if (o == "--delay" || o == "--timed") {
            auto v = value();
            if (!v || !number(*v, o == "--delay" ? out.delay : out.timed)) return std::nullopt;
            // Remembers that the option was there, not its value, so "--timed 0" still counts as a
            // length given.
            has_timed = has_timed || o == "--timed";
        } else if (o == "--terminate_after_timed") {
            out.terminate_after_timed = true;
        } else if (o == "--no_console_stats") {
            out.no_console_stats = true;
        } else if (o == "--stop_existing_session") {
            out.stop_existing_session = true;
        } else {
            return std::nullopt;
        }
    }
    if (out.process.empty() || out.output.empty() || !has_timed) return std::nullopt;
    return out;
}

void to_json(nlohmann::ordered_json& j, const Settings& s) {
    j = {{"model", s.model},         {"fps", s.fps},   {"closed_at", s.closed_at},
         {"replay", s.replay},       {"run_ms", s.run_ms}, {"hang", s.hang},
         {"exit_code", s.exit_code}, {"seed", s.seed}};
}

// A value of the wrong type throws out of get_to, with the fields taken before it already changed;
// a caller that catches this needs a fresh Settings.
void from_json(const nlohmann::ordered_json& j, Settings& s) {
    auto take = [&](const char* k, auto& v) {
        if (auto it = j.find(k); it != j.end()) it->get_to(v);
    };
    take("model", s.model);
    take("fps", s.fps);
    take("closed_at", s.closed_at);
    take("replay", s.replay);
    take("run_ms", s.run_ms);
    take("hang", s.hang);
    take("exit_code", s.exit_code);
    take("seed", s.seed);
}

std::vector<double> frames(const Settings& s, double secs) {
    std::vector<double> out;
    // Written as a negation so that a NaN rate ends here too, as 0 and negative ones do.
    if (s.model == "replay" || s.model == "empty" || !(s.fps > 0)) return out;
    const double base = 1000.0 / s.fps;
    // "closed" with closed_at 0.5 and 10 seconds gives 5000 ms.
    const double until = (s.model == "closed" ? s.closed_at : 1.0) * secs * 1000.0;
    Noise noise{s.seed ? s.seed : 1};
    bool hitched = false;
    for (double t = 0; t < until;) {
        double ms = base * (1.0 + 0.03 * noise.next());
        // out.size() is the number of frames before this one, so the 97th, the 194th and so on are
        // long: about 13.3 ms instead of 4.17 at 240 fps.
        if (s.model == "stutter" && out.size() % 97 == 96) ms *= 3.2;
        if (s.model == "hitch" && !hitched && t >= until / 2) {
            ms = 250.0;
            hitched = true;
        }
        out.push_back(ms);
        t += ms;
    }
    return out;
}

std::string_view header() {
    return "Application,ProcessID,SwapChainAddress,PresentRuntime,SyncInterval,PresentFlags,AllowsTearing,"
           "PresentMode,FrameType,CPUStartTime,FrameTime,CPUBusy,CPUWait,GPULatency,GPUTime,GPUBusy,GPUWait,"
           "VideoBusy,DisplayLatency,DisplayedTime,AnimationError,AnimationTime,MsFlipDelay,"
           "AllInputToPhotonLatency,ClickToPhotonLatency";
}

std::string capture(std::string_view app, std::uint32_t pid, std::span<const double> frame_ms) {
    std::string out;
    out.reserve(64 + frame_ms.size() * 200);
    out += header();
    out += "\r\n";
    const std::string who = std::string(app) + "," + std::to_string(pid) + ",";
    double t = 1523.8172;  // the tool's clock when the recording starts
    double next_overlay = t + 500;
    for (double ms : frame_ms) {
        out += who;
        out += "0x000001F4C2A0B7A0,DXGI,0,512,1,Hardware: Independent Flip,Application,";
        fixed(out, t);
        // The order is that of the header from FrameTime to DisplayedTime. A 10 ms frame gives 7.7
        // busy and 2.3 waiting, which add up to the frame again.
        for (double v : {ms, ms * 0.77, ms * 0.23, 0.8812, ms * 0.72, ms * 0.71, ms * 0.01, 0.0, ms * 2.1 + 0.4, ms}) {
            out += ',';
            fixed(out, v);
        }
        out += ",NA,NA,NA,NA,NA\r\n";
        t += ms;
        if (t >= next_overlay) {
            out += who;
            out += "0x000001F4D91C5E20,DXGI,1,0,0,Composed: Flip,Application,";
            fixed(out, t);
            out += ",500.0000,1.2045,498.7955,0.5120,0.4410,0.4400,0.0010,0.0000,NA,NA,NA,NA,NA,NA,NA\r\n";
            // Steps from the due time and not from t, so late rows do not add up to a drift.
            next_overlay += 500;
        }
    }
    return out;
}

}  // namespace standin
