// The built-in gaming PC's graphics card, named alike wherever Windows or the driver names it: the PCI
// device tree, the display class keys, the device lists, the display adapters and the driver's sensors.
#pragma once

namespace sim::card {

inline constexpr const char* name = "NVIDIA GeForce RTX 4070 SUPER";
inline constexpr const char* hardware_id = "PCI\\VEN_10DE&DEV_2783&SUBSYS_51101458&REV_A1";
inline constexpr const char* device = "VEN_10DE&DEV_2783&SUBSYS_51101458&REV_A1";  // its PCI device key
inline constexpr const char* instance = "4&2c4a5b1f&0&0008";                        // its instance key
inline constexpr const char* instance_id = "PCI\\VEN_10DE&DEV_2783&SUBSYS_51101458&REV_A1\\4&2c4a5b1f&0&0008";
// its sound device, a function of the same card
inline constexpr const char* audio_device = "VEN_10DE&DEV_22BC&SUBSYS_51101458&REV_A1";

}  // namespace sim::card
