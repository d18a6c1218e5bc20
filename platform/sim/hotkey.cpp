// The message queue on the simulated PC: the timer runs on this process's monotonic clock; hotkeys are
// registered in the machine (so that a key combination has one owner across processes) and a press is
// a KeyPress that tests or the rehearsal add to the machine's `pressed` list.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "platform/os/hotkey.h"
#include "platform/sim/hotkey_owner.h"
#include "platform/sim/machine.h"

namespace sim {

bool process_alive(std::uint32_t pid) { return pid == 0 || ::kill(pid_t(pid), 0) == 0 || errno == EPERM; }

bool same_keys(std::uint32_t mods_a, std::uint32_t vk_a, std::uint32_t mods_b, std::uint32_t vk_b) {
    return (mods_a & ~os::hotkey::mod_norepeat) == (mods_b & ~os::hotkey::mod_norepeat) && vk_a == vk_b;
}

const HotkeyReg* press_owner(const Machine& m, const KeyPress& p) {
    for (auto& r : m.hotkeys.registered)
        if (process_alive(r.pid) && same_keys(r.modifiers, r.vk, p.modifiers, p.vk)) return &r;
    return nullptr;
}

}  // namespace sim

namespace os::hotkey {

namespace {

using clock = std::chrono::steady_clock;
using sim::same_keys;

std::atomic<std::uint64_t> serials{1};

std::uint32_t self() { return std::uint32_t(::getpid()); }

// Removes the registrations of processes that have ended; true when `r` may be added beside the rest.
bool free_for(sim::Machine& m, const sim::HotkeyReg& r) {
    auto& regs = m.hotkeys.registered;
    std::erase_if(regs, [](const sim::HotkeyReg& o) { return !sim::process_alive(o.pid); });
    for (auto& o : regs) {
        bool same_place = o.pid == r.pid && o.queue == r.queue && o.window == r.window && o.id == r.id;
        if (same_keys(o.modifiers, o.vk, r.modifiers, r.vk) || same_place) return false;
    }
    return true;
}

}  // namespace

struct Queue::Impl {
    std::chrono::milliseconds period;
    clock::time_point next;
    std::uint64_t serial = serials++;
};

Queue::Queue(std::chrono::milliseconds period) : impl_(std::make_unique<Impl>()) {
    impl_->period = period;
    impl_->next = clock::now() + period;
}

Queue::~Queue() {
    sim::write([&](sim::Machine& m) {
        std::erase_if(m.hotkeys.registered,
                      [&](const sim::HotkeyReg& r) { return r.pid == self() && r.queue == impl_->serial; });
    });
}

bool Queue::ok() const { return impl_->period.count() > 0; }

Result<void> Queue::add(std::uint32_t id, std::uint32_t modifiers, std::uint32_t vk) {
    return sim::write([&](sim::Machine& m) -> Result<void> {
        sim::HotkeyReg r{self(), impl_->serial, id, modifiers, vk, 0};
        if (!free_for(m, r)) return std::unexpected(error(ALREADY_REGISTERED));
        m.hotkeys.registered.push_back(r);
        return {};
    });
}

Result<void> add_for(std::uintptr_t window, std::uint32_t id, std::uint32_t modifiers, std::uint32_t vk) {
    return sim::write([&](sim::Machine& m) -> Result<void> {
        sim::HotkeyReg r{self(), 0, id, modifiers, vk, window};
        if (!free_for(m, r)) return std::unexpected(error(ALREADY_REGISTERED));
        m.hotkeys.registered.push_back(r);
        return {};
    });
}

void Queue::remove(std::uint32_t id) {
    sim::write([&](sim::Machine& m) {
        std::erase_if(m.hotkeys.registered, [&](const sim::HotkeyReg& r) {
            return r.pid == self() && r.queue == impl_->serial && r.id == id;
        });
    });
}

Event Queue::wait() {
    auto mine = [&](const sim::HotkeyReg& r) { return r.pid == self() && r.queue == impl_->serial; };
    while (true) {
        // only a press for this queue, or one that nobody registered, is taken off the list: presses for
        // another process's queue wait for that process
        bool take = sim::read([&](const sim::Machine& m) {
            return std::any_of(m.hotkeys.pressed.begin(), m.hotkeys.pressed.end(), [&](const sim::KeyPress& p) {
                auto r = sim::press_owner(m, p);
                return !r || mine(*r);
            });
        });
        if (take && sim::write([&](sim::Machine& m) {
                auto& pressed = m.hotkeys.pressed;
                // a press nobody registered goes nowhere, as on Windows
                std::erase_if(pressed, [&](const sim::KeyPress& p) { return !sim::press_owner(m, p); });
                for (auto it = pressed.begin(); it != pressed.end(); ++it) {
                    if (mine(*sim::press_owner(m, *it))) {
                        pressed.erase(it);
                        return true;
                    }
                }
                return false;
            }))
            return Event::hotkey;
        auto now = clock::now();
        if (now >= impl_->next) {
            impl_->next = now + impl_->period;  // like WM_TIMER: ticks missed while busy come as one
            return Event::timer;
        }
        std::this_thread::sleep_for(std::min<clock::duration>(impl_->next - now, std::chrono::milliseconds(10)));
    }
}

}  // namespace os::hotkey
