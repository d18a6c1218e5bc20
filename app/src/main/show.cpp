/*
 * Keeps two process-wide callbacks under one mutex. The pointer is read under the lock and the
 * call made after its release, so a slow callback does not hold up others.
 */
#include "show.h"

#include <cstdlib>
#include <mutex>

namespace shell {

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
    // Reached without a hook and also when the hook returns, so this function never does.
    std::exit(code);
}

}  // namespace shell
