// What this PC has that the boosts change (Facts), gathered in one read-only pass, and the exact list of
// edits each boost writes at a level on this PC (its plan).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/src/boost/edit.h"

namespace boost {

struct StartupItem {
    std::string name;    // a value name of the user's Run key, or a shortcut's file name with ".lnk"
    std::string source;  // "run" or "folder"
    bool operator==(const StartupItem&) const = default;
};

struct Nic {
    std::string subkey;  // four digits under the network adapter class key
    std::string name;    // the driver's description, or the adapter's friendly name
    std::vector<std::pair<std::string, Val>> props;  // power-saving properties the card's key holds
    bool physical = false;
    bool operator==(const Nic&) const = default;
};

struct Facts {
    std::uint32_t build = 0;
    std::string gpu;                // the graphics card the plans consider
    std::vector<std::string> gpus;  // "PCI\{device}\{instance}" of every display adapter, in order
    std::vector<StartupItem> apps;
    std::optional<Nic> wired;
    bool laptop = false;
    bool on_battery = false;
    bool hp_listed = false;         // High performance or Ultimate Performance is listed
};

inline constexpr std::string_view display_class = "{4d36e968-e325-11ce-bfc1-08002be10318}";
inline constexpr std::string_view net_class_key =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e972-e325-11ce-bfc1-08002be10318}";
inline constexpr std::string_view startup_approved = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved";
inline constexpr std::string_view run_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Never fails: whatever cannot be read is left empty. A failed power-status read counts as a desktop on
// mains power.
Facts facts();

// The pure parts of facts(), exposed for tests.
struct PciDevice {
    std::string device, instance;
    std::optional<Val> class_guid, service, desc;
};
// The PCI devices under HKLM SYSTEM\CurrentControlSet\Enum\PCI, in registry order (at most 256 devices
// and 256 instances of each).
std::vector<PciDevice> pci_devices();
// The display adapters among them: the display class, a service that is not "basicdisplay".
struct Adapter {
    std::string instance;  // "PCI\{device}\{instance}"
    std::string name;      // DeviceDesc after its last ";"
    std::string service;   // lower case
};
std::vector<Adapter> display_adapters(const std::vector<PciDevice>& devices);
void choose_gpus(const std::vector<PciDevice>& devices, Facts& f);
struct PowerReading {
    std::uint8_t ac_line = 255, battery_flag = 128;
};
void power_facts(const std::optional<PowerReading>& s, Facts& f);

// The edits of a boost at a level on this PC; nothing when the boost does not apply (and for "power",
// which switches plans instead).
std::optional<std::vector<Edit>> plan(std::string_view id, const Facts& f, const std::vector<std::string>& picks,
                                      std::uint8_t level);

std::optional<std::vector<Edit>> nic_edits(const Nic& nic);
std::vector<Edit> startup_edits(const std::vector<StartupItem>& items, std::uint8_t level,
                                const std::vector<std::string>& picks);

// The names of the edits whose place does not already hold the edit's value, in order.
std::vector<std::string> pending_names(const std::vector<Edit>& edits);
// Whether a place's value differs from the wanted one (absent against a value, other kinds, other bytes).
bool differs(const std::optional<Val>& now, const std::optional<Val>& want);

std::optional<std::string> machine_text(std::string_view path, std::string_view name);
std::vector<std::string> machine_subkeys(std::string_view path, std::size_t limit = 256);
// A value of HKCU "Control Panel\Mouse" as a signed number (a text, trimmed); 0 when it is not one.
std::int32_t mouse_number(std::string_view name);

// Four ASCII digits.
bool four_digits(std::string_view s);

}  // namespace boost

namespace net {

// The network card under the adapter class key's subkey; nothing when the subkey is not four digits or
// the key holds no "NetCfgInstanceId".
std::optional<boost::Nic> adapter_class_key(std::string_view subkey, std::string_view fallback_name);

}  // namespace net
