#include "Platform/ZT_DataPlaces.h"

#include "Platform/ZT_XdgDirs.h"

#include <dlfcn.h>
#include <link.h>

#include <boost/filesystem/operations.hpp>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace fs = boost::filesystem;

namespace ZT_Platform {

namespace {

// The places every build searches after the carried data and the user's
// data home: the default prefix of `cmake --install`, then a distribution's.
constexpr const char* kSystemDataRoots[] = {"/usr/local/share", "/usr/share"};

// An address inside this object file, for dladdr.
void dataPlacesAnchor() {}

}  // namespace

bool localDomainRootIsSet() {
    const char* v = std::getenv("ZT_LOCAL_DOMAIN_ROOT");
    return v != nullptr && *v != 0 && fs::path(v).is_absolute();
}

fs::path carriedDataRootFor(const fs::path& objectFile) {
    const fs::path folder = objectFile.parent_path();
    if (folder.parent_path().filename() == "Contents") return folder.parent_path() / "Resources";
    return folder / (objectFile.stem().string() + ".resources");
}

// Whether `address` lies in the process's program: the first object
// dl_iterate_phdr reports is the program, and the loader's name for it is
// no help (empty, or the name the shell found on PATH).
bool inProgram(uintptr_t address) {
    struct Probe {
        uintptr_t address;
        bool inside = false;
    } probe{address};
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* p = static_cast<Probe*>(data);
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD) continue;
                const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
                if (p->address >= start && p->address < start + segment.p_memsz) p->inside = true;
            }
            return 1;  // the program only
        },
        &probe);
    return probe.inside;
}

std::optional<LoadedObject> loadedObject() {
    const auto address = reinterpret_cast<uintptr_t>(&dataPlacesAnchor);
    boost::system::error_code ec;
    LoadedObject object;
    if (inProgram(address)) {
        object.file = fs::read_symlink("/proc/self/exe", ec);
        if (ec || object.file.empty()) return std::nullopt;
        object.isProgram = true;
        return object;
    }
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(address), &info) == 0 || info.dli_fname == nullptr ||
        *info.dli_fname == 0)
        return std::nullopt;
    object.file = fs::weakly_canonical(fs::absolute(info.dli_fname), ec);
    if (ec) object.file = fs::absolute(info.dli_fname);
    return object;
}

std::vector<DataPlace> localDomainPlaces() {
    if (localDomainRootIsSet()) return {{localDomainRoot(), false}};
    std::vector<DataPlace> places;
    const std::optional<LoadedObject> object = loadedObject();
    if (object && !object->isProgram) places.push_back({carriedDataRootFor(object->file), true});
    if (const auto data = xdgDataHome()) places.push_back({*data, false});
    for (const char* root : kSystemDataRoots) places.push_back({fs::path(root), false});
    if (object && object->isProgram) {
        const fs::path prefix = object->file.parent_path().parent_path();
        const fs::path share = (prefix / "share").lexically_normal();
        bool listed = false;
        for (const DataPlace& place : places)
            listed = listed || place.root.lexically_normal() == share;
        // ~/.local/bin and /usr/local/bin have theirs listed already.
        if (object->file.parent_path().filename() == "bin" && !prefix.empty() && !listed)
            places.push_back({share, false});
    }
    return places;
}

mode_t currentUmask() {
    // "Umask:\t0022" since Linux 4.7.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) != 0) continue;
        char* end = nullptr;
        const unsigned long mask = std::strtoul(line.c_str() + 6, &end, 8);
        if (end != line.c_str() + 6 && mask <= 0777) return mode_t(mask);
    }
    return 022;
}

}  // namespace ZT_Platform
