/*
 * Runs one Defender quick scan and turns its outcome into a state and a sentence for the page.
 * run_scan guards the scan with a process-wide flag and brackets it with two events. Inside,
 * defender_scan first asks whether Defender is active, then finds the scanner, waits for it and
 * translates its exit code. Failures to run travel as error text, while verdicts, including an
 * inactive Defender, are ordinary results.
 */
#include "app/src/mon/defender.h"

#include <atomic>
#include <charconv>
#include <system_error>

#include "app/src/core/show.h"
#include "platform/os/env.h"
#include "platform/os/process.h"
#include "platform/os/registry.h"
#include "platform/os/service_status.h"
#include "platform/os/subfolders.h"

namespace mon {

nlohmann::ordered_json to_json(const ScanResult& r) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["state"] = r.state;
    j["text"] = r.text;
    return j;
}

std::optional<std::vector<std::uint32_t>> version_parts(std::string_view name) {
    std::vector<std::uint32_t> out;
    std::size_t start = 0;
    while (true) {
        auto end = name.find_first_of(".-", start);
        auto piece = name.substr(start, end == name.npos ? name.npos : end - start);
        // std::from_chars accepts no plus sign, so one is dropped first.
        if (piece.starts_with('+')) piece.remove_prefix(1);
        std::uint32_t v = 0;
        auto r = std::from_chars(piece.data(), piece.data() + piece.size(), v);
        // The whole piece must be a number: "4..18" fails on the empty piece, "11a" on the
        // leftover letter, and a value above 32 bits on the range error.
        if (piece.empty() || r.ec != std::errc() || r.ptr != piece.data() + piece.size()) return std::nullopt;
        out.push_back(v);
        if (end == name.npos) break;
        start = end + 1;
    }
    if (out.size() < 3) return std::nullopt;
    return out;
}

std::optional<std::string> newest_version(const std::vector<std::string>& names) {
    std::optional<std::string> best;
    std::vector<std::uint32_t> best_parts;
    for (auto& n : names) {
        auto parts = version_parts(n);
        if (!parts) continue;
        // lexicographic, a longer list beating its own prefix; >= lets the later name win a tie
        if (!best || !std::lexicographical_compare(parts->begin(), parts->end(), best_parts.begin(), best_parts.end())) {
            best = n;
            best_parts = std::move(*parts);
        }
    }
    return best;
}

std::optional<std::filesystem::path> find_scanner(const std::optional<std::filesystem::path>& program_data,
                                                  const std::optional<std::filesystem::path>& program_files) {
    // With an error code, a path that cannot be examined counts as no file instead of throwing.
    std::error_code ec;
    if (program_data) {
        auto platform = *program_data / "Microsoft" / "Windows Defender" / "Platform";
        if (auto name = newest_version(os::subfolders(platform))) {
            // Only the newest platform folder is tried; if the scanner is missing there, the
            // search goes on to Program Files, not to an older version.
            auto candidate = platform / *name / "MpCmdRun.exe";
            if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
        }
    }
    if (program_files) {
        auto candidate = *program_files / "Windows Defender" / "MpCmdRun.exe";
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

ScanResult scan_result(std::uint32_t exit_code) {
    switch (exit_code) {
        case 0: return {"clean", "Quick scan finished. No threats found."};
        case 2: return {"threats", "Defender found something. Open Windows Security to see what it found and remove it."};
        default:
            // Shown as a signed number, so 0xFFFFFFFF reads as -1.
            return {"error", "The scan stopped with code " + std::to_string(std::int32_t(exit_code)) +
                                 ". Open Windows Security and run a quick scan from there."};
    }
}

bool defender_active() {
    auto s = os::svc::query("WinDefend");
    if (!s.manager) return true;  // the service manager cannot be asked: go on and look for the scanner
    if (!s.state || *s.state != os::svc::running) return false;
    auto passive = os::reg::get_dword(os::reg::Root::hklm, "SOFTWARE\\Microsoft\\Windows Defender", "PassiveMode");
    return !passive || *passive == 0;  // a value that cannot be read counts as active
}

ScanAnswer defender_scan() {
    if (!defender_active())
        return ScanResult{"other",
                          "Microsoft Defender is not your active antivirus. Run a quick scan from your own antivirus instead."};
    auto scanner = find_scanner(os::known_folder(os::Folder::program_data), os::known_folder(os::Folder::program_files));
    if (!scanner) return std::unexpected(std::string(scanner_missing));
    // Scan type 1 is Defender's quick scan.
    os::proc::Launch l{*scanner, {"-Scan", "-ScanType", "1"}, "open", true};
    auto r = os::proc::run(l, scan_limit, false);
    if (!r) return std::unexpected(r.error().text());
    // Checked before the exit code, which means something only once the scanner has ended.
    if (!r->finished) return std::unexpected(std::string(scan_too_long));
    return scan_result(r->code);
}

namespace {
std::atomic<bool> scanning{false};
}  // namespace

cmd::Answer run_scan(const std::function<ScanAnswer()>& scan) {
    // Testing and setting the flag is one atomic step, so of two simultaneous calls just one goes
    // on; the other leaves without sending events.
    if (scanning.exchange(true)) return std::unexpected(std::string(scan_busy));
    (void)core::emit("defender", "\"scanning\"");
    // Set beforehand, so that a scan that throws still has an answer.
    ScanAnswer r = std::unexpected(std::string(scan_failed));
    try {
        r = scan();
    } catch (...) {
        // the answer stays the fixed sentence; the flag is cleared below either way
    }
    // Cleared before "done" goes out, so a page that starts another scan on that event is not
    // refused as busy.
    scanning.store(false);
    (void)core::emit("defender", "\"done\"");
    if (!r) return std::unexpected(std::move(r.error()));
    return to_json(*r);
}

}  // namespace mon
