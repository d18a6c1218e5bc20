#include "app/src/core/write_ahead.h"

#include <atomic>
#include <chrono>

namespace core::ahead {

namespace {

std::atomic<void (*)(std::string_view)> hook{nullptr};

}  // namespace

Mark mark(std::string step, bool helper) { return Mark{std::move(step), now(), helper}; }

nlohmann::ordered_json mark_json(const Mark& m) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["step"] = m.step;
    j["since"] = m.since;
    j["helper"] = m.helper;
    return j;
}

std::optional<Mark> mark_from(const nlohmann::ordered_json& j) {
    if (!j.is_object()) return std::nullopt;
    auto step = j.find("step"), since = j.find("since"), helper = j.find("helper");
    if (step == j.end() || !step->is_string()) return std::nullopt;
    if (since == j.end() || !since->is_number_unsigned()) return std::nullopt;
    if (helper != j.end() && !helper->is_boolean()) return std::nullopt;
    return Mark{step->get<std::string>(), since->get<std::uint64_t>(), helper != j.end() && helper->get<bool>()};
}

Verdict verdict(const Mark& m, Found f, std::uint64_t now, bool helper_done) {
    if (f != Found::unchanged) return Verdict::keep;
    // a helper that may still be running could change the places after this look
    // (a mark far in the future is the clock set back: it says nothing about the helper)
    bool young = now < m.since + helper_window && m.since < now + helper_window;
    if (m.helper && !helper_done && young) return Verdict::wait;
    return Verdict::drop;
}

std::uint64_t now() {
    auto t = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return t < 0 ? 0 : std::uint64_t(t);
}

void step(std::string_view what) {
    if (auto h = hook.load()) h(what);
}

void set_step_hook(void (*h)(std::string_view)) { hook.store(h); }

}  // namespace core::ahead
