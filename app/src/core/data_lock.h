// A lock for a load-change-save sequence on a file of the data folder, across the threads of this
// process and across the program's processes (the window, the agent, a test's children), through a
// small lock file beside the state file. It nests within one thread, so a caller holding it may call
// code that takes it too. Without the lock file (a folder that cannot be written) the threads of this
// process are still kept apart.
#pragma once
#include <string_view>

namespace core {

class DataLock {
public:
    // `file`: the lock file's name in the data folder ("boosts.json.lock"); one lock per name.
    explicit DataLock(std::string_view file);
    ~DataLock();
    DataLock(const DataLock&) = delete;
    DataLock& operator=(const DataLock&) = delete;

    struct State;

private:
    State* s_;
};

}  // namespace core
