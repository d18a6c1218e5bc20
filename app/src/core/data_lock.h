// A lock named by a file in the data folder, held by the threads of this process and by the program's
// processes (the window, the agent) in turn. It nests within one thread, so a holder may call code that
// takes the same lock again.
#pragma once
#include <string_view>

namespace core {

class DataLock {
public:
    // `file`: the lock file's name in the data folder ("boosts.json.lock"). Waits until this thread holds it.
    explicit DataLock(std::string_view file);
    ~DataLock();
    DataLock(const DataLock&) = delete;
    DataLock& operator=(const DataLock&) = delete;

    struct State;

private:
    State* s_;
};

}  // namespace core
