// One small soundset, written as a folder or as a ZIP file (python3's
// zipfile), shared by the reader and install tests. It has one file in every
// top-level folder of the folder map, an empty folder, files an install
// leaves out (".plist", ".DS_Store", "config.json") and a "config.json" with
// every soundset key.
#pragma once

#include "tests/ZT_Files/ArchiveTestSupport.h"

#include <fstream>
#include <set>
#include <nlohmann/json.hpp>

namespace ZT_Test {

struct SoundsetMember {
    std::string name;
    std::string data;
    bool folder = false;
};

inline std::string soundsetConfig(const std::string& title = "Factory Extras",
                                  const std::string& extra = "") {
    return R"({"type": "vorn-soundset", "manufacturer": "Vorn", "main_product": "Pulsemire",
  "sub_product": "S", "min_product_version": "1.2.3", "title": ")" +
           title + R"(", "author": "A. Uthor", "copyright": "(c) Vorn",
  "description": "Basses and pads", "revision": 3, "factory_content": "yes",
  "install_nks_content": "yes")" +
           extra + "}";
}

inline std::vector<SoundsetMember> soundsetMembers(const std::string& config = soundsetConfig()) {
    return {
        {"config.json", config},
        {"Presets", "", true},
        {"Presets/S", "", true},
        {"Presets/S/Bass", "", true},
        {"Presets/S/Bass/Deep.vpt", "/*@meta Author: A */ deep bass"},
        {"Presets/S/Pads", "", true},
        {"Presets/S/Pads/Warm.vpt", "warm pad \xC3\xA4"},
        {"Presets/S/Empty", "", true},
        {"Presets/S/Info.plist", "<plist/>"},
        {"Presets/S/.DS_Store", "junk"},
        {"NKS Presets/S/Bass/Deep.nksf", "RIFF nks"},
        {"NKS Previews/S/Bass/Deep.ogg", "OggS preview"},
        {"Documentation/Manual.pdf", "%PDF manual"},
        {"Modules/Osc/table.bin", std::string("\0\1\2\3", 4)},
        {"Wavetables/Saw.vrm", "saw"},
        {"Tunefiles/Just.tun", "just"},
    };
}

// Writes the members below `root` (which is created).
inline void writeSoundsetFolder(const boost::filesystem::path& root,
                                const std::vector<SoundsetMember>& members) {
    namespace fs = boost::filesystem;
    fs::create_directories(root);
    for (const SoundsetMember& m : members) {
        const fs::path p = root / m.name;
        if (m.folder) {
            fs::create_directories(p);
            continue;
        }
        fs::create_directories(p.parent_path());
        std::ofstream(p.string(), std::ios::binary) << m.data;
    }
}

// The member list for make_zip.py: every folder, listed or a parent of a
// member, as a folder member ("name/") before its content, as a folder
// package lists them.
inline std::string zipSpec(const std::vector<SoundsetMember>& members) {
    nlohmann::json spec = nlohmann::json::array();
    std::set<std::string> folders;
    auto addFolder = [&](const std::string& name) {
        if (folders.insert(name).second) spec.push_back({{"name", name + "/"}, {"kind", "dir"}});
    };
    for (const SoundsetMember& m : members) {
        for (size_t slash = m.name.find('/'); slash != std::string::npos;
             slash = m.name.find('/', slash + 1))
            addFolder(m.name.substr(0, slash));
        if (m.folder)
            addFolder(m.name);
        else
            spec.push_back({{"name", m.name}, {"data", m.data}});
    }
    return spec.dump();
}

}  // namespace ZT_Test
