// Peripherals: property buffers, vendor and product ids, the maker table, names and the list rules.
#include <gtest/gtest.h>

#include "app/src/gear/commands.h"
#include "app/src/gear/devices.h"
#include "platform/os/text.h"

namespace {

using namespace gear;

// The code under test reads properties as raw bytes, so the tests write text as UTF-16 and turn it
// into little-endian bytes here. A plain literal becomes a view that ends at its first zero; text
// that must keep zeros has to come as a std::u16string, which carries its own length.
std::vector<std::uint8_t> le(std::u16string_view s) {
    auto b = os::to_le_bytes(s);
    return {b.begin(), b.end()};
}

TEST(Gear, PropertyText) {
    EXPECT_EQ(prop_text(le(u"  Razer Huntsman Mini \0")), "Razer Huntsman Mini");
    // A list of two strings: 21 units, a zero, 12 units and two closing zeros make the 36 given as
    // length. Without the length the string would end at the first zero and the second id would
    // not be tested. Only the first entry comes back.
    EXPECT_EQ(prop_text(le(std::u16string(u"USB\\VID_046D&PID_C08B\0USB\\VID_046D\0\0", 36))), "USB\\VID_046D&PID_C08B");
    // A high surrogate with no partner is replaced by U+FFFD; the text before it is kept.
    EXPECT_EQ(prop_text(le(u"ab\xD800")), "ab\uFFFD");
    auto odd = le(u"ab");
    odd.push_back('c');  // an odd last byte is no whole unit
    EXPECT_EQ(prop_text(odd), "ab");
    EXPECT_EQ(prop_text({}), "");
}

TEST(Gear, VendorAndProductIds) {
    struct Case {
        const char* hwid;
        // No value here means that dev_info gives no device at all, whereas a missing product id
        // only leaves pid at 0.
        std::optional<std::uint16_t> vid;
        std::uint16_t pid;
    };
    // The id follows VID_ or VID&, and Bluetooth writes more digits before it: 0002046D and 02046D
    // must both give 046D, the last four. A vendor id that is too short or not hexadecimal drops
    // the device, even when a readable product id follows it.
    const Case cases[] = {
        {"HID\\VID_046D&PID_C08B&MI_00", 0x046D, 0xC08B},
        {"hid\\vid_1532&pid_0257", 0x1532, 0x0257},  // upper-cased first
        {"BTHENUM\\{00001124-0000-1000-8000-00805F9B34FB}_VID&0002046D_PID&B023", 0x046D, 0xB023},
        {"BTHLEDEVICE\\{00001812-0000-1000-8000-00805F9B34FB}_DEV_VID&02046D_PID&B034_REV&0007", 0x046D, 0xB034},
        {"HID\\VID_+46D&PID_C08B", 0x046D, 0xC08B},  // a leading plus is accepted
        {"HID\\VID_XYZW&PID_1234", std::nullopt, 0},
        {"HID\\VID_04", std::nullopt, 0},             // too short
        {"HID\\VID_046D", 0x046D, 0},                 // no product id
        {"ACPI\\PNP0303", std::nullopt, 0},
    };
    for (auto& c : cases) {
        os::devices::Entry e;
        // The sum is a std::u16string, so both zeros reach the buffer: one ends the id, the other
        // ends the list.
        e.hardware_id = le(os::to_utf16(c.hwid) + u'\0' + u'\0');
        e.device_desc = le(u"HID Keyboard Device");
        auto d = dev_info(e);
        // Checked before any access to the device. For ids that must be refused, both sides are
        // empty and the loop goes on to the next case.
        ASSERT_EQ(d.has_value(), c.vid.has_value()) << c.hwid;
        if (!d) continue;
        EXPECT_EQ(d->vid, *c.vid) << c.hwid;
        EXPECT_EQ(d->pid, c.pid) << c.hwid;
        EXPECT_EQ(d->name, "HID Keyboard Device");
    }
    // With all three texts set, the friendly name wins over the device description. The bus text
    // stays in a field of its own, where name_map can find a product name.
    os::devices::Entry named;
    named.hardware_id = le(u"USB\\VID_046D&PID_C08B");
    named.friendly_name = le(u"Gaming Mouse");
    named.device_desc = le(u"USB Input Device");
    named.bus_desc = le(u"G502 HERO");
    auto d = dev_info(named);
    EXPECT_EQ(d->name, "Gaming Mouse");
    EXPECT_EQ(d->bus_name, "G502 HERO");
}

TEST(Gear, MakerTableAndLinks) {
    struct Case {
        const char* name;
        std::uint16_t vid;
        std::optional<std::string_view> brand;
    };
    // The vendor id is mostly enough, but not for each row: 0x258A counts as Glorious only when
    // the name has that word, and "hyperx" in the name gives HyperX even under the id 0x1234. An
    // id outside the table, such as 0x045E, gives no maker.
    const Case cases[] = {
        {"G Pro", 0x046D, "Logitech"},        {"Cloud", 0x0951, "HyperX"},       {"HyperX Alloy", 0x03F0, "HyperX"},
        {"hyperx pulsefire", 0x1234, "HyperX"}, {"ROG Gladius", 0x0B05, "ASUS ROG"}, {"Rival", 0x1038, "SteelSeries"},
        {"Viper", 0x1532, "Razer"},           {"K70", 0x1B1C, "Corsair"},        {"Kone", 0x1E7D, "Roccat"},
        {"MM720", 0x2516, "Cooler Master"},   {"Model O Glorious", 0x258A, "Glorious"},
        {"Gaming Mouse", 0x258A, std::nullopt}, {"Wooting 60HE", 0x31E3, "Wooting"}, {"GMMK", 0x320F, "Glorious"},
        {"Q1", 0x3434, "Keychron"},           {"ULX", 0x361D, "Finalmouse"},     {"Mouse", 0x045E, std::nullopt},
    };
    for (auto& c : cases) {
        auto m = maker(c.name, c.vid);
        ASSERT_EQ(m.has_value(), c.brand.has_value()) << c.name;
        if (!m) continue;
        EXPECT_EQ(m->brand, *c.brand);
        EXPECT_EQ(app_link(m->brand), m->link);  // every maker's brand maps to its own link
    }
    EXPECT_EQ(maker("x", 0x046D)->app, "Logitech G HUB");
    EXPECT_EQ(app_link("Logitech"), "app:logitech");
    // The brand is compared exactly, case included, and the empty brand of an unbranded row finds
    // no link.
    EXPECT_EQ(app_link("logitech"), std::nullopt);
    EXPECT_EQ(app_link(""), std::nullopt);
}

TEST(Gear, GenericNames) {
    // A lone "mouse" or "Keyboard" says nothing about the product, and neither do the system's own
    // class names, one of them in German here.
    for (auto* n : {"", "HID-compliant mouse", "HID Keyboard Device", "USB Input Device", "USB Composite Device",
                    "HID-konformes Gerät", "Standard PS/2 Keyboard", "USB Receiver", "Wireless Receiver",
                    "Virtual HID Device", "HID-compliant consumer control device", "USB Audio Device", "mouse",
                    "Keyboard", "Generic USB Hub", "HID-compliant vendor-defined device"})
        EXPECT_TRUE(is_generic(n)) << n;
    // One word more is enough to make a name: "Keyboard K120" and "Gaming Mouse" both count as
    // real ones.
    for (auto* n : {"G502 HERO Gaming Mouse", "Razer Huntsman Mini", "Gaming Mouse", "Keyboard K120"})
        EXPECT_FALSE(is_generic(n)) << n;
}

// Three strings follow each other, so a swapped pair would still compile: the device's name, then
// the text from its bus, then the hardware id.
DevInfo dev(std::string name, std::string bus, std::string hwid, std::uint16_t vid, std::uint16_t pid) {
    return {std::move(name), std::move(bus), std::move(hwid), vid, pid};
}

TEST(Gear, ListRules) {
    // all devices: the USB parent reports the product name on its bus; the first non-generic text wins
    std::vector<DevInfo> all = {
        dev("USB Composite Device", "G502 HERO Gaming Mouse", "USB\\VID_046D&PID_C08B", 0x046D, 0xC08B),
        dev("Other name", "", "USB\\VID_046D&PID_C08B&MI_00", 0x046D, 0xC08B),
        dev("USB Composite Device", "USB Receiver", "USB\\VID_046D&PID_C547", 0x046D, 0xC547),
    };
    auto names = name_map(all);
    // The first device's own name is generic, so its bus text is taken. "Other name" has the same
    // ids but comes later and does not replace it.
    EXPECT_EQ(names.at({0x046D, 0xC08B}), "G502 HERO Gaming Mouse");
    // Both texts of the receiver are generic, so its ids get no entry and brand_tool has to find
    // another name for it.
    EXPECT_FALSE(names.count({0x046D, 0xC547}));

    // Eight devices go in and seven rows come out, as one pair of ids is repeated. The two devices
    // with vendor id 0 share their ids too, yet both stay.
    std::vector<DevInfo> mice = {
        dev("HID-compliant mouse", "", "HID\\VID_045E&PID_0040", 0x045E, 0x0040),   // unbranded, generic
        dev("Trackball Pro", "", "HID\\VID_1111&PID_0001", 0x1111, 0x0001),         // unbranded, named
        dev("HID-compliant mouse", "", "HID\\VID_046D&PID_C08B&MI_00", 0x046D, 0xC08B),
        dev("HID-compliant mouse", "", "HID\\VID_046D&PID_C547&MI_01", 0x046D, 0xC547),
        dev("HID-compliant mouse", "", "HID\\VID_046D&PID_C08B&MI_01", 0x046D, 0xC08B),  // same ids: dropped
        dev("Touchpad", "", "ACPI\\X&VID_0000&PID_0001", 0, 1),
        dev("Pen", "", "ACPI\\Y&VID_0000&PID_0001", 0, 1),                             // vid 0: never merged
        dev("Gaming Mouse", "", "HID\\VID_258A&PID_0036", 0x258A, 0x0036),            // 0x258A without the word
    };
    auto rows = brand_tool(names, mice, false);
    std::vector<std::string> order;
    for (auto& r : rows) order.push_back(r.name);
    // Branded rows come first, then unbranded rows with a real name, then generic ones; within a
    // group the input order stays. The receiver has no name in the map, so its row is called after
    // its brand, "Logitech device".
    EXPECT_EQ(order, (std::vector<std::string>{"G502 HERO Gaming Mouse", "Logitech device", "Trackball Pro", "Touchpad",
                                               "Pen", "Gaming Mouse", "HID-compliant mouse"}));
    EXPECT_EQ(rows[0], (Device{"G502 HERO Gaming Mouse", "Logitech", "Logitech G HUB", 0x046D, 0xC08B, "app:logitech"}));
    EXPECT_EQ(rows[5].brand, "");
    // A missing brand is an empty string, but a missing link is no value, which becomes null in
    // the JSON.
    EXPECT_EQ(rows[5].link, std::nullopt);

    // audio keeps only USB devices: no sound chip, no Bluetooth headset
    std::vector<DevInfo> audio = {
        dev("Realtek Audio", "", "HDAUDIO\\FUNC_01&VEN_10EC&DEV_0897&VID_10EC", 0x10EC, 0),
        dev("Headset", "", "BTHENUM\\{0000111E}_VID&00020951_PID&1234", 0x0951, 0x1234),
        dev("HyperX Cloud II Wireless", "", "USB\\VID_03F0&PID_018B&MI_00", 0x03F0, 0x018B),
    };
    // The third argument turns on the USB rule. The Bluetooth headset carries 0x0951, an id that
    // the maker table knows, so it is the bus and not the vendor that drops it.
    auto a = brand_tool(names, audio, true);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].brand, "HyperX");
}

TEST(Gear, AnswerJson) {
    Devices d{{{"G502", "Logitech", "Logitech G HUB", 0x046D, 0xC08B, "app:logitech"}},
              {},
              {{"USB Headset", "", "", 0x0D8C, 0x0014, std::nullopt}}};
    // Comparing the dumped text also fixes the order of the keys. Ids are written as decimal
    // numbers, 0x046D as 1133 and 0xC08B as 49291; an empty list stays as [] and a missing link is
    // null instead of being left out.
    EXPECT_EQ(to_json(d).dump(),
              R"({"mice":[{"name":"G502","brand":"Logitech","app":"Logitech G HUB","vid":1133,"pid":49291,)"
              R"("link":"app:logitech"}],"keyboards":[],"audio":[{"name":"USB Headset","brand":"","app":"","vid":3468,)"
              R"("pid":20,"link":null}]})");
}

}  // namespace
