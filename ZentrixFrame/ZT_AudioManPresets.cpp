// Presets and MIDI programs: loading one preset file of any supported kind
// into the engine, and the program list that MIDI program changes switch
// between.
//
// Programs are the preset files of the product's MIDI-programs folder (bank
// 0) and of its sub-folders (banks 1, 2, ...). Each is loaded once, on the
// main thread, and kept as a snapshot of parameter values, so that a program
// change on the audio thread needs no file, no parser and no allocation: it
// applies the snapshot under the output fade.
//
// The list is shared by the instances of a plug-in id and read by program
// changes without a lock. It is never changed in place: a rebuild makes a
// new list, swaps the record's pointer, waits until no program change is
// running (process-wide counter) and only then frees the old list.
#include <boost/filesystem/operations.hpp>
#include <chrono>
#include <climits>
#include <cstring>
#include <fmt/format.h>
#include <string>
#include <thread>
#include <vector>

#include "ZentrixFrame/Files/ZT_FinderOrder.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_FileNames.h"
#include "ZentrixFrame/ZT_InstanceRecs.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_PresetReader.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace fs = boost::filesystem;

std::atomic<int32_t> ZT_AudioMan::programSwitchesInProgress{0};

namespace {

constexpr const char* kPresetExtensions = "vpt,aupreset,vstpreset,fxp,fxb,nksf,nksfx";

bool isProgramFile(const fs::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".vpt" || extension == ".fxp";
}

void logLoadError(const char* path, const std::string& why) {
    ZT_STD::printv("%s",
                   fmt::format("ERROR: Could not load preset at '{}' - {}", path, why).c_str());
}

}  // namespace

// ---------------------------------------------------------------- presets

bool ZT_AudioMan::loadPreset(const char* path) {
    ZT_AssertNotInRender();
    if (!path) return false;
    ZT_STD::printv("%s", fmt::format("void ZT_AudioMan::loadPreset({})", path).c_str());
    const std::string extension = fs::path(path).extension().string();
    // The engine reads its own patch texts; every other kind through the
    // reader its front end gave it.
    const bool patchText = extension == ".vpt";
    if (!patchText && !(m_presetReader && m_presetReader->readsExtension(extension))) {
        logLoadError(path, "not a preset file type");
        return false;
    }
    try {
        const uint8_t* state = nullptr;
        size_t size = 0;
        std::string bytes;
        std::vector<uint8_t> read;
        if (patchText) {
            if (!ZT_STD::readWholeFile(path, bytes)) {
                logLoadError(path, "the file cannot be read");
                return false;
            }
            state = reinterpret_cast<const uint8_t*>(bytes.data());
            size = bytes.size();
        } else {
            std::string error;
            if (!m_presetReader->readState(path, m_pluginID, read, error)) {
                logLoadError(path, error);
                return false;
            }
            state = read.data();
            size = read.size();
        }
        if (!state || size == 0 || size > size_t(INT32_MAX)) {
            logLoadError(path, "no state in the file");
            return false;
        }
        setStateInfo(reinterpret_cast<const char*>(state), int32_t(size), 0);
        return true;
    } catch (const std::exception& e) {
        logLoadError(path, e.what());
    }
    return false;
}

// ---------------------------------------------------------------- MIDI programs

void ZT_AudioMan::createMidiBank(const std::vector<std::string>& paths, int32_t bank,
                                 std::vector<ZT_MidiProgram>& list) {
    ZT_AssertNotInRender();
    ZT_STD::printv("void ZT_AudioMan::createMidiBank()");
    int32_t program = 0;
    const ZT_parameter* folderRecord = findParameter("PCore", "PFold");
    const ZT_parameter* displayRecord = findParameter("PCore", "DFold");
    for (const std::string& path : paths) {
        boost::system::error_code ec;
        if (fs::is_directory(path, ec) || !isProgramFile(path)) continue;
        // A file that does not load uses up its number but gives no
        // program: its snapshot would hold whatever was loaded before.
        const int32_t number = program++;
        if (!loadPreset(path.c_str())) continue;

        const size_t separator = path.find_last_of('/');
        const std::string folder = separator == std::string::npos ? "" : path.substr(0, separator);
        const std::string file = separator == std::string::npos ? path : path.substr(separator + 1);
        for (const ZT_parameter* r : {folderRecord, displayRecord}) {
            if (!r) continue;
            std::vector<char> text(size_t(std::max(r->maxValue, 1.0f)), 0);
            std::memcpy(text.data(), folder.data(), std::min(folder.size(), text.size() - 1));
            setParameterValueComplex(r->ParamID, text.data(), int32_t(text.size()));
        }
        std::string name = fmt::format("{}:{} {}", bank, number, file);
        setPresetName(name.c_str());
        ZT_STD::stripExtension(name, kPresetExtensions);

        int32_t length = 0;
        const uint8_t* snapshot = m_paraMan ? m_paraMan->getSnapshot(&length) : nullptr;
        if (!snapshot || length <= 0) continue;
        ZT_MidiProgram& entry = list.emplace_back();
        entry.path = path;
        std::memcpy(entry.name, name.data(), std::min(name.size(), size_t(62)));
        entry.bank = bank;
        entry.program = number;
        entry.snapshot.assign(snapshot, snapshot + length);
        entry.snapshot.insert(entry.snapshot.end(), 4, 0);
    }
}

void ZT_AudioMan::createMidiPrograms() {
    ZT_AssertNotInRender();
    ZT_STD::printv("void ZT_AudioMan::createMidiPrograms()");
    int32_t length = 0;
    const char* text = getStateInfo(&length, 0, nullptr);
    const std::vector<char> saved(text, text && length > 0 ? text + length : text);

    if (ZT_InstanceRec* record = getInstanceRecord()) {
        auto fresh = std::make_unique<ZT_MidiProgramList>();
        const ZT_OptionalPath folder =
            SFindDirectoryForProduct(ZT_FolderType::MIDIPrograms, ZT_FolderDomain::Local,
                                     &m_processDescription, ZT_FolderCreateMode::MustExist);
        if (folder) {
            std::vector<std::string> listing;
            for (const fs::path& p : listDirectorySorted(*folder)) listing.push_back(p.string());
            record->bankFolders = listing;
            boost::system::error_code ec;
            const bool single = listing.size() == 1 && !fs::is_directory(listing[0], ec);
            if (!listing.empty() && !single) {
                createMidiBank(listing, 0, fresh->programs);
                int32_t bank = 1;
                for (const std::string& entry : listing) {
                    if (!fs::is_directory(entry, ec)) continue;
                    std::vector<std::string> inner;
                    for (const fs::path& p : listDirectorySorted(entry))
                        inner.push_back(p.string());
                    createMidiBank(inner, bank++, fresh->programs);
                }
            }
        }
        ZT_MidiProgramList* old = record->programs.exchange(fresh.release());
        // A program change that began before the swap may still read the old
        // list; one that begins now reads the new one.
        while (programSwitchesInProgress.load() != 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        delete old;
    }

    if (!saved.empty()) setStateInfo(saved.data(), int32_t(saved.size()), 0);
}

bool ZT_AudioMan::setMidiProgram(int32_t program, char* name) {
    ZT_STD::printv("ZT_AudioMan::setMidiProgram( int inProgram, char* outText )");
    std::atomic_ref<float>(m_meters.midiActivity).store(1.0f, std::memory_order_relaxed);
    programSwitchesInProgress.fetch_add(1);
    const ZT_InstanceRec* record = getInstanceRecord();
    const ZT_MidiProgramList* list = record ? record->programs.load() : nullptr;
    const int32_t bank = m_currentMidiBank.load(std::memory_order_relaxed);
    const ZT_MidiProgram* found = nullptr;
    if (list) {
        for (const ZT_MidiProgram& p : list->programs) {
            if (p.bank == bank && p.program == program) {
                found = &p;
                break;
            }
        }
    }
    if (!found || !m_paraMan) {
        programSwitchesInProgress.fetch_sub(1);
        return false;
    }
    if (name) std::memcpy(name, found->name, sizeof found->name);
    m_outputFadeGain.store(0.0f, std::memory_order_relaxed);
    m_outputFadeStage.store(0, std::memory_order_relaxed);
    m_paraMan->setSnapshot(found->snapshot.data());
    m_outputFadeStage.store(1, std::memory_order_release);
    programSwitchesInProgress.fetch_sub(1);
    return true;
}

bool ZT_AudioMan::getMidiProgramName(int32_t program, char* out, int32_t size) {
    if (!out || size <= 0) return false;
    // Counted like a program change: a rebuild on another thread frees the
    // list it replaces only once no reader is left on it.
    programSwitchesInProgress.fetch_add(1);
    struct Done {
        ~Done() { programSwitchesInProgress.fetch_sub(1); }
    } done;
    const ZT_InstanceRec* record = getInstanceRecord();
    const ZT_MidiProgramList* list = record ? record->programs.load() : nullptr;
    if (!list) return false;
    const int32_t bank = m_currentMidiBank.load(std::memory_order_relaxed);
    for (const ZT_MidiProgram& p : list->programs) {
        if (p.bank != bank || p.program != program) continue;
        const size_t n = std::min(strnlen(p.name, sizeof p.name), size_t(size - 1));
        std::memcpy(out, p.name, n);
        out[n] = 0;
        return true;
    }
    return false;
}
