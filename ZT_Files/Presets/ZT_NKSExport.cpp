#include "ZT_Files/Presets/ZT_NKSExport.h"

#include "Platform/ZT_DataPlaces.h"

#include <boost/filesystem/operations.hpp>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <optional>
#include <unistd.h>

#include "ZT_Files/NKS/MsgPackKeyDefinitions.h"
#include "ZT_Files/NKS/NKS_Data.h"
#include "ZT_Files/NKS/NKS_File.h"
#include "ZT_Files/NKS/NKS_PresetConverter.h"
#include "ZT_Files/NKS/ZT_Exception.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZentrixFrame/ZT_IParameterProvider.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_PluginDefinition.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_parameter.h"

namespace fs = boost::filesystem;

std::string nksExtension(const ZT_ProcessDescription& description) {
    return description.isSynth ? ".nksf" : ".nksfx";
}

std::vector<ZT_ControllerLayoutPage> defaultControllerLayout(ZT_IParameterProvider& parameters) {
    std::vector<ZT_ControllerLayoutParameter> places;
    const int32_t count = parameters.getNumParameters(true);
    for (int32_t i = 0; i < count && places.size() < 8; ++i) {
        const ZT_parameter* p = parameters.getParamInfo(i, true);
        if (!p || p->publishedIndex < 0) continue;
        places.emplace_back(std::string(p->longName, strnlen(p->longName, sizeof p->longName)),
                            p->publishedIndex);
    }
    if (places.empty()) return {};
    ZT_ControllerLayoutPage page;
    page.name = "Main";
    page.sections.emplace_back("Main", std::move(places));
    return {std::move(page)};
}

bool writeNKSPreset(const std::string& path, const ZT_NKSExport& input, std::string* error) {
    const std::string sub =
        input.description
            ? std::string(input.description->sub,
                          strnlen(input.description->sub, sizeof input.description->sub))
            : std::string();
    const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
    auto fail = [&](const std::string& why) {
        ZT_STD::printv("Error while trying to write nks file! %s\n", why.c_str());
        if (error) *error = why;
        boost::system::error_code ec;
        fs::remove(temporary, ec);
        return false;
    };
    try {
        NKS_Data data;
        if (const ZT_PluginDefinition* d = ZT_PluginDefinitions::findByName(sub.c_str())) {
            data.pluginInfo.setIntValue(&NKS_Key::PluginInfo::vstMagic, d->pluginCode);
        } else {
            ZT_STD::printv("NOTE: no plug-in definition named '%s' for the NKS plug-in id",
                           sub.c_str());
        }
        NKS_PresetConverter::PresetInfo info;
        info.name = input.name;
        info.vendor = "Vorn";
        info.deviceType = input.description && input.description->isSynth ? "INST" : "FX";
        info.bankChain = {sub};
        std::optional<ZT_Tags::Description> none;
        if (!input.tags) none.emplace();
        const ZT_Tags::Description& tags = input.tags ? *input.tags : *none;
        if (!NKS_PresetConverter::convert(&data, info, tags.mapping.get(), input.patchText.data(),
                                          input.patchText.size(), tags)) {
            ZT_STD::printv("NKS_PresetConverter::convert returned false with Preset %s",
                           input.name.c_str());
        }
        std::vector<ZT_ControllerLayoutPage> layout = input.layout;
        if (layout.empty() && input.parameters) layout = defaultControllerLayout(*input.parameters);
        data.controllerAssignments.buildFromLayout(layout);
        const std::string state = "#pgm=" + input.name + "\n" + input.patchText;
        data.setPluginState(state.data(), state.size());
        ZT_STD::printv("saving nks preset %s", path.c_str());
        NKS_File::writeFile(temporary, data);
        // Flushed before the rename, so a crash never leaves a cut file
        // under the preset's name. The file gets the mode a new file gets
        // from the user's umask (the RIFF writer makes its own, 0640), or
        // the mode of the file it replaces.
        struct stat old {};
        const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777)
                                                            : (0666 & ~ZT_Platform::currentUmask());
        const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
            if (fd >= 0) ::close(fd);
            return fail("could not flush " + temporary);
        }
        ::close(fd);
        fs::rename(temporary, path);
        return true;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
