// The network and security checkup: reads only, sends nothing over the network, keeps nothing.
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "app/src/diag/check.h"

namespace netsec {

struct Checkup {
    std::vector<diag::Check> net;  // net, then wifi when produced, then dns when an adapter exists
    std::vector<diag::Check> sec;
    bool wifi = false;             // the chosen adapter is Wi-Fi
};

Checkup checkup();

// {"net": [...], "sec": [...], "wifi": bool}
nlohmann::ordered_json to_json(const Checkup& c);

// A REG_DWORD or REG_QWORD under HKEY_LOCAL_MACHINE (64-bit view), a DWORD widened; nothing on any error.
std::optional<std::uint64_t> reg_dword(std::string_view subkey, std::string_view name);

}  // namespace netsec
