// The built-in default patch: the patch text every new instance of the
// product loads before a host restores any state (reloadState).
//
// The text is data checked in as Pulsemire_DefaultPatchText.cpp. It is
// written by our own patch writer from the values the product ships with
// (writeDefaultPatch, run by the program pulsemire-default-patch), on a
// fresh engine of the product: every parameter the table does not list
// keeps its default. Its header names the module set "Velmora" and its
// modulation-source lists are the module set's own (29 sources, 5
// amplitude sources); the reader maps them by name onto this engine's
// sources, so the writer checks that every selector value it writes names
// the same source in both lists.
//
// Thread contract: the text is constant. writeDefaultPatch builds and
// engages an engine: main thread, outside any render.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Pulsemire {

// The checked-in text and its length (without the terminating zero).
extern const char kDefaultPatch[];
extern const int32_t kDefaultPatchLength;

// One value the default patch sets.
struct DefaultValue {
    std::string module, parameter;
    float value;
};
// Every value the default patch lists, in module order.
std::vector<DefaultValue> defaultPatchValues();

// The default patch as our writer writes it today. `missing` receives the
// "module:parameter" of every listed value this engine has no parameter
// for (modules not built yet); `problems` every selector value that would
// name another source in the module set's lists. Both may be null.
std::string writeDefaultPatch(std::vector<std::string>* missing,
                              std::vector<std::string>* problems);

// The C++ source of Pulsemire_DefaultPatchText.cpp for a patch text.
std::string defaultPatchSource(const std::string& text);

}  // namespace Pulsemire
