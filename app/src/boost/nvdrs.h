// A driver-settings session on the NVIDIA driver's base profile: opened for one read or write, destroyed
// with the object. The driver library comes from the system folder only (os::nvapi).
#pragma once
#include <optional>

#include "platform/os/nvapi_drs.h"

namespace boost {

class DriverSession {
public:
    DriverSession(DriverSession&& o) noexcept : session_(o.session_), base_(o.base_) { o.session_ = nullptr; }
    DriverSession& operator=(DriverSession&&) = delete;
    DriverSession(const DriverSession&) = delete;
    ~DriverSession();

    nvdrs::Session session() const { return session_; }
    nvdrs::Profile base() const { return base_; }

    // The driver function behind an interface id, typed; nullptr when the driver lacks it.
    template <class F>
    static F function(std::uint32_t id) {
        return reinterpret_cast<F>(query(id));
    }

private:
    friend std::optional<DriverSession> nvapi_base();
    DriverSession(nvdrs::Session s, nvdrs::Profile p) : session_(s), base_(p) {}
    static void* query(std::uint32_t id);
    nvdrs::Session session_ = nullptr;
    nvdrs::Profile base_ = nullptr;
};

// Initialises the driver, creates a session, loads the stored settings and finds the base profile;
// nothing when any step fails (a session made on the way is destroyed).
std::optional<DriverSession> nvapi_base();

}  // namespace boost
