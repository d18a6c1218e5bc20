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
#include "platform/sim/machine.h"

namespace os::hotkey {

namespace {

using clock = std::chrono::steady_clock;

std::atomic<std::uint64_t> serials{1};

bool alive(std::uint32_t pid) { return pid == 0 || ::kill(pid_t(pid), 0) == 0 || errno == EPERM; }

bool same_keys(std::uint32_t mods_a, std::uint32_t vk_a, std::uint32_t mods_b, std::uint32_t vk_b) {
    return (mods_a & ~mod_norepeat) == (mods_b & ~mod_norepeat) && vk_a == vk_b;
}

std::uint32_t self() { return std::uint32_t(::getpid()); }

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
        auto& regs = m.hotkeys.registered;
        std::erase_if(regs, [](const sim::HotkeyReg& r) { return !alive(r.pid); });
        for (auto& r : regs) {
            bool mine = r.pid == self() && r.queue == impl_->serial;
            if (same_keys(r.modifiers, r.vk, modifiers, vk) || (mine && r.id == id))
                return std::unexpected(error(ALREADY_REGISTERED));
        }
        regs.push_back({self(), impl_->serial, id, modifiers, vk});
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
    auto owner = [](const sim::Machine& m, const sim::KeyPress& p) {
        auto& regs = m.hotkeys.registered;
        return std::find_if(regs.begin(), regs.end(), [&](const sim::HotkeyReg& r) {
            return alive(r.pid) && same_keys(r.modifiers, r.vk, p.modifiers, p.vk);
        });
    };
    auto mine = [&](const sim::HotkeyReg& r) { return r.pid == self() && r.queue == impl_->serial; };
    while (true) {
        // only a press for this queue, or one that nobody registered, is taken off the list: presses for
        // another process's queue wait for that process
        bool take = sim::read([&](const sim::Machine& m) {
            return std::any_of(m.hotkeys.pressed.begin(), m.hotkeys.pressed.end(), [&](const sim::KeyPress& p) {
                auto r = owner(m, p);
                return r == m.hotkeys.registered.end() || mine(*r);
            });
        });
        if (take && sim::write([&](sim::Machine& m) {
                auto& pressed = m.hotkeys.pressed;
                // a press nobody registered goes nowhere, as on Windows
                std::erase_if(pressed, [&](const sim::KeyPress& p) { return owner(m, p) == m.hotkeys.registered.end(); });
                for (auto it = pressed.begin(); it != pressed.end(); ++it) {
                    if (mine(*owner(m, *it))) {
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
