#include "ZT_Files/Presets/ZT_PresetFileNames.h"

#include <boost/filesystem/path.hpp>
#include <string>

#include "ZT_Files/Presets/ZT_PresetRecords.h"

namespace {

std::string_view fileNameOf(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The extension as a path element: from the file name's last dot on; none
// for a name without a dot and for "." and "..".
std::string extensionOf(std::string_view path) {
    return boost::filesystem::path(std::string(path)).extension().string();
}

}  // namespace

int32_t presetFormatFromExtension(std::string_view text) {
    std::string extension = extensionOf(text);
    if (extension.empty()) extension = std::string(text);
    if (extension.empty() || extension[0] != '.') extension.insert(0, 1, '.');
    using namespace ZT_Presets;
    if (extension == ".vpt") return kFormatVpt;
    if (extension == ".aupreset") return kFormatAuPreset;
    if (extension == ".fxp") return kFormatFxp;
    if (extension == ".vstpreset") return kFormatVstPreset;
    if (extension == ".tfx") return kFormatTfx;
    return kFormatNone;
}

bool isVisiblePresetFileName(std::string_view path) {
    return fileNameOf(path).substr(0, 2) != "._";
}

bool isTextPresetFile(std::string_view path) {
    return extensionOf(path) == ".vpt" && isVisiblePresetFileName(path);
}

bool isPresetFile(std::string_view path) {
    const std::string extension = extensionOf(path);
    for (const char* known :
         {".vpt", ".aupreset", ".fxp", ".vstpreset", ".nksf", ".nksfx", ".tfx"}) {
        if (extension == known) return true;
    }
    return false;
}

std::string favouriteMarkName(int32_t mark) {
    if (mark == -1) return "None";
    if (mark == 0) return "Junk";
    if (mark >= 1 && mark <= 98) return "Favourite " + std::to_string(mark);
    return "?";
}
