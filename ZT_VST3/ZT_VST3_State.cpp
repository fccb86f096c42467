// The instrument's whole state through the host's streams, for component and
// controller alike (they are one object):
//
//   offset 0   int32 N, little-endian: the number of bytes that follow
//   offset 4   "#pgm=" + program name + "\n", then the engine's patch text
//              (which may end in its compressed binary section)
//
// The first line names the current preset file; the engine's state reader
// passes over it. Restoring also decides whether the host is loading a
// project (the engine then applies locks and every parameter) and takes the
// preset file name the host reports.
//
// Reading is bounded: N above kMaxStateBytes is refused before anything is
// allocated, and the bytes are read in pieces that grow the buffer only as
// far as the stream really delivers, so a count that lies costs at most
// the stream's true length. Patch texts are about 13 KB; 64 MB leaves room
// for every binary section the engine writes.
//
// Thread contract: host main thread; may overlap a render (the engine only
// logs that).
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Platform/VST3/ZT_Vst3String.h"
#include "ZT_VST3/ZT_VST3_Guard.h"
#include "ZT_VST3/ZT_VST3_Processor.h"
#include "ZT_VST3/ZT_VST3_Values.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "ZentrixFrame/ZT_parameter.h"

using namespace ZT_Vst3;

namespace {

constexpr int32_t kMaxStateBytes = 64 << 20;
constexpr int32_t kReadPiece = 64 << 10;
constexpr size_t kProgramNameLog = 28;

// The file name of a path: after the last '/' or '\'; a separator at the
// very end does not count, so a folder path gives "folder/".
std::string fileNameOf(const std::string& path) {
    if (path.size() < 2) return path;
    const size_t cut = path.find_last_of("/\\", path.size() - 2);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// What the host tells about the stream: whether it restores a project, and
// the path of the preset file it loads ("" when none).
struct StreamFacts {
    bool project = false;
    std::string presetPath;
};

StreamFacts readStreamAttributes(IBStream* stream) {
    StreamFacts facts;
    auto attributes = Ptr<IStreamAttributes>::query(stream);
    if (!attributes) {
        ZT_STD::printv("No streamAttributes pointer");
        return facts;
    }
    // The list belongs to the stream: no reference is ours to release.
    IAttributeList* list = attributes->getAttributes();
    if (list == nullptr) {
        ZT_STD::printv("No streamAttributes attributes");
        return facts;
    }
    TChar type[128] = {};
    if (list->getString(PresetAttributes::kStateType, type, sizeof type) != kResultOk) {
        ZT_STD::printv("No PresetAttributes::kStateType");
    } else if (toUtf8(type, 128) == StateType::kProject) {
        facts.project = true;
    } else {
        ZT_STD::printv("Not StateType::kProject");
    }
    TChar path[1024] = {};
    if (list->getString(PresetAttributes::kFilePathStringType, path, sizeof path) != kResultOk) {
        ZT_STD::printv("No PresetAttributes::kFilePathStringType");
        return facts;
    }
    facts.presetPath = toUtf8(path, 1024);
    ZT_STD::printv("Preset path: '%s'", facts.presetPath.c_str());
    return facts;
}

// Reads exactly `n` bytes in pieces; the stream's error, or kResultFalse
// when it ends early or reports more than it was asked for.
tresult readExactly(IBStream* stream, int32_t n, std::vector<char>& out) {
    out.clear();
    while (int32_t(out.size()) < n) {
        const int32_t want = std::min(kReadPiece, n - int32_t(out.size()));
        const size_t at = out.size();
        out.resize(at + size_t(want));
        int32 got = 0;
        const tresult r = stream->read(out.data() + at, want, &got);
        if (r != kResultOk) return r;
        if (got <= 0 || got > want) return kResultFalse;
        out.resize(at + size_t(got));
    }
    return kResultOk;
}

}  // namespace

bool ZT_VST3_Processor::presetFileName(char* out, size_t size) const {
    if (!m_audioMan || size == 0) return false;
    const ZT_parameter* r = m_audioMan->findParameter("PCore", "PFile");
    if (r == nullptr) return false;
    const char* text = static_cast<const char*>(m_audioMan->getParameterValueComplex(r->ParamID));
    if (text == nullptr) return false;
    const size_t n = strnlen(text, std::min(size - 1, size_t(r->maxValue)));
    std::memcpy(out, text, n);
    out[n] = 0;
    return true;
}

void ZT_VST3_Processor::setPresetFileName(const char* name) {
    const ZT_parameter* r = m_audioMan ? m_audioMan->findParameter("PCore", "PFile") : nullptr;
    if (r == nullptr || r->maxValue < 1.0f) return;
    // The block holds a terminated text: a longer name is cut, at a
    // character boundary.
    std::vector<char> block(size_t(r->maxValue), '\0');
    size_t n = std::min(std::strlen(name), block.size() - 1);
    while (n > 0 && n < std::strlen(name) && (uint8_t(name[n]) & 0xC0) == 0x80) --n;
    std::memcpy(block.data(), name, n);
    m_audioMan->setParameterValueComplex(r->ParamID, block.data(), int32_t(block.size()));
}

tresult ZT_VST3_Processor::getState(IBStream* stream) {
    return ZT_VST3_guard("getState", kInternalError, [&]() -> tresult {
        ZT_AssertNotInRender();
        const MainThreadEntry entry(*this);
        if (stream == nullptr) return kInvalidArgument;
        if (!m_audioMan) return kResultFalse;
        char name[128] = {};
        presetFileName(name, sizeof name);
        const std::string prefix = std::string("#pgm=") + name;
        int32_t length = 0;
        const char* text = m_audioMan->getStateInfo(&length, 1, prefix.c_str());
        const int32_t count = text != nullptr && length > 0 ? length : 0;
        uint8_t head[4];
        std::memcpy(head, &count, 4);  // little-endian, the processor's own order
        int32 written = 0;
        // A stream that takes less than it was given must not look saved.
        if (stream->write(head, 4, &written) != kResultOk || written != 4) {
            ZT_STD::printv("Failed to write plugin state");
            return kResultFalse;
        }
        if (count > 0) {
            written = 0;
            if (stream->write(const_cast<char*>(text), count, &written) != kResultOk ||
                written != count) {
                ZT_STD::printv("Failed to write plugin state");
                return kResultFalse;
            }
        }
        return kResultOk;
    });
}

tresult ZT_VST3_Processor::setState(IBStream* stream) {
    return ZT_VST3_guard("setState", kInternalError, [&]() -> tresult {
        ZT_AssertNotInRender();
        const MainThreadEntry entry(*this);
        ZT_STD::printv("setState called on processor");
        if (stream == nullptr) return kInvalidArgument;
        if (!m_audioMan) return kResultFalse;

        int32_t n = 0;
        int32 got = 0;
        const tresult head = stream->read(&n, 4, &got);
        if (head != kResultOk || got != 4) {
            ZT_STD::printv("Failed to read plugin state");
            return head != kResultOk ? head : kResultFalse;
        }
        if (n <= 8 || n > kMaxStateBytes) {
            ZT_STD::printv("Incorrect plugin state, byteSize: %d", n);
            return kInvalidArgument;
        }
        std::vector<char> bytes;
        const tresult body = readExactly(stream, n, bytes);
        if (body != kResultOk) {
            ZT_STD::printv("Failed to read plugin state");
            return body;
        }

        // A project load: the state comes in the same second as the
        // instance (hosts restore right after creating it), the host is one
        // that never says so, or the host says so.
        bool project = int64_t(std::time(nullptr)) - m_initTime <= 0 ||
                       ZT_VST3_Values::equalsIgnoringCase(m_audioMan->getHostName(), "Cakewalk");
        const StreamFacts facts = readStreamAttributes(stream);
        project = project || facts.project;
        if (project) {
            // The engine reads the description's flag to tell a project
            // being opened from a preset the user picked.
            m_audioMan->getProcessDescription()->stored = 1;
            ZT_STD::printv("IN SONG!");
        }

        if (bytes.size() >= 5 && std::memcmp(bytes.data(), "#pgm=", 5) == 0) {
            size_t end = 5;
            while (end < bytes.size() && end - 5 < kProgramNameLog && bytes[end] != '\n' &&
                   bytes[end] != 0)
                ++end;
            const std::string program(bytes.data() + 5, end - 5);
            ZT_STD::printv("hasProgramName %s", program.c_str());
        } else {
            ZT_STD::printv("hasProgramName false");
        }

        m_audioMan->setStateInfo(bytes.data(), int32_t(bytes.size()), project ? 1 : 0);

        if (!facts.presetPath.empty()) {
            const std::string preset = fileNameOf(facts.presetPath);
            ZT_STD::printv("Preset name: '%s'", preset.c_str());
            setPresetFileName(preset.c_str());
        }
        viewPresetChanged();
        // The values changed under the host's copy of them.
        requestRestart(kParamValuesChanged);
        ZT_STD::printv("done with setState on processor");
        return kResultOk;
    });
}
