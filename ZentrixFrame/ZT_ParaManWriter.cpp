// The patch writer: the engine's whole state as patch text, the host state
// and the body of ".vpt" presets. createSetting produces the lines,
// writeState puts them into the state buffer and appends the data section
// of the complex values (Patch/ZT_PatchCodec.h).
//
// Layout of a written text (every line ends in one newline):
//   [prefix line]  [meta block "/*@Meta" ... "*/"]  "#ZT=" product,
//   "#Vers=" version in hex, "#Endian=little", ["Modulator Reference Table"
//   comment], "#nm=" and one "#ms=" per modulation source, "#nv=" and one
//   "#mv=" per subset source, then per module "#cm=" short name and one
//   "name=value" line per saved parameter, a "#lock=" line behind each
//   locked one; then zero padding to a multiple of four, turned into
//   newlines when the data section follows.
//
// Design rules:
// - One pass produces the text into a scratch string whose final length
//   then sizes the buffer. Values are read while the audio thread may change
//   them (automation), so a separate counting pass could see shorter lines
//   than the writing pass and overrun a buffer sized from it.
// - The buffer is sized for the worst case of the data section
//   (ZT_PatchEncoder::maxSectionLength), so no state can outgrow it.
// - Stored files and host projects hold this text: its form is fixed; only
//   what is unambiguous to every reader is written.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/Patch/ZT_BinaryStateDump.h"
#include "ZentrixFrame/Patch/ZT_PatchChunks.h"
#include "ZentrixFrame/Patch/ZT_PatchCodec.h"
#include "ZentrixFrame/Patch/ZT_PatchEncoder.h"
#include "ZentrixFrame/Patch/ZT_PatchMeta.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "ZentrixFrame/ZT_TextField.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

// The meta entries in the order the text carries them, with the core
// parameter behind each and whether its value is escaped. In every value
// "*/" is written "*\/" (ZT_PatchMeta::protectBlockEnd): the file layer's
// readers of a preset's block end it at the first "*/" they meet.
struct MetaKey {
    const char* key;
    int32_t text;  // ZT_ParaMan::MetaText
    bool escaped;
};
constexpr MetaKey kMetaKeys[] = {
    {"Bank", ZT_ParaMan::kTextB, true},          {"Author", ZT_ParaMan::kTextA, true},
    {"Description", ZT_ParaMan::kTextD, true},   {"Usage", ZT_ParaMan::kTextH, true},
    {"Categories", ZT_ParaMan::kTextCat, false}, {"Features", ZT_ParaMan::kTextF, false},
    {"Character", ZT_ParaMan::kTextCha, false},
};

// MidiA takes the first author (at most 254 characters), MidiP the patch a
// second author started from (at most 126).
constexpr size_t kMidiAuthorLength = 254;
constexpr size_t kMidiPatchLength = 126;

std::string boundedText(const char* text, size_t capacity) {
    return text ? std::string(text, strnlen(text, capacity)) : std::string();
}

// Up to two trailing characters below 'A' (digits, blanks) cut from a module
// name, so that a module state saved from "ENV2" loads into any "ENV".
std::string familyName(std::string name) {
    for (int i = 0; i < 2 && !name.empty() && name.back() < 'A'; ++i) name.pop_back();
    return name;
}

void appendLine(ZT_ParaMan*, const char* line, void* user) {
    static_cast<std::string*>(user)->append(line);
}

}  // namespace

// ---------------------------------------------------------------- lines

void ZT_ParaMan::noteAuthor() {
    // MidiA keeps the first author of a patch, MidiP the patch that a later
    // author started from.
    const std::string author = boundedText(m_metaTexts[kTextA], size_t(m_metaCapacity[kTextA]))
                                   .substr(0, kMidiAuthorLength);
    char* midiA = m_core.midiAssignText;
    char* midiP = m_core.midiProgramText;
    if (midiA[0] == 0) ZT_copyTextField(midiA, kMidiAuthorLength + 1, author.c_str());
    if (author != boundedText(midiA, sizeof m_core.midiAssignText) && midiP[0] == 0) {
        const std::string file =
            boundedText(m_core.patchFile, sizeof m_core.patchFile).substr(0, kMidiPatchLength);
        ZT_copyTextField(midiP, kMidiPatchLength + 1, file.c_str());
    }
}

void ZT_ParaMan::createSetting(ZT_ParamReportProc proc, void* user) {
    if (!proc) {
        ZT_STD::printv("ZT_ParaMan::createSetting: inParamReportProc is NULL!");
        return;
    }
    auto emit = [&](const std::string& text) { proc(this, text.c_str(), user); };
    const int32_t selected = m_core.selectedModule;
    const bool extended = m_core.patchFormat == 2;

    // 1. Meta block: only for a whole patch that has some meta text.
    bool allExist = true, anyText = false;
    for (int32_t i = 0; i < kMetaTexts; ++i) {
        if (!m_metaTexts[i]) {
            allExist = false;
        } else if (m_metaTexts[i][0] != 0) {
            anyText = true;
        }
    }
    if (selected == 0 && allExist && anyText) {
        std::string block = "/*@Meta\n\n";
        for (const MetaKey& k : kMetaKeys) {
            if (k.text == kTextA) noteAuthor();
            const std::string value =
                boundedText(m_metaTexts[k.text], size_t(m_metaCapacity[k.text]));
            if (value.empty()) continue;
            block += k.key;
            block += ":\n'";
            block += ZT_PatchMeta::protectBlockEnd(k.escaped ? ZT_STD::escape(value) : value);
            block += "'\n\n";
        }
        block += "*/\n\n";
        emit(block);
    }

    // 2. Header and the two source tables.
    const ZT_ProcessDescription* description = m_audioMan->getProcessDescription();
    emit("#ZT=" + boundedText(description->sub, sizeof description->sub) + "\n");
    char buffer[64];
    ZT_STD::snprintv(buffer, sizeof buffer, "#Vers=%X\n",
                     m_renderInfo ? uint32_t(m_renderInfo->patchVersion) : 0u);
    emit(buffer);
    emit("#Endian=little\n");
    if (extended) emit("\n/*\n\n\tModulator Reference Table\n\n*/\n\n");
    const int32_t sources = m_sources ? m_counts.sources : 0;
    ZT_STD::snprintv(buffer, sizeof buffer, "#nm=%d\n", sources);
    emit(buffer);
    for (int32_t k = 0; k < sources; ++k) {
        emit("#ms=" + boundedText(m_sources[k].name, sizeof m_sources[k].name) + "\n");
    }
    const int32_t subset = m_table && m_subsetSources ? m_table->subsetCount : 0;
    ZT_STD::snprintv(buffer, sizeof buffer, "#nv=%d\n", subset);
    emit(buffer);
    for (int32_t k = 0; k < subset; ++k) {
        emit("#mv=" + boundedText(m_subsetSources[k].name, sizeof m_subsetSources[k].name) + "\n");
    }

    // 3, 4. Module sections, in parameter-table order.
    if (selected != 0) ZT_STD::printv("ParaMan selectedModule: %d\n", selected);
    m_chunkByteTotal = 0;
    m_chunkCounter = 0;
    int32_t section = -2;
    bool skipping = false;
    for (int32_t id = 0; id < m_counts.parameters; ++id) {
        ZT_parameter& r = m_records[id];
        ZT_AudioObject* module = moduleAt(r.moduleIndex);
        if (selected != 0 && r.moduleIndex != selected) {
            // A module state also holds the modules inside the selected circuit.
            if (!module) {
                ZT_STD::printv("ALERT: Module with ID %d is NULL", r.moduleIndex);
                continue;
            }
            bool inside = false;
            for (ZT_AudioObject* a = module->parentObject(); a && !inside; a = a->parentObject()) {
                inside = a->getModuleIndex() == selected && a->hasTypeBits(ZT_TYPE_Circuit);
            }
            if (!inside) {
                ZT_STD::printv("%s not part of save", module->getName());
                continue;
            }
        }
        if (r.type == k_meter) continue;
        if (r.flags & (ZT_ParamFlag_Hidden | ZT_ParamFlag_ReadOnly)) continue;
        if ((r.flags & ZT_ParamFlag_Instance) && m_core.doNotSaveInstance) continue;

        const ZT_parameterModuleInfo* info = m_audioMan->getModuleInfo(r.moduleIndex);
        const std::string moduleName = info ? boundedText(info->shortName, sizeof info->shortName)
                                            : std::string(module ? module->getShortName() : "");
        if (r.moduleIndex != section) {
            section = r.moduleIndex;
            skipping =
                m_core.patchCompression != 0 && selected == 0 && module && !module->isSelfActive();
            if (skipping) continue;
            if (extended) {
                const std::string longName =
                    info ? boundedText(info->longName, sizeof info->longName) : moduleName;
                emit("\n/*\n\n\t" + longName + "\n\n*/\n\n");
            }
            emit("#cm=" + (selected != 0 ? familyName(moduleName) : moduleName) + "\n");
        } else if (skipping) {
            continue;
        }

        writeParameterLine(r, proc, user);
        if (r.flags & ZT_ParamFlag_Locked) {
            emit("#lock=" + moduleName + ":" + boundedText(r.shortName, sizeof r.shortName) + "\n");
        }
    }
}

void ZT_ParaMan::writeParameterLine(ZT_parameter& r, ZT_ParamReportProc proc, void* user) {
    const bool extended = m_core.patchFormat == 2;
    const int32_t id = r.ParamID;
    const std::string shortName = boundedText(r.shortName, sizeof r.shortName);
    const std::string longName = boundedText(r.longName, sizeof r.longName);
    char number[400];
    std::string line;
    switch (r.type & 0xFF) {
        case k_integer: {
            const float value = getValue(id, false);
            const ZT_ValueName* names = nullptr;
            const int32_t count = getValueStrings(id, names);
            const long entry = std::lround(value - r.minValue);
            const bool named = names && entry >= 0 && entry < count;
            const std::string name = named ? boundedText(names[entry], sizeof(ZT_ValueName)) : "";
            ZT_STD::snprintv(number, sizeof number, "%d", int32_t(std::lround(value)));
            line = shortName + "=" +
                   ((r.flags & ZT_ParamFlag_ValueNameInPatch) && named ? "'" + name + "'"
                                                                       : std::string(number));
            if (extended) {
                line += "\t\t\t\t// " + longName;
                if (count > 0) line += "=" + (named ? name : std::string("n/a"));
            }
            break;
        }
        case k_float:
        case k_xyAxis:
            ZT_STD::snprintv(number, sizeof number, "%.2f", double(getValue(id, false)));
            line = shortName + "=" + number;
            if (extended) line += "\t\t\t// " + longName;
            break;
        case k_complex:
            ZT_STD::snprintv(number, sizeof number, "%d", m_chunkCounter++);
            line = shortName + "=" + number;
            if (extended) line += "\t\t\t\t// binary data for " + longName;
            m_chunkByteTotal +=
                std::max(int32_t(r.maxValue), 0) + int32_t(ZT_PatchChunks::kHeaderSize);
            r.flags |= ZT_ParamFlag_ChunkMark;
            break;
        case k_target: {
            const int32_t target = int32_t(std::lround(getValue(id, false)));
            const ZT_parameter* referenced = target >= 0 ? getRecord(target) : nullptr;
            const ZT_parameterModuleInfo* info =
                referenced ? m_audioMan->getModuleInfo(referenced->moduleIndex) : nullptr;
            line = shortName + "=" +
                   (info ? boundedText(info->shortName, sizeof info->shortName) + ":" +
                               boundedText(referenced->shortName, sizeof referenced->shortName)
                         : std::string("none:assigned"));
            if (extended) line += "\t// " + longName;
            break;
        }
        default:
            return;  // meters and unknown types carry no value
    }
    line += "\n";
    proc(this, line.c_str(), user);
}

// ---------------------------------------------------------------- chunks

int32_t ZT_ParaMan::collectBinaryChunks(uint8_t* out, size_t capacity) {
    size_t written = 0;
    for (int32_t id = 0; id < m_counts.parameters; ++id) {
        ZT_parameter& r = m_records[id];
        if (!r.isComplex() || !(r.flags & ZT_ParamFlag_ChunkMark)) continue;
        r.flags &= ~uint32_t(ZT_ParamFlag_ChunkMark);
        if (r.flags & (ZT_ParamFlag_Hidden | ZT_ParamFlag_ReadOnly)) continue;
        const int32_t size = std::max(int32_t(r.maxValue), 0);
        const void* data = m_audioMan->getParameterValueComplex(id);
        // "Slice" shows the render position (the unit counter), which every
        // block moves on. It keeps its chunk, so that the chunks behind it
        // keep their numbers, but not the moving value: a state saves as
        // the same bytes however long the instance has played.
        static const uint8_t kNoRenderPosition[4] = {};
        if (id == coreId(kSlice) && data && size <= int32_t(sizeof kNoRenderPosition))
            data = kNoRenderPosition;
        // Chunks are found by counting: a parameter without data still takes
        // its place, as an empty chunk that readers pass over.
        const int32_t length = data ? size : 0;
        if (!data) ZT_STD::printv("dataPtr == NULL");
        if (capacity - written < ZT_PatchChunks::kHeaderSize + size_t(length)) {
            ZT_STD::printv("ALERT! binary chunks outgrow their buffer at parameter %d %s", id,
                           r.longName);
            break;
        }
        written +=
            ZT_PatchChunks::writeChunk(out + written, data, length, r.minValue, r.defaultValue);
    }
    return int32_t(written);
}

// ---------------------------------------------------------------- state

const char* ZT_ParaMan::writeState(int32_t* length, bool, const char* prefix) {
    ZT_AssertNotInRender();
    if (length) *length = 0;
    sendMessage(0, ZT_Message_StateWrite, 0, nullptr);

    std::string text;
    if (prefix) {
        text = prefix;
        text += '\n';
    }
    createSetting(appendLine, &text);

    const bool selected = m_core.selectedModule != 0;
    const bool padded = m_core.patchFormat >= 0;
    size_t textSize = text.size() + 1;
    if (padded) textSize = (textSize + 3) & ~size_t(3);

    // The chunks, when the text refers to any.
    int32_t chunkBytes = 0;
    if (m_chunkByteTotal > 0 && (padded || selected)) {
        const size_t work =
            std::max<size_t>({m_chunkWork.size(), size_t(16384), size_t(m_chunkByteTotal)});
        if (m_chunkWork.size() < work) m_chunkWork.resize(work);
        chunkBytes = collectBinaryChunks(m_chunkWork.data(), size_t(m_chunkByteTotal));
        if (chunkBytes > ZT_PatchCodec::kMaxByteTotal) {
            ZT_STD::printv(
                "ALERT! %d bytes of complex values exceed the data section's limit of %d bytes: "
                "they are not saved",
                chunkBytes, ZT_PatchCodec::kMaxByteTotal);
            chunkBytes = 0;
        }
    } else {
        for (int32_t id = 0; id < m_counts.parameters; ++id) {
            m_records[id].flags &= ~uint32_t(ZT_ParamFlag_ChunkMark);
        }
    }

    // Worst case of the section, its NUL and one more zero byte.
    const size_t sectionCapacity =
        chunkBytes > 0 ? ZT_PatchEncoder::maxSectionLength(chunkBytes) + 1 : 0;
    char* out = reserveStateBuffer(int32_t(textSize + sectionCapacity));
    std::memset(out, 0, textSize + sectionCapacity);
    std::memcpy(out, text.data(), text.size());
    int32_t reported = int32_t(textSize);
    if (chunkBytes > 0) {
        if (!m_encoder) m_encoder = std::make_unique<ZT_PatchEncoder>();
        const size_t written = m_encoder->writeSection(m_chunkWork.data(), chunkBytes,
                                                       out + textSize, sectionCapacity);
        if (written > 0) {
            // The padding becomes newlines, so that readers find the section.
            std::memset(out + text.size(), '\n', textSize - text.size());
            reported = int32_t(textSize + written + 2);
        }
    }

    if (length) *length = reported;
    if (m_audioMan->getOption(ZT_AudioMan::kOptionPrintBinaryState) != 0)
        dumpBinaryState(out, reported);
    sendMessage(0, ZT_Message_StateWrite, 1, nullptr);
    return out;
}

void ZT_ParaMan::dumpBinaryState(const char* state, int32_t length) {
    ZT_STD::printv("kZT_Override_PrintBinaryState");
    const ZT_ProcessDescription* description = m_audioMan->getProcessDescription();
    const ZT_OptionalPath folder =
        SFindDirectoryForProduct(ZT_FolderType::MakerData, ZT_FolderDomain::User, description,
                                 ZT_FolderCreateMode::CreateIfMissing);
    if (!folder) return;
    ZT_BinaryStateDump::write(*folder,
                              boundedText(description->sub, sizeof description->sub).c_str(),
                              description->Version, state, length);
}
