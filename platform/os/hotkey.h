// Global hotkeys. A program without windows waits on its thread's message queue: a thread timer
// (SetTimer without a window) and hotkeys registered without a window (RegisterHotKey(nullptr, id, ...));
// their messages are taken from the queue and not dispatched. Use a Queue only on the thread that made
// it. A program with windows registers its hotkey on a window instead (add_for), whose procedure gets
// WM_HOTKEY.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/os/error.h"

namespace os::hotkey {

// RegisterHotKey's modifier bits.
inline constexpr std::uint32_t mod_alt = 0x0001;
inline constexpr std::uint32_t mod_control = 0x0002;
inline constexpr std::uint32_t mod_shift = 0x0004;
inline constexpr std::uint32_t mod_norepeat = 0x4000;  // held keys send one press, not a stream

// ERROR_HOTKEY_ALREADY_REGISTERED: another program holds that key combination.
inline constexpr std::uint32_t ALREADY_REGISTERED = 1409;

enum class Event {
    timer,   // WM_TIMER of the queue's timer
    hotkey,  // WM_HOTKEY of any hotkey the queue registered
    ended,   // the queue cannot be read any more (GetMessageW below 1)
};

class Queue {
public:
    // Starts the thread timer; ok() tells whether it runs.
    explicit Queue(std::chrono::milliseconds period);
    ~Queue();  // stops the timer and unregisters what is still registered
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    [[nodiscard]] bool ok() const;
    [[nodiscard]] Result<void> add(std::uint32_t id, std::uint32_t modifiers, std::uint32_t vk);
    void remove(std::uint32_t id);
    // Blocks until the next timer tick or hotkey press.
    [[nodiscard]] Event wait();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// RegisterHotKey on one of the program's windows (os::wnd): WM_HOTKEY with `id` goes to its procedure.
// The registration ends with the window. ALREADY_REGISTERED when another program holds the keys.
[[nodiscard]] Result<void> add_for(std::uintptr_t window, std::uint32_t id, std::uint32_t modifiers, std::uint32_t vk);

}  // namespace os::hotkey
