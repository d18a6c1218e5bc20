#include "app/src/core/show.h"

#include <cstdlib>
#include <memory>
#include <mutex>

namespace core {

namespace {
std::mutex mu;
std::function<void()>* cell = nullptr;  // filled at most once, never emptied
}  // namespace

void set_show_main(std::function<void()> f) {
    std::lock_guard lock(mu);
    if (!cell) cell = new std::function<void()>(std::move(f));
}

bool show_main() {
    std::function<void()>* f;
    {
        std::lock_guard lock(mu);
        f = cell;
    }
    if (!f) return false;
    (*f)();
    return true;
}

bool has_main() {
    std::lock_guard lock(mu);
    return cell != nullptr;
}

namespace {
std::function<std::optional<MainRect>()>* rect_hook = nullptr;  // filled at most once, never emptied
std::function<void()>* focus_hook = nullptr;                    // likewise
}  // namespace

void set_main_rect(std::function<std::optional<MainRect>()> f) {
    std::lock_guard lock(mu);
    if (!rect_hook) rect_hook = new std::function<std::optional<MainRect>()>(std::move(f));
}

std::optional<MainRect> main_rect() {
    std::function<std::optional<MainRect>()>* f;
    {
        std::lock_guard lock(mu);
        f = rect_hook;
    }
    if (!f) return std::nullopt;
    return (*f)();
}

void set_focus_main(std::function<void()> f) {
    std::lock_guard lock(mu);
    if (!focus_hook) focus_hook = new std::function<void()>(std::move(f));
}

bool focus_main() {
    std::function<void()>* f;
    {
        std::lock_guard lock(mu);
        f = focus_hook;
    }
    if (!f) return false;
    (*f)();
    return true;
}

namespace {
std::function<void(int)>* exit_hook = nullptr;
}  // namespace

void set_exit_app(std::function<void(int)> f) {
    std::lock_guard lock(mu);
    delete exit_hook;
    exit_hook = new std::function<void(int)>(std::move(f));
}

void exit_app(int code) {
    std::function<void(int)>* f;
    {
        std::lock_guard lock(mu);
        f = exit_hook;
    }
    if (f) (*f)(code);
    std::exit(code);
}

namespace {
using Emitter = std::shared_ptr<const std::function<bool(std::string_view, std::string_view)>>;
// shared so that an emitter being replaced stays alive for a thread emitting through it right now;
// the cell itself is never destroyed (work on the blocking pool may emit while the process ends)
Emitter& emit_hook() {
    static auto* cell = new Emitter;
    return *cell;
}
}  // namespace

void set_emit(std::function<bool(std::string_view, std::string_view)> f) {
    Emitter next = f ? std::make_shared<const std::function<bool(std::string_view, std::string_view)>>(std::move(f)) : nullptr;
    std::lock_guard lock(mu);
    emit_hook().swap(next);
}

bool emit(std::string_view event, std::string_view payload) {
    Emitter f;
    {
        std::lock_guard lock(mu);
        f = emit_hook();
    }
    return f && (*f)(event, payload);
}

}  // namespace core
