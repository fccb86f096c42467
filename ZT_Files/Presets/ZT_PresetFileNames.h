// Small file-name tests used across the preset layers.
//
// Thread contract: pure functions; any thread but the audio thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The most bytes read of a preset file to index it or judge its type: the
// meta block and the header keys stand at its head, and factory patches
// are about 6 kB.
inline constexpr size_t kPresetReadLimit = size_t(1) << 20;
// The largest patch text the programs read whole as a patch (factory
// patches are about 6 kB, a state with long scripts some 100 kB): a file
// past it is refused before it is read.
inline constexpr size_t kMaxPatchTextBytes = size_t(16) << 20;

// The format code (ZT_Presets::PresetFormat) of a file name or path, an
// extension with its dot, or an extension without it: ".vpt" 1, ".aupreset"
// 3, ".fxp" 4, ".vstpreset" 5, ".tfx" 7; anything else 0 (the NKS files
// included: the database does not index them). Exact, case-sensitive.
int32_t presetFormatFromExtension(std::string_view text);

// False when the file name (the last path element) begins with "._" (the
// resource-fork companions other systems leave beside files).
bool isVisiblePresetFileName(std::string_view path);

// The extension is exactly ".vpt" and the name is visible.
bool isTextPresetFile(std::string_view path);

// The extension is one of ".vpt", ".aupreset", ".fxp", ".vstpreset",
// ".nksf", ".nksfx", ".tfx" (exact, case-sensitive).
bool isPresetFile(std::string_view path);

// "None" for -1, "Junk" for 0, "Favourite <n>" for 1 to 98, "?" otherwise:
// the names of the favourite marks (the tags of the "Favourites" group).
std::string favouriteMarkName(int32_t mark);
