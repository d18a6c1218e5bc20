// Undo everything: every change Korvelin has recorded put back through the engine that owns it (the
// boosts of boosts.json, the games' lowered settings files, the NVIDIA profiles of gpu.json), then Korv
// Mode marked off. Every part runs even when an earlier one fails; what could not be put back stays
// recorded, so a later try or a single revert can still do it.
#pragma once
#include <cstddef>
#include <expected>
#include <string>

namespace shell {

// "Done. 1 change put back exactly as it was." / "Done. {n} changes put back exactly as they were.";
// "Nothing to undo. Your PC is all your own settings." for 0.
std::string undone_text(std::size_t n);

// The sentence, or as the error the failures of every part joined with one blank, each saying what was
// not put back.
std::expected<std::string, std::string> undo_all();

}  // namespace shell
