// Service state through the service manager.
#include <windows.h>

#include "platform/os/service_status.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace os::svc {

namespace {
// A plain function, since the wrapper below takes its address as a template argument.
inline void close_service(SC_HANDLE h) { ::CloseServiceHandle(h); }
using ServiceHandle = win32::Owned<SC_HANDLE, close_service, nullptr>;
}  // namespace

Status query(std::string_view service) {
    ServiceHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return {};
    // Reaching the manager sets the first member to true. A service that cannot be opened or
    // queried then leaves the state empty, which is also what an unknown service name gives.
    Status out{true, std::nullopt};
    auto name = win32::wide(service);
    ServiceHandle s(::OpenServiceW(manager.get(), name.c_str(), SERVICE_QUERY_STATUS));
    if (!s) return out;
    SERVICE_STATUS st{};
    if (::QueryServiceStatus(s.get(), &st)) out.state = st.dwCurrentState;
    return out;
}

}  // namespace os::svc
