/*
 * Lists the built-in PC's devices, writes the registry keys of its display adapters, and turns the
 * device records into JSON and back. defaults() builds the list through one small helper, with
 * each USB parent placed before the entries that belong to it. adapter_registry() writes into the
 * Machine and is not reached from defaults(); the two share only the graphics card's name, so
 * other changes to the card may be needed in both.
 */
#include "platform/sim/state/devices.h"

#include "platform/sim/machine.h"
#include "platform/sim/state/json_fields.h"

namespace sim {

SIM_JSON(SimDevice, setup_class, hardware_ids, friendly, desc, bus_desc, present)

SIM_JSON(Devices, list, fails)

namespace {

// adapter_registry() spells this class id out again inside its key paths, so both places must
// agree.
constexpr const char* display = "{4d36e968-e325-11ce-bfc1-08002be10318}";
constexpr const char* mouse = "{4d36e96f-e325-11ce-bfc1-08002be10318}";
constexpr const char* keyboard = "{4d36e96b-e325-11ce-bfc1-08002be10318}";
constexpr const char* media = "{4d36e96c-e325-11ce-bfc1-08002be10318}";
constexpr const char* hid = "{745a17a0-74d3-11d0-b6fe-00a0c90f57da}";
constexpr const char* usb = "{36fc9e60-c465-11cf-8056-444553540000}";
constexpr const char* system = "{4d36e97d-e325-11ce-bfc1-08002be10318}";

constexpr const char* gpu_name = "NVIDIA GeForce RTX 4070 SUPER";

}  // namespace

void defaults(Devices& v) {
    // Appends and never clears, so v.list must arrive empty or the old entries stay in front.
    auto add = [&](const char* cls, std::vector<std::string> ids, const char* friendly, const char* desc,
                   const char* bus) { v.list.push_back({cls, std::move(ids), friendly, desc, bus, true}); };
    add(system, {"ACPI\\VEN_PNP&DEV_0A08", "ACPI\\PNP0A08", "*PNP0A08"}, "", "PCI Express Root Complex", "");
    // The same id with its revision, then without it, so a reader can match the card whatever its
    // revision.
    add(display, {"PCI\\VEN_10DE&DEV_2783&SUBSYS_51101458&REV_A1", "PCI\\VEN_10DE&DEV_2783&SUBSYS_51101458"}, "",
        gpu_name, "");
    add(media, {"HDAUDIO\\FUNC_01&VEN_10DE&DEV_00A5&SUBSYS_1458511A&REV_1001"}, "",
        "NVIDIA High Definition Audio", "");
    add(media, {"HDAUDIO\\FUNC_01&VEN_10EC&DEV_0897&SUBSYS_14629D75&REV_1000"}, "",
        "Realtek(R) Audio", "");
    add(usb, {"USB\\ROOT_HUB30&VID1022&PID15B6&REV0000", "USB\\ROOT_HUB30"}, "", "USB Root Hub (USB 3.0)", "");
    // the mouse: its USB parent reports the product name, the HID child only a generic one
    add(usb, {"USB\\VID_046D&PID_C08B&REV_2702", "USB\\VID_046D&PID_C08B"}, "", "USB Composite Device",
        "G502 HERO Gaming Mouse");
    add(hid, {"USB\\VID_046D&PID_C08B&REV_2702&MI_00", "USB\\VID_046D&PID_C08B&MI_00"}, "", "USB Input Device",
        "G502 HERO Gaming Mouse");
    // VID_046D and PID_C08B, repeated in all three mouse entries, are what lead from here to the
    // USB entries with the product name.
    add(mouse, {"HID\\VID_046D&PID_C08B&REV_2702&MI_00", "HID\\VID_046D&PID_C08B&MI_00"}, "", "HID-compliant mouse",
        "");
    // the keyboard, seen through two interfaces
    add(usb, {"USB\\VID_1532&PID_0257&REV_0200", "USB\\VID_1532&PID_0257"}, "", "USB Composite Device",
        "Razer Huntsman Mini");
    add(keyboard, {"HID\\VID_1532&PID_0257&REV_0200&MI_00", "HID\\VID_1532&PID_0257&MI_00"}, "",
        "HID Keyboard Device", "");
    // Same vendor and product as the entry before; only the interface (MI_01) and collection
    // (COL01) tell the two apart.
    add(keyboard, {"HID\\VID_1532&PID_0257&REV_0200&MI_01&COL01", "HID\\VID_1532&PID_0257&MI_01&COL01"}, "",
        "HID Keyboard Device", "");
    // the headset (HyperX under HP's vendor id)
    add(usb, {"USB\\VID_03F0&PID_018B&REV_0100", "USB\\VID_03F0&PID_018B"}, "", "USB Composite Device",
        "HyperX Cloud II Wireless");
    // Here the description holds the product name and the bus text is empty, the reverse of the
    // USB parent.
    add(media, {"USB\\VID_03F0&PID_018B&REV_0100&MI_00", "USB\\VID_03F0&PID_018B&MI_00"}, "",
        "HyperX Cloud II Wireless", "");
    v.fails = false;
}

void adapter_registry(Machine& m) {
    const char* k = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}\\0000";
    put(m, k, "DriverDesc", os::reg::sz(gpu_name));
    put(m, k, "ProviderName", os::reg::sz("NVIDIA"));
    put(m, k, "DriverVersion", os::reg::sz("32.0.15.6094"));
    put(m, k, "DriverDate", os::reg::sz("8-14-2024"));
    // Needs a 64-bit value: 12,878,610,432 bytes is 12,282 MB, more than a DWORD can hold.
    put(m, k, "HardwareInformation.qwMemorySize", os::reg::qword(12878610432ull));
    put(m, k, "HardwareInformation.AdapterString", os::reg::sz(gpu_name));
    // the display driver Windows keeps for remote sessions, which the checkup passes over
    const char* basic = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}\\0001";
    put(m, basic, "DriverDesc", os::reg::sz("Microsoft Remote Display Adapter"));
    put(m, basic, "DriverVersion", os::reg::sz("10.0.22621.3672"));
    put(m, basic, "DriverDate", os::reg::sz("6-21-2006"));
}

}  // namespace sim
