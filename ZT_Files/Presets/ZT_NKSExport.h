// One NKS preset file (".nksf" for the instrument, ".nksfx" for an effect
// build) from a patch text: the sound info from its meta block (the NKS
// preset converter), the plug-in id from the plug-in definition of the
// product, the controller pages from the engine's layout and the state as
// "#pgm=<name>" followed by the patch text.
//
// An engine that publishes no controller layout gets one page of its first
// eight published parameters, so an export never fails on an empty layout
// (the "NICA" chunk needs at least one page).
//
// The file is written beside its target under a temporary name, flushed
// and renamed over the target, so a failed export leaves an existing file
// as it was (ZT_WholeFile.h); a target that is no regular file is refused
// or, for an output the user named, written in place when it is a device
// or a FIFO, as `nonRegular` says.
//
// Thread contract: main thread (the list model, the command-line tool);
// never the audio thread.
#pragma once

#include <string>
#include <vector>

#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/ZT_ControllerLayout.h"

class ZT_IParameterProvider;
struct ZT_ProcessDescription;
namespace ZT_Tags {
class Description;
}

struct ZT_NKSExport {
    std::string name;                                    // the preset's name
    std::string patchText;                               // the engine's state, with its meta block
    const ZT_ProcessDescription* description = nullptr;  // sub name, isSynth
    const ZT_Tags::Description* tags = nullptr;          // its NKS mapping, or none
    std::vector<ZT_ControllerLayoutPage> layout;         // the engine's pages
    ZT_IParameterProvider* parameters = nullptr;         // for a page when there are none
};

// ".nksf" or ".nksfx" by the description's isSynth.
std::string nksExtension(const ZT_ProcessDescription& description);

// One page "Main" of the first eight published parameters (none without
// parameters).
std::vector<ZT_ControllerLayoutPage> defaultControllerLayout(ZT_IParameterProvider& parameters);

// The file's bytes, for a caller that writes them itself (a command line's
// output, opened before the work starts); false with the reason (logged as
// writeNKSPreset logs it) on failure.
bool nksPresetBytes(const ZT_NKSExport& input, std::string& bytes, std::string* error = nullptr);

// Writes the file; false with the reason (logged as the NKS export's
// "Error while trying to write nks file! ..." lines) on failure.
bool writeNKSPreset(const std::string& path, const ZT_NKSExport& input,
                    ZT_STD::NonRegularFile nonRegular, std::string* error = nullptr);
