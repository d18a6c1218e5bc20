/*
 * Looks up the NVIDIA driver's settings functions by id and opens a session on the base profile,
 * which a DriverSession owns until its destructor closes it.
 */
#include "app/src/boost/nvdrs.h"

#include "platform/os/nvapi.h"

namespace boost {

void* DriverSession::query(std::uint32_t id) { return os::nvapi::query(id); }

DriverSession::~DriverSession() {
    // A moved-from object holds a null session, so only the last owner destroys it.
    if (!session_) return;
    if (auto destroy = function<nvdrs::DestroySession>(nvdrs::ID_DESTROY_SESSION)) destroy(session_);
}

std::optional<DriverSession> nvapi_base() {
    auto init = DriverSession::function<nvdrs::Initialize>(nvdrs::ID_INITIALIZE);
    if (!init || init() != nvdrs::OK) return std::nullopt;
    auto create = DriverSession::function<nvdrs::CreateSession>(nvdrs::ID_CREATE_SESSION);
    auto load = DriverSession::function<nvdrs::LoadSettings>(nvdrs::ID_LOAD_SETTINGS);
    auto get_base = DriverSession::function<nvdrs::GetBaseProfile>(nvdrs::ID_GET_BASE_PROFILE);
    // Checked before the session is created, so a driver lacking one of these leaves nothing to
    // clean up.
    if (!create || !load || !get_base) return std::nullopt;
    nvdrs::Session s = nullptr;
    if (create(&s) != nvdrs::OK || !s) return std::nullopt;
    DriverSession owned(s, nullptr);  // destroyed on every early return below
    if (load(s) != nvdrs::OK) return std::nullopt;
    nvdrs::Profile p = nullptr;
    if (get_base(s, &p) != nvdrs::OK || !p) return std::nullopt;
    owned.base_ = p;
    return std::optional<DriverSession>(std::move(owned));
}

}  // namespace boost
