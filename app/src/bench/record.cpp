/*
 * Records one benchmark run: checks the request, lets an external recorder run elevated, and turns
 * the capture it wrote into a stored result. record works in a fixed order: cheap checks, the
 * single-recording flag, the folder, the recorder, reading and deleting the capture, then
 * statistics and storage; a failing step ends it with a sentence for the user. presentmon_args
 * checks what goes on the command line, run_presentmon which file is started. An atomic flag
 * admits one recording at a time, and a mutex guards the replaceable recorder setup.
 */
#include "app/src/bench/record.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "app/src/bench/busy.h"
#include "app/src/bench/stats.h"
#include "app/src/boost/journal.h"
#include "app/src/diag/processes.h"
#include "app/src/games/catalogue.h"
#include "app/src/korv_mode/korv_mode.h"
#include "app/src/mon/procs.h"
#include "app/src/text/text.h"
#include "lib/config/config.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/os/hex.h"
#include "platform/os/installer_files.h"
#include "platform/os/process.h"
#include "platform/os/text.h"
#include "platform/os/walk.h"

namespace bench {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t min_secs = 10, max_secs = 120;

std::atomic<bool> busy{false};

// Cleared on every way out of a recording that took the flag, exceptions included.
struct Flag {
    Flag() = default;
    // A copy would clear the flag a second time, and the first time while the recording still
    // runs.
    Flag(const Flag&) = delete;
    Flag& operator=(const Flag&) = delete;
    ~Flag() { busy.store(false); }
};

std::mutex setup_mu;
std::optional<RecorderSetup> setup_override;

RecorderSetup setup() {
    // Hands out a copy, so a recorder already started is not affected by a later set_recorder.
    std::lock_guard lock(setup_mu);
    return setup_override.value_or(RecorderSetup{});
}

bool ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// A folder we may let an elevated program write into: the entry itself (a link is not followed) is a
// folder and not a symbolic link or junction.
bool normal_folder(const fs::path& p) {
    auto e = os::walk::info(p);
    return e && (e->attributes & os::walk::DIRECTORY) && !os::walk::name_surrogate(*e);
}

// Capture files of earlier recordings (ours are "capture-<id>-<random>.csv"); what cannot be deleted
// now, such as the file of a recorder that would not stop, is left: no new recording reads it.
void remove_old_captures(const fs::path& dir) {
    auto list = os::walk::list(dir);
    if (!list) return;
    for (auto& e : *list) {
        auto name = os::ascii_lower(e.name.string());
        if (name.starts_with("capture") && name.ends_with(".csv") && !(e.attributes & os::walk::DIRECTORY))
            (void)os::remove_file(dir / e.name);
    }
}

// Eight random hexadecimal digits, so that nobody can plant a file or link under the capture's name
// before the elevated recorder writes it.
std::string random_tag() {
    static const int once = sodium_init();
    (void)once;
    unsigned char b[4];
    randombytes_buf(b, sizeof b);
    return os::hex(std::span<const std::uint8_t>(b, sizeof b));
}

std::optional<std::string> sha256(os::HeldFile& f) {
    static const int once = sodium_init();
    (void)once;
    crypto_hash_sha256_state st;
    crypto_hash_sha256_init(&st);
    std::vector<char> buf(256 * 1024);
    while (true) {
        auto n = f.read(buf);
        // A failed read gives no digest at all rather than one of the part read so far.
        if (!n) return std::nullopt;
        if (*n == 0) break;
        crypto_hash_sha256_update(&st, reinterpret_cast<const unsigned char*>(buf.data()), *n);
    }
    unsigned char d[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&st, d);
    return os::hex(std::span<const std::uint8_t>(d, sizeof d));
}

std::vector<std::string> split_pins(std::string_view s) {
    std::vector<std::string> out;
    // Empty entries are dropped: "AB;;cd;" gives ab and cd, and an empty text gives no pins.
    while (!s.empty()) {
        auto semi = s.find(';');
        auto one = s.substr(0, semi);
        if (!one.empty()) out.push_back(os::ascii_lower(one));
        if (semi == std::string_view::npos) break;
        s.remove_prefix(semi + 1);
    }
    return out;
}

// A path fit to go inside double quotes on a command line.
bool capture_path_ok(const fs::path& capture) {
    std::u8string s;
    try {
        s = capture.u8string();
    } catch (const std::exception&) {
        return false;  // not convertible to text (an unpaired surrogate on Windows)
    }
    std::string_view p(reinterpret_cast<const char*>(s.data()), s.size());
    for (std::size_t i = 0; i < p.size();) {
        char32_t c = os::utf8_next(p, i);
        if (c == 0xFFFD || c == U'"' || c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    }
    return p.size() >= 4 && os::iequals_ascii(p.substr(p.size() - 4), ".csv");
}

}  // namespace

// Five characters means at least one before .exe. The first may not be a dash, which could pass
// for an option on the recorder's command line.
bool exe_name_ok(std::string_view n) {
    if (n.size() < 5 || n.size() > 64) return false;
    if (!os::iequals_ascii(n.substr(n.size() - 4), ".exe")) return false;
    if (n[0] == ' ' || n[0] == '.' || n[0] == '-') return false;
    return std::all_of(n.begin(), n.end(),
                       [](char c) { return ascii_alnum(c) || c == ' ' || c == '.' || c == '-' || c == '_'; });
}

std::expected<Subject, std::string> subject(std::string_view exe) {
    // Catalogue games take the catalogue's spelling and skip the name check here; presentmon_args
    // applies it to them later. Any other program gets an empty game id and is named after its
    // file: My Game.exe becomes My Game.
    if (auto* g = games::find_by_exe(exe)) {
        Subject s{std::string(g->id), std::string(g->name), std::string(exe)};
        for (auto e : g->exes)
            if (os::iequals_ascii(e, exe)) {
                s.exe = e;
                break;
            }
        return s;
    }
    if (!exe_name_ok(exe)) return std::unexpected(std::string(text_bad_name));
    return Subject{"", std::string(exe.substr(0, exe.size() - 4)), std::string(exe)};
}

std::expected<std::vector<std::string>, std::string> presentmon_args(std::string_view exe, std::uint32_t secs,
                                                                     const fs::path& capture) {
    if (!exe_name_ok(exe)) return std::unexpected(std::string(text_bad_name));
    if (secs < min_secs || secs > max_secs) return std::unexpected(std::string(text_bad_secs));
    if (!capture_path_ok(capture)) return std::unexpected(std::string(text_odd_name));
    const auto path = capture.u8string();
    return std::vector<std::string>{"--process_name",
                                    std::string(exe),
                                    "--output_file",
                                    std::string(reinterpret_cast<const char*>(path.data()), path.size()),
                                    "--delay",
                                    "5",
                                    "--timed",
                                    std::to_string(secs),
                                    "--terminate_after_timed",
                                    "--no_console_stats",
                                    "--session_name",
                                    "KorvelinBench",
                                    "--stop_existing_session"};
}

std::string capture_sentence(CaptureError e, std::string_view name) {
    switch (e) {
        // Also the result when no capture file was written, since read_capture_file answers
        // not_text for a file it cannot open.
        case CaptureError::not_text:
            return "No frames were recorded. Keep " + std::string(name) + " open and on screen while it records.";
        case CaptureError::no_columns: return std::string(text_unreadable);
        case CaptureError::too_many: return std::string(text_too_big);
    }
    return std::string(text_unreadable);
}

void set_recorder(std::optional<RecorderSetup> s) {
    std::lock_guard lock(setup_mu);
    setup_override = std::move(s);
}

std::expected<void, std::string> run_presentmon(const std::vector<std::string>& args, std::uint32_t secs) {
    const auto s = setup();
    const auto exe = (s.dir.empty() ? os::exe_dir() : s.dir) / "PresentMon.exe";
    // Held open without write sharing from the check until it has ended, so the file that runs elevated
    // is the one whose digest was checked: a program of this user cannot swap it in between.
    auto held = os::HeldFile::open(exe);
    if (!held) return std::unexpected(std::string(text_missing));
    auto digest = sha256(*held);
    if (!digest) return std::unexpected(std::string(text_missing));
    const auto pins = s.pins.empty() ? split_pins(built_recorder_pins()) : s.pins;
    // Without any pins nothing matches and nothing is started. The comparison is exact: split_pins
    // lower-cases the built-in pins, while those of a setup are taken as they are.
    if (std::find(pins.begin(), pins.end(), *digest) == pins.end()) return std::unexpected(std::string(text_not_ours));

    os::proc::Launch l{exe, args, "runas", true};
    // For 60 seconds of recording the limit is 85: 25 more, of which the recorder's --delay takes
    // 5. `secs` is not range-checked here, so the product is formed in 64 bits.
    auto wait = s.wait.value_or(std::chrono::milliseconds(std::uint64_t(secs) * 1000 + 25000));
    auto r = os::proc::run(l, wait, true);
    if (!r) return std::unexpected(std::string(r.error().code == os::CANCELLED ? text_declined : text_no_start));
    // Success means only that the recorder ended; whether it recorded anything is judged later
    // from the capture.
    if (!r->finished) return std::unexpected(std::string(r->stopped ? text_too_long : text_not_stopped));
    return {};
}

bool recording() { return busy.load(); }

std::expected<Run, std::string> record(std::string_view exe, std::uint32_t secs, std::string_view label) {
    if (!label_ok(label)) return std::unexpected(std::string(text_unknown_label));
    if (secs < min_secs || secs > max_secs) return std::unexpected(std::string(text_bad_secs));
    auto subj = subject(exe);
    if (!subj) return std::unexpected(subj.error());
    // running also gives nothing when the process list cannot be taken, so the recording is
    // refused then too, unlike in the check after the recording.
    if (running({subj->exe}).empty())
        return std::unexpected(subj->name + " is not running. Start the game first, then press Record.");

    // Tests and sets in one step, so of two simultaneous calls one is refused. The Flag must come
    // after it: built earlier, it would clear the other recording's flag when this call is turned
    // away.
    if (busy.exchange(true)) return std::unexpected(std::string(text_busy));
    Flag flag;

    const auto dir = config::dir() / "bench";
    if (!os::create_dirs(dir)) return std::unexpected(std::string(text_no_folder));
    // The parent is checked too, because a link there would lead the path elsewhere even if `dir`
    // itself is a plain folder.
    const auto parent = dir.has_parent_path() ? dir.parent_path() : dir;
    if (!normal_folder(dir) || !normal_folder(parent)) return std::unexpected(std::string(text_odd_folder));
    // Runs after the folder checks, so that a linked folder is refused before anything is deleted,
    // and with the flag held, so that it does not remove the capture of another recording in this
    // process.
    remove_old_captures(dir);

    Run run;
    // Milliseconds serve as the id and in the capture's name; `started` is the same moment in
    // whole seconds: 1700000000123 becomes 1700000000.
    run.id = korv_mode::now_ms();
    run.started = run.id / 1000;
    run.game = subj->game;
    run.name = subj->name;
    run.exe = subj->exe;
    run.label = label;
    run.secs = secs;

    const auto capture = dir / ("capture-" + std::to_string(run.id) + "-" + random_tag() + ".csv");
    auto args = presentmon_args(subj->exe, secs, capture);
    if (!args) return std::unexpected(args.error());
    // A failure leaves before the delete below; the clean-up of the next recording takes any file
    // left behind.
    if (auto r = run_presentmon(*args, secs); !r) return std::unexpected(r.error());

    // Read now but judged later: the file is deleted whatever the reading gave, and a closed game
    // is reported ahead of a problem with the frames.
    auto frames = read_capture_file(capture);
    (void)os::remove_file(capture);
    // A game that closed during the recording leaves a short capture that would pass for a whole run.
    // (When the process list cannot be taken the recording is judged by its frames alone.)
    if (auto still = diag::find_processes(std::vector<std::string>{text::lower(subj->exe)}); still && still->empty())
        return std::unexpected(subj->name + " closed during the recording, so nothing was kept. Keep it open until "
                                            "the recording ends.");
    if (!frames) return std::unexpected(capture_sentence(frames.error(), subj->name));
    auto st = stats(*frames);
    if (!st)
        return std::unexpected("Too few frames were recorded. Keep " + subj->name +
                               " on screen and playing while it records.");
    run.stats = *st;
    run.trace = trace(*frames);
    run.curve = curve(*frames);

    // Taken after the recording, so these are the closable programs listed at its end, eight at
    // most.
    for (auto& h : heavy_apps(mon::process_table(), subj->exe))
        if (h.can_close) run.heavy.push_back(h.name);
    for (auto& [id, saved] : boost::load().boosts) run.boosts.push_back(id);

    // If storing fails the caller gets the error and not the run.
    if (auto k = keep(run); !k) return std::unexpected(k.error());
    return run;
}

}  // namespace bench
