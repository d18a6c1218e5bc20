#include "show.h"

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

}  // namespace shell
