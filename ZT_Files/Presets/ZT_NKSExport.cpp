/*
 * Turns a preset's patch text, tags and controller layout into the bytes of an NKS file and writes
 * them to a path. The writing function first has the whole file built in memory and touches the
 * output only once that has succeeded. Building fills one data object step by step, lets the NKS
 * writer save it into an anonymous memory file and reads that back. Standard exceptions thrown on
 * the way are caught in the building function, so callers see a false result and, if they passed a
 * string for it, the error text.
 */
#include "ZT_Files/Presets/ZT_NKSExport.h"

#include <boost/filesystem/operations.hpp>
#include <cstring>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ZT_Files/NKS/MsgPackKeyDefinitions.h"
#include "ZT_Files/NKS/NKS_Data.h"
#include "ZT_Files/NKS/NKS_File.h"
#include "ZT_Files/NKS/NKS_PresetConverter.h"
#include "ZT_Files/NKS/ZT_Exception.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/ZT_IParameterProvider.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_PluginDefinition.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "ZentrixFrame/ZT_parameter.h"

namespace fs = boost::filesystem;

std::string nksExtension(const ZT_ProcessDescription& description) {
    return description.isSynth ? ".nksf" : ".nksfx";
}

// Fills one page with the first eight parameters that have a published index, in parameter order.
// The result is empty when there are none, not a page with an empty section.
std::vector<ZT_ControllerLayoutPage> defaultControllerLayout(ZT_IParameterProvider& parameters) {
    std::vector<ZT_ControllerLayoutParameter> places;
    const int32_t count = parameters.getNumParameters(true);
    for (int32_t i = 0; i < count && places.size() < 8; ++i) {
        const ZT_parameter* p = parameters.getParamInfo(i, true);
        // A skipped parameter takes no place: if parameter 0 has index -1, the first place goes to
        // parameter 1.
        if (!p || p->publishedIndex < 0) continue;
        // The length is bounded by the array, so a name that fills it without a terminating zero
        // is not read past its end.
        places.emplace_back(std::string(p->longName, strnlen(p->longName, sizeof p->longName)),
                            p->publishedIndex);
    }
    if (places.empty()) return {};
    ZT_ControllerLayoutPage page;
    page.name = "Main";
    page.sections.emplace_back("Main", std::move(places));
    return {std::move(page)};
}

namespace {

// The NKS file's bytes. The RIFF writer saves only to a file it opens by
// name and then sizes and seeks, which a FIFO or a device named as the
// output cannot take: it writes into an anonymous file in memory (reached
// by its /proc name), and the bytes go to the output whole from there.
std::string nksFileBytes(NKS_Data& data) {
    const int fd = ::memfd_create("nks-export", MFD_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error(std::string("no memory file for the NKS file: ") +
                                 std::strerror(errno));
    // Closes the descriptor on the throwing paths too; it must stay open until the bytes are read
    // back, because the /proc name refers to it.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    NKS_File::writeFile("/proc/self/fd/" + std::to_string(fd), data);
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw std::runtime_error(std::strerror(errno));
    std::string bytes(size_t(st.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        // One read may return less than asked, so the loop goes on from the offset reached: with
        // 100 bytes wanted and 60 read, the next call asks for 40 at offset 60.
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended before the size fstat gave; without this exit the loop would
        // never finish.
        if (n <= 0) throw std::runtime_error("the NKS file could not be read back");
        done += size_t(n);
    }
    return bytes;
}

}  // namespace

// The caller's bytes are assigned only after every step has succeeded, so a false result leaves
// them as they were.
bool nksPresetBytes(const ZT_NKSExport& input, std::string& bytes, std::string* error) {
    const std::string sub =
        input.description
            ? std::string(input.description->sub,
                          strnlen(input.description->sub, sizeof input.description->sub))
            : std::string();
    try {
        NKS_Data data;
        if (const ZT_PluginDefinition* d = ZT_PluginDefinitions::findByName(sub.c_str())) {
            data.pluginInfo.setIntValue(&NKS_Key::PluginInfo::vstMagic, d->pluginCode);
        } else {
            // An unknown name does not stop the export; the plug-in id is just not set here.
            ZT_STD::printv("NOTE: no plug-in definition named '%s' for the NKS plug-in id",
                           sub.c_str());
        }
        NKS_PresetConverter::PresetInfo info;
        info.name = input.name;
        info.vendor = "Vorn";
        info.deviceType = input.description && input.description->isSynth ? "INST" : "FX";
        info.bankChain = {sub};
        std::optional<ZT_Tags::Description> none;
        // Declared outside the condition so that the reference below stays valid through the
        // conversion; it is filled only when the caller gave no tags.
        if (!input.tags) none.emplace();
        const ZT_Tags::Description& tags = input.tags ? *input.tags : *none;
        if (!NKS_PresetConverter::convert(&data, info, tags.mapping.get(), input.patchText.data(),
                                          input.patchText.size(), tags)) {
            ZT_STD::printv("NKS_PresetConverter::convert returned false with Preset %s",
                           input.name.c_str());
        }
        std::vector<ZT_ControllerLayoutPage> layout = input.layout;
        // A layout from the caller wins; the default is built only when that one is empty and
        // there are parameters to read.
        if (layout.empty() && input.parameters) layout = defaultControllerLayout(*input.parameters);
        data.controllerAssignments.buildFromLayout(layout);
        // The plug-in state begins with a line naming the preset, so "Pad" gives "#pgm=Pad" and a
        // line feed before the patch text; the converter above got the text without it.
        const std::string state = "#pgm=" + input.name + "\n" + input.patchText;
        data.setPluginState(state.data(), state.size());
        bytes = nksFileBytes(data);
        return true;
    } catch (const std::exception& e) {
        ZT_STD::printv("Error while trying to write nks file! %s\n", e.what());
        if (error) *error = e.what();
        return false;
    }
}

bool writeNKSPreset(const std::string& path, const ZT_NKSExport& input,
                    ZT_STD::NonRegularFile nonRegular, std::string* error) {
    std::string bytes;
    // A failure here has already been logged and its text stored, and the file at the path has not
    // been touched.
    if (!nksPresetBytes(input, bytes, error)) return false;
    ZT_STD::printv("saving nks preset %s", path.c_str());
    // Flushed before the rename, so a crash never leaves a cut file under
    // the preset's name; a new file gets the mode the user's umask gives, a
    // replaced one keeps its own.
    std::string why;
    if (ZT_STD::writeWholeFile(path, bytes, nonRegular, ZT_STD::kOutputFileMode, &why)) return true;
    ZT_STD::printv("Error while trying to write nks file! %s: %s\n",
                   ZT_STD::quotedFileName(path).c_str(), why.c_str());
    if (error) *error = why;
    return false;
}
