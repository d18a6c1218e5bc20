// The graphics group of the checkup (gpu_checks): Resizable BAR for the dedicated graphics card, read
// from the memory windows Windows gave it, and G-SYNC or FreeSync for the main screen. Read-only; never
// an error: what cannot be read gives the "could not tell" row or no row.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/boost/plans.h"
#include "app/src/diag/check.h"
#include "app/src/gpu/facts.h"

namespace gpu {

// The display adapters of the PCI device tree, in registry order.
std::vector<boost::Adapter> display_adapters();
// The dedicated card to measure: the first NVIDIA one, AMD "RX" or "Pro W", or Intel Arc.
std::optional<boost::Adapter> rebar_card(const std::vector<boost::Adapter>& adapters);
// The biggest window of the descriptors' data (allocation start at byte 8, end at byte 16), in bytes.
std::optional<std::uint64_t> largest_window(const std::vector<std::vector<std::uint8_t>>& descriptors);
// "{} MB" below 1 GiB (rounded down), else "{} GB" (to the nearest, halves up).
std::string size_text(std::uint64_t bytes);

diag::Check rebar_row(std::string_view card, std::optional<std::uint64_t> largest);
// Nothing unless the refresh rate is known or the card is NVIDIA's.
std::optional<diag::Check> vrr_row(std::string_view vendor, const MainScreen& main, Vrr state);

std::vector<diag::Check> checks();

}  // namespace gpu
