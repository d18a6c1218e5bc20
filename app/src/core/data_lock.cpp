#include "app/src/core/data_lock.h"

#include <map>
#include <mutex>
#include <string>

#include "lib/config/config.h"
#include "platform/os/file_lock.h"
#include "platform/os/files.h"

namespace core {

struct DataLock::State {
    std::recursive_mutex mu;
    int depth = 0;  // nesting of the thread that holds mu
    os::FileLock file;
};

namespace {

DataLock::State& state_of(std::string_view file) {
    // never destroyed: a lock may be taken while the process ends
    static auto* mu = new std::mutex;
    static auto* all = new std::map<std::string, DataLock::State, std::less<>>;
    std::lock_guard lock(*mu);
    auto it = all->find(file);
    if (it == all->end()) it = all->try_emplace(std::string(file)).first;
    return it->second;
}

}  // namespace

DataLock::DataLock(std::string_view file) : s_(&state_of(file)) {
    s_->mu.lock();
    if (s_->depth++ == 0) {
        auto dir = config::dir();
        (void)os::create_dirs(dir);
        if (auto l = os::FileLock::acquire(dir / std::string(file))) s_->file = std::move(*l);
    }
}

DataLock::~DataLock() {
    if (--s_->depth == 0) s_->file.release();
    s_->mu.unlock();
}

}  // namespace core
