#include "app/src/core/data_lock.h"

#include <map>
#include <mutex>
#include <string>

#include "lib/config/config.h"
#include "platform/os/file_lock.h"
#include "platform/os/files.h"

namespace core {

struct DataLock::State {
    std::string file;
    std::recursive_mutex mu;
    int depth = 0;  // nesting of the thread that holds mu
    os::FileLock held;
};

namespace {

// One state per lock file, never destroyed: a lock may be taken while the process ends.
DataLock::State& state_of(std::string_view file) {
    static std::mutex mu;
    static auto* states = new std::map<std::string, DataLock::State*, std::less<>>;
    std::lock_guard lock(mu);
    auto it = states->find(file);
    if (it == states->end()) {
        auto* s = new DataLock::State;
        s->file = std::string(file);
        it = states->emplace(s->file, s).first;
    }
    return *it->second;
}

}  // namespace

DataLock::DataLock(std::string_view file) : s_(&state_of(file)) {
    s_->mu.lock();
    if (s_->depth++ == 0) {
        auto dir = config::dir();
        (void)os::create_dirs(dir);
        // without the lock file (a folder we cannot write) the threads of this process still take turns
        if (auto l = os::FileLock::acquire(dir / s_->file)) s_->held = std::move(*l);
    }
}

DataLock::~DataLock() {
    if (--s_->depth == 0) s_->held.release();
    s_->mu.unlock();
}

}  // namespace core
