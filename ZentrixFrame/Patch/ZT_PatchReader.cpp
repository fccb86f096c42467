#include "ZentrixFrame/Patch/ZT_PatchReader.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "ZentrixFrame/Patch/ZT_PatchChunks.h"
#include "ZentrixFrame/Patch/ZT_PatchDecoder.h"
#include "ZentrixFrame/Patch/ZT_PatchLines.h"
#include "ZentrixFrame/Patch/ZT_PatchScript.h"
#include "ZentrixFrame/Patch/ZT_PresetAdapter.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_AudioObject.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_ModSourceNames.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_NameFields.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_ParaManStorage.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_Strings.h"

namespace {

// The deepest nesting level with a decode buffer of its own.
constexpr int32_t kTopLevel = ZT_ParaMan::kReadLevels - 1;
// Revisions up to this are not taken from a "Revision" value.
constexpr int32_t kLeastRevision = 100;
// A revision from this one on marks the patch as made by a newer engine.
constexpr int32_t kOutDatedRevision = 12102;
// Where a "#lock" or parameter-reference value may hold its colon.
constexpr size_t kColonWindow = 9;
// Meta texts of older patches: Bank and Author, Description and Usage
// stay below these byte counts once converted to UTF-8.
constexpr size_t kShortMeta = 128;
constexpr size_t kLongMeta = 512;
constexpr int kEncodingMacRoman = 1;

constexpr uint32_t kNotRead = ZT_ParamFlag_ReadOnly;
// Bit value 2 of the selector options: not taken from module states.
constexpr uint32_t kNotInModuleState = 0x2;

// The core meta text behind each meta key.
constexpr int32_t kMetaTextOf[ZT_PatchMeta::kKeys] = {
    ZT_ParaMan::kTextB,   ZT_ParaMan::kTextA, ZT_ParaMan::kTextD,  ZT_ParaMan::kTextH,
    ZT_ParaMan::kTextCat, ZT_ParaMan::kTextF, ZT_ParaMan::kTextCha};

// A decimal whole number of a patch line, as SScanf's "%d" reads it (blanks
// before it skipped, an optional '-', the digits up to the first other
// character; a lone '-' reads 0), but a number beyond the 32-bit range is
// held at the range's end instead of wrapping: "4294967296" would wrap to
// 0, a valid value of most parameters. The fallback when there is no digit
// and no sign.
int32_t scanWhole(const char* text, int32_t fallback) {
    while (*text == ' ' || *text == '\t') ++text;
    const bool negative = *text == '-';
    if (negative) ++text;
    if (!negative && !(*text >= '0' && *text <= '9')) return fallback;
    // Past 2^31 the value is clamped below anyway: the digits after that
    // change nothing, and the sum cannot grow out of 64 bits.
    constexpr int64_t kBeyond = int64_t{INT32_MAX} + 2;
    int64_t v = 0;
    for (; *text >= '0' && *text <= '9'; ++text) v = std::min(v * 10 + (*text - '0'), kBeyond);
    return int32_t(std::clamp<int64_t>(negative ? -v : v, INT32_MIN, INT32_MAX));
}

// A "%f" number of a patch line; one beyond the float range (hundreds of
// digits) is held at the range's end like a whole number, so that the
// parameter takes its minimum or maximum instead of a value setParam
// refuses after the host was told of a change.
float scanDecimal(const char* text) {
    float v = 0.0f;
    if (SScanf(text, "%f", &v) != 1) return 0.0f;
    return std::clamp(v, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
}

// Splits "module:parameter" at its first colon among the first nine
// characters; false when there is none.
bool splitReference(const char* value, std::string& module, std::string& parameter) {
    const size_t length = std::strlen(value);
    const char* colon =
        static_cast<const char*>(std::memchr(value, ':', std::min(length, kColonWindow)));
    if (!colon) return false;
    module.assign(value, size_t(colon - value));
    parameter.assign(colon + 1);
    return true;
}

bool isSmoothedType(int32_t type) {
    return type == k_integer || type == k_float || type == k_xyAxis || type == k_target;
}

}  // namespace

ZT_PatchReader::ZT_PatchReader(ZT_ParaMan& manager, const char* text, int32_t length, int32_t mode)
    : m_manager(manager),
      m_audioMan(manager.m_audioMan),
      m_text(text),
      m_end(text && length > 0 ? size_t(length) : 0),
      m_textEnd(text ? strnlen(text, m_end) : 0),
      m_mode(mode) {}

ZT_PatchReader::~ZT_PatchReader() = default;

bool ZT_PatchReader::isSelected() const {
    return m_mode == 2 || m_manager.m_core.selectedModule != 0;
}

float ZT_PatchReader::sampleRate() const {
    const ZT_RenderInfo* info = m_manager.m_renderInfo;
    return info && info->sampleRate > 0.0f ? info->sampleRate : 44100.0f;
}

void ZT_PatchReader::run() {
    enter();
    if (m_mode != 2) readMeta();
    if (!isSelected()) checkProduct();
    m_manager.m_currentModule = -1;
    m_manager.m_core.patchNamed = 1;
    m_manager.m_lastFoundParameter = 0;
    if (isSelected()) m_defaultsMode = kKeepMissing;
    findChunkSource();
    readLines();
    complete();
    leave();
}

// ---------------------------------------------------------------- entry

void ZT_PatchReader::enter() {
    ZT_ParaMan& m = m_manager;
    m_savedReading = m.m_reading;
    m.m_reading = true;
    m_savedModule = m.m_currentModule;
    m_savedPosition = m.m_lastFoundParameter;
    m_selected = m_mode == 2 || m.m_core.selectedModule != 0 ? m.m_core.selectedModule : 0;
    if (m_mode != 2) m.m_core.outDated = 0.0f;

    // Nesting: each level decodes into its own buffer, so that a read
    // started inside another keeps the outer read's chunks intact.
    m_savedLevel = m.m_stateInfoLevel;
    int32_t level = m_savedLevel + 1;
    if (m_savedLevel >= kTopLevel) {
        ZT_STD::printv("stateInfoLevel exceeds limit");
        level = kTopLevel;
        m_ownDecoder = std::make_unique<ZT_PatchDecoder>();
        m_decoder = m_ownDecoder.get();
        m_levelOnExit = m_savedLevel;
    } else {
        if (m_savedLevel <= -2) {
            ZT_STD::printv("stateInfoLevel negative");
            level = 0;
        }
        m_decoder = &m.decoderForLevel(level);
        m_levelOnExit = level - 1;
    }
    m.m_stateInfoLevel = level;

    if (m_mode != 2) {
        std::memset(m.m_core.midiAssignText, 0, sizeof m.m_core.midiAssignText);
        std::memset(m.m_core.midiProgramText, 0, sizeof m.m_core.midiProgramText);
        if (ZT_ParamValueTable* t = m.m_table) {
            for (int32_t s = 0; s < m.m_counts.smoothed; ++s) t->slots[s].stepsLeft = 0;
            t->queueCount.store(0, std::memory_order_relaxed);
        }
    }
    m.sendMessage(0, ZT_Message_StateRead, 0, nullptr);
}

// ---------------------------------------------------------------- meta block

void ZT_PatchReader::readMeta() {
    ZT_ParaMan& m = m_manager;
    const std::string_view text(m_text ? m_text : "", m_textEnd);
    m_meta = ZT_PatchMeta::find(text);
    m_linesStart = m_meta.linesStart;
    if (isSelected()) return;

    int32_t sizes[ZT_ParaMan::kMetaTexts] = {};
    for (int k = 0; k < ZT_PatchMeta::kKeys; ++k) {
        const ZT_PatchMeta::Entry& e = m_meta.entries[k];
        sizes[kMetaTextOf[k]] =
            e.found ? int32_t(std::min<size_t>(e.length, INT32_MAX - 1)) + 1 : 0;
    }
    m.reserveMetaTexts(sizes);
    for (int k = 0; k < ZT_PatchMeta::kKeys; ++k) {
        const int32_t which = kMetaTextOf[k];
        char* buffer = m.m_metaTexts[which];
        const size_t capacity = size_t(m.m_metaCapacity[which]);
        const ZT_PatchMeta::Entry& e = m_meta.entries[k];
        // Texts without an entry are cleared at the end of the read, unless
        // the text says "#defaults=no".
        if (!buffer || capacity == 0 || !e.found) continue;
        std::memset(buffer, 0, capacity);
        size_t n = std::min(e.length, capacity - 1);
        std::memcpy(buffer, m_text + e.start, n);
        n = ZT_PatchMeta::unescapeInPlace(buffer, n);
        buffer[n] = 0;
        if (m_meta.marker == ZT_PatchMeta::Marker::Current) continue;
        size_t limit = 0;
        if (k == ZT_PatchMeta::kBank || k == ZT_PatchMeta::kAuthor) limit = kShortMeta;
        if (k == ZT_PatchMeta::kDescription || k == ZT_PatchMeta::kUsage) limit = kLongMeta;
        if (limit == 0) continue;
        // Older texts: converted (legacy blocks from Mac OS Roman) and cut
        // character by character until the UTF-8 form fits.
        const int encoding = m_meta.marker == ZT_PatchMeta::Marker::Legacy ? kEncodingMacRoman : 0;
        std::string converted;
        for (size_t source = n;; --source) {
            ZT_STD::toUTF8(converted, buffer, source, encoding);
            if (converted.size() < std::min(limit, capacity) || source == 0) break;
        }
        std::memcpy(buffer, converted.data(), converted.size());
        std::memset(buffer + converted.size(), 0, capacity - converted.size());
    }
}

// ---------------------------------------------------------------- product

void ZT_PatchReader::checkProduct() {
    const std::string_view text(m_text ? m_text : "", m_textEnd);
    const size_t at = text.find("#ZT=", m_linesStart);
    if (at == std::string_view::npos) return;
    std::string name;
    for (size_t i = at + 4; i < text.size() && name.size() < 31 && uint8_t(text[i]) >= ' '; ++i) {
        name += text[i];
    }
    const ZT_ProcessDescription* description = m_audioMan->getProcessDescription();
    if (name == std::string(description->sub, strnlen(description->sub, sizeof description->sub))) {
        return;
    }
    ZT_STD::printv("seeking for a PresetAdapter for '%s'", name.c_str());
    m_adapter = dynamic_cast<PresetAdapter*>(m_audioMan->findNamedObject(name.c_str()));
    if (!m_adapter) return;
    ZT_STD::printv("FOUND IT");
    m_adapter->beginImport();
    if (!m_adapter->hasDefaults()) {
        ZT_STD::printv("no defaults");
        m_defaultsMode = kKeepMissing;
    }
}

// ---------------------------------------------------------------- data section

void ZT_PatchReader::findChunkSource() {
    if (!m_text || m_linesStart >= m_end) return;
    const char* body = m_text + m_linesStart;
    const size_t bodyLength = m_end - m_linesStart;
    if (m_decoder->decode(body, bodyLength) == ZT_PatchDecoder::Status::Decoded) {
        m_chunks = m_decoder->data();
        m_chunkSize = m_decoder->size();
        return;
    }
    // A state that carries its chunks uncompressed behind the text's zero
    // byte. The lookup converts byte-reversed chunks in place, so it works
    // on a copy: the caller's text stays as it was.
    const ZT_PatchChunks::Source source = ZT_PatchChunks::uncompressedSource(
        const_cast<char*>(m_text), m_end, m_meta.any() ? m_linesStart : 0);
    if (source.size == 0) return;
    m_uncompressed.assign(source.data, source.data + source.size);
    m_chunks = m_uncompressed.data();
    m_chunkSize = m_uncompressed.size();
}

// ---------------------------------------------------------------- lines

void ZT_PatchReader::readLines() {
    ZT_PatchLineReader lines(m_text, m_end, std::min(m_linesStart, m_end));
    for (;;) {
        const ZT_PatchLineReader::Result result = lines.next();
        m_line = lines.lineNumber();
        if (result == ZT_PatchLineReader::Result::End) break;
        if (result == ZT_PatchLineReader::Result::Script) {
            runScript(lines);
            continue;
        }
        if (lines.wasCut()) {
            ZT_STD::printv("patch line %d longer than %d characters: cut", m_line,
                           ZT_PatchLineReader::kMaxLine);
        }
        char line[ZT_PatchLineReader::kMaxLine + 1];
        std::memcpy(line, lines.line(), size_t(lines.lineLength()) + 1);
        char* equals = std::strchr(line, '=');
        if (!equals) continue;
        *equals = 0;
        if (!dispatch(line, equals + 1)) break;
    }
}

void ZT_PatchReader::runScript(ZT_PatchLineReader& lines) {
    int32_t line = lines.lineNumber();
    ZT_STD::printv("start Compile in line %d\n", line);
    const size_t at = lines.position();
    const size_t available = at < m_textEnd ? m_textEnd - at : 0;
    if (!m_script) m_script = m_manager.createPatchScript();
    if (m_script) {
        const int32_t room = int32_t(std::min<size_t>(available, INT32_MAX));
        const int32_t used = std::clamp(m_script->run(m_text + at, room, line), 0, room);
        lines.resume(at + size_t(used), line);
        return;
    }
    // Without a script machine the block is passed over to its "?>".
    const std::string_view rest(m_text + at, available);
    const size_t close = rest.find("?>");
    const size_t used = close == std::string_view::npos ? available : close + 2;
    line += int32_t(std::count(rest.begin(), rest.begin() + ptrdiff_t(used), '\n'));
    ZT_STD::printv("script block in line %d skipped: no script machine", lines.lineNumber());
    lines.resume(at + used, line);
}

bool ZT_PatchReader::dispatch(char* key, char* value) {
    if (std::strcmp(key, "#ZT") == 0) {
        ZT_STD::printv("Preset from '%s'", value);
        const ZT_ProcessDescription* d = m_audioMan->getProcessDescription();
        if (!isSelected() &&
            std::string_view(value) != std::string_view(d->sub, strnlen(d->sub, sizeof d->sub))) {
            m_adapter = dynamic_cast<PresetAdapter*>(m_audioMan->findNamedObject(value));
            if (m_adapter) {
                ZT_STD::printv("FOUND IT");
                m_adapter->beginImport();
            }
        }
    } else if (std::strcmp(key, "#nm") == 0) {
        readSourceCount(value, m_sourceMap, m_sourceCount, key);
        m_haveSourceMap = true;
        m_sourcesRead = 0;
    } else if (std::strcmp(key, "#nv") == 0) {
        readSourceCount(value, m_subsetMap, m_subsetCount, key);
        m_haveSubsetMap = true;
        m_subsetsRead = 0;
    } else if (std::strcmp(key, "#ms") == 0) {
        readSourceName(value);
    } else if (std::strcmp(key, "#mv") == 0) {
        readSubsetName(value);
    } else if (std::strcmp(key, "#defaults") == 0) {
        readDefaults(value);
    } else if (std::strcmp(key, "#Vers") == 0) {
        int32_t version = 0;
        SScanf(value, "%X", &version);
        if (version != 0) {
            m_version = version;
            if (m_adapter) m_adapter->setVersion(version);
        }
    } else if (std::strcmp(key, "#patchname") == 0) {
        if (std::strcmp(value, "no") == 0) m_manager.m_core.patchNamed = 0;
        if (std::strcmp(value, "yes") == 0) m_manager.m_core.patchNamed = 1;
    } else if (std::strcmp(key, "#lock") == 0) {
        if (m_mode == 1) readLock(value);
    } else if (std::strcmp(key, "#cm") == 0) {
        return readModule(value);
    } else {
        readParameter(key, value);
    }
    return true;
}

// ---------------------------------------------------------------- tables

void ZT_PatchReader::readSourceCount(const char* value, std::vector<int32_t>& map, int32_t& count,
                                     const char* key) {
    // A table can have no more entries than the text has characters: a
    // larger count would only size a map that no line ever fills.
    int32_t n = scanWhole(value, 0);
    const int32_t limit = int32_t(std::min<size_t>(m_textEnd, INT32_MAX));
    if (n < 0 || n > limit) {
        ZT_STD::printv("%s=%d refused: not a count of this text's lines", key, n);
        n = 0;
    }
    count = n;
    map.assign(size_t(n), 0);
}

void ZT_PatchReader::readSourceName(const char* value) {
    if (m_sourcesRead >= m_sourceMap.size()) return;
    const ZT_ParaMan& m = m_manager;
    const int32_t sources = m.m_sources ? m.m_counts.sources : 0;
    auto engineName = [&](int32_t k) {
        const ZT_ModSourceInfo& e = m.m_sources[k];
        return std::string(e.name, strnlen(e.name, sizeof e.name));
    };
    int32_t found = -1;
    for (int32_t k = 0; k < sources && found < 0; ++k) {
        if (engineName(k) == value) found = k;
    }
    std::string name = value;
    if (found < 0) {
        ZT_ModSourceNames::swapPatchAliases(name);
        name = ZT_ModSourceNames::withoutBlanks(name);
        for (int32_t k = 0; k < sources && found < 0; ++k) {
            const std::string e = engineName(k);
            if (e == name || ZT_ModSourceNames::withoutBlanks(e) == name) found = k;
        }
    }
    if (found < 0 && std::strcmp(value, "KeyFollow2") == 0) {
        for (int32_t k = 0; k < sources && found < 0; ++k) {
            if (engineName(k) == "KeyFollow") found = k;
        }
    }
    if (found < 0) ZT_STD::printv("Can't find '%s'", name.c_str());
    m_sourceMap[m_sourcesRead++] = std::max(found, 0);
}

void ZT_PatchReader::readSubsetName(const char* value) {
    if (m_subsetsRead >= m_subsetMap.size()) return;
    const ZT_ParaMan& m = m_manager;
    const int32_t count = m.m_table && m.m_subsetSources ? m.m_table->subsetCount : 0;
    auto engineName = [&](int32_t k) {
        const ZT_ModSourceInfo& e = m.m_subsetSources[k];
        return std::string(e.name, strnlen(e.name, sizeof e.name));
    };
    auto find = [&](const std::string& name) {
        for (int32_t k = 0; k < count; ++k) {
            if (engineName(k) == name) return k;
        }
        return -1;
    };
    int32_t found = find(value);
    if (found < 0) found = find(ZT_ModSourceNames::withoutBlanks(value));
    if (found < 0) {
        std::string name = value;
        ZT_ModSourceNames::swapEnvelopeAliases(name);
        found = find(name);
    }
    m_subsetMap[m_subsetsRead++] = std::max(found, 0);
}

void ZT_PatchReader::markAll(bool on) {
    ZT_ParaMan& m = m_manager;
    for (int32_t id = 0; id < m.m_counts.parameters; ++id) {
        uint32_t& flags = m.m_records[id].flags;
        flags = on ? flags | ZT_ParamFlag_ChunkMark : flags & ~uint32_t(ZT_ParamFlag_ChunkMark);
    }
}

void ZT_PatchReader::readDefaults(const char* value) {
    if (std::strcmp(value, "no") == 0) {
        if (m_defaultsMode == kResetMissing) markAll(false);
        m_defaultsMode = kKeepMissing;
    } else if (std::strcmp(value, "yes") == 0) {
        if (m_defaultsMode != kResetMissing) markAll(true);
        m_defaultsMode = kResetMissing;
    }
}

void ZT_PatchReader::readLock(const char* value) {
    std::string module, parameter;
    if (!splitReference(value, module, parameter)) return;
    ZT_parameter* r = m_audioMan->findParameter(module.c_str(), parameter.c_str());
    if (!r) {
        // A stale lock (a parameter of an older product version) skips
        // this line only; the rest of the state still applies.
        ZT_STD::printv("#lock, no Param found : '%s:%s'\n", module.c_str(), parameter.c_str());
        return;
    }
    r->flags |= ZT_ParamFlag_Locked;
}

// ---------------------------------------------------------------- sections

bool ZT_PatchReader::readModule(const char* value) {
    ZT_ParaMan& m = m_manager;
    m.m_currentModule = -1;
    m_translate = false;
    std::string name = value;
    if (!isSelected()) {
        if (m_defaultsMode == kUndecided) {
            m_defaultsMode = kResetMissing;
            markAll(true);
        }
        if (name == "COsc1") name = "OSC1";
        if (name == "COsc2") name = "OSC2";
        if (m_adapter) m_translate = m_adapter->acceptModule(name.c_str());
        m.m_currentModule = m_audioMan->getModuleIndex(name.c_str());
        return true;
    }
    // A module state: its own family's sections, or modules inside it.
    ZT_AudioObject* selected = m.moduleAt(m_selected);
    if (selected && selected->matchesShortName(name.c_str())) {
        m.m_currentModule = m_selected;
        return true;
    }
    const int32_t index = m_audioMan->getModuleIndex(name.c_str());
    for (ZT_AudioObject* o = m.moduleAt(index); o; o = o->parentObject()) {
        if (o->getModuleIndex() == m_selected) {
            m.m_currentModule = index;
            return true;
        }
    }
    return false;
}

int32_t ZT_PatchReader::findInModule(const char* name) {
    ZT_ParaMan& m = m_manager;
    ZT_AudioObject* module = m.moduleAt(m.m_currentModule);
    if (!module) return -1;
    const int32_t first = module->getFirstParameterID();
    const int32_t count = module->getParamCount();
    if (first < 0 || count <= 0 || count > m.m_counts.parameters - first) return -1;
    // Texts written in table order find each parameter in one step.
    int32_t start = m.m_lastFoundParameter >= first ? m.m_lastFoundParameter + 1 : first;
    if (start >= first + count) start = first;
    for (int32_t k = 0; k < count; ++k) {
        int32_t id = start + k;
        if (id >= first + count) id -= count;
        const ZT_parameter& r = m.m_records[id];
        if (ZT_nameFieldMatches(r.shortName, sizeof r.shortName, r.hasAlternativeNames != 0,
                                name)) {
            m.m_lastFoundParameter = id;
            return id;
        }
    }
    return -1;
}

void ZT_PatchReader::readParameter(const char* key, char* value) {
    ZT_ParaMan& m = m_manager;
    int32_t id = -1;
    if (m.m_currentModule >= 0) {
        const char* name = m_translate && m_adapter ? m_adapter->translateParameter(key) : key;
        id = findInModule(name ? name : key);
    }
    if (id < 0) {
        if (key[0] == '!') applyDirective(key, value);
        return;
    }
    ZT_parameter& r = m.m_records[id];
    r.flags &= ~uint32_t(ZT_ParamFlag_ChunkMark);
    const bool protectedValue = (r.flags & (ZT_ParamFlag_Locked | ZT_ParamFlag_Instance)) != 0;
    if (protectedValue && m_mode != 1) return;
    if ((r.selectorOptions & kNotInModuleState) && isSelected()) return;
    if (r.flags & kNotRead) return;
    if ((r.flags & ZT_ParamFlag_Hidden) && m_mode != 2) return;
    if (r.type == k_meter || (r.type & 0xFF) > k_target) return;
    if (r.isComplex()) {
        applyComplex(r, value);
    } else {
        applyValue(r, value);
    }
}

// ---------------------------------------------------------------- values

void ZT_PatchReader::applyValue(ZT_parameter& r, char* value) {
    ZT_ParaMan& m = m_manager;
    switch (r.type) {
        case k_integer: {
            int32_t n = 0;
            if (value[0] == '\'') {
                std::string name;
                for (const char* c = value; *c; ++c) {
                    if (*c != '\'') name += *c;
                }
                const ZT_ValueName* names = nullptr;
                const int32_t count = m.getValueStrings(r.ParamID, names);
                int64_t named = 0;
                for (int32_t k = 0; names && k < count; ++k) {
                    if (name == std::string_view(names[k], strnlen(names[k], sizeof names[k]))) {
                        named = int64_t(r.minValue) + k;
                        break;
                    }
                }
                setValue(r, float(named), false);
                return;
            }
            n = scanWhole(value, 0);
            if (r.flags & ZT_ParamFlag_ModSource) {
                if (m_haveSourceMap && n >= 0 && n < m_sourceCount) {
                    n = m_sourceMap[size_t(n)];
                } else if (n > m_sourceCount) {
                    // In 64 bits: a number near the 32-bit maximum, shifted
                    // past the engine's sources, would overflow 32.
                    const int64_t shifted = int64_t{n} - m_sourceCount + m.m_counts.sources;
                    if (float(shifted) > r.maxValue) {
                        n = 0;
                    } else {
                        n = int32_t(shifted);
                        ZT_STD::printv("Param %s can exceed number of ModSources", r.longName);
                    }
                }
            }
            if (r.flags & ZT_ParamFlag_SubsetSource) {
                n = m_haveSubsetMap && n >= 0 && n < m_subsetCount ? m_subsetMap[size_t(n)] : 0;
            }
            if (n > kLeastRevision && r.moduleIndex == m.getModuleIndex() &&
                std::strcmp(r.longName, "Revision") == 0) {
                m_revision = n;
                m.m_loadedRevision = n;
                m.m_core.outDated = n >= kOutDatedRevision ? 1.0f : 0.0f;
            }
            setValue(r, float(n), false);
            return;
        }
        case k_float:
        case k_xyAxis: {
            setValue(r, scanDecimal(value), false);
            return;
        }
        case k_target: {
            std::string module, parameter;
            if (!splitReference(value, module, parameter)) return;
            if (module == "none") {
                setValue(r, -1.0f, true);
                return;
            }
            const ZT_parameter* target =
                m_audioMan->findParameter(module.c_str(), parameter.c_str());
            if (target) setValue(r, float(target->ParamID), false);
            return;
        }
        default:
            return;
    }
}

void ZT_PatchReader::setValue(ZT_parameter& r, float value, bool always) {
    ZT_ParaMan& m = m_manager;
    const int32_t id = r.ParamID;
    if (!always && m.getValue(id, false) == value) return;
    if (m_mode == 2) {
        m.setParam(id, false, value, sampleRate());
    } else {
        m.queueParameterChange(id, false, value, sampleRate());
    }
    m_audioMan->callHostCallback(ZT_AudioMan::kHostParameterChanged, id);
}

void ZT_PatchReader::applyComplex(ZT_parameter& r, const char* value) {
    ZT_ParaMan& m = m_manager;
    const int32_t chunk = scanWhole(value, -1);
    bool delivered = false;
    if (chunk < 0) {
        ZT_STD::printv("CHUNK INDEX UNDEFINED - '%s'", value);
    } else if (!m_chunks) {
        ZT_STD::printv("Binary Chunks are NULL!\n");
    } else {
        ZT_PatchChunks::Chunk found;
        const bool wordData = (r.flags & ZT_ParamFlag_ByteSequence) == 0;
        // An empty chunk stands for a value its module could not give when
        // the text was written: the parameter keeps what it has.
        if (ZT_PatchChunks::findChunk(m_chunks, m_chunkSize, chunk, wordData, found) &&
            found.length > 0) {
            m_audioMan->setParameterValueComplex(
                r.ParamID, reinterpret_cast<const char*>(found.data), found.length);
            delivered = true;
        }
    }
    if (!delivered) {
        ZT_AudioObject* module = m.moduleAt(r.moduleIndex);
        ZT_STD::printv("CHUNK IS NULL - %s %s\n", module ? module->getName() : "", r.longName);
    }
}

bool ZT_PatchReader::applyDirective(const char* key, const char* value) {
    if (!m_manager.m_directivesEnabled) return false;
    auto yes = [&] { return std::strcmp(value, "YES") == 0; };
    if (std::strcmp(key, "!EDITOR") == 0) {
        if (yes()) m_audioMan->setOption(ZT_AudioMan::kOptionEditor, 1);
    } else if (std::strcmp(key, "!DEBUG_SOME_MIDI_NOTE_CASES") == 0) {
        if (yes()) m_audioMan->setOption(ZT_AudioMan::kOptionDebugMidiNotes, 1);
    } else if (std::strcmp(key, "!PRINT_PUBLIC_PARAMS") == 0) {
        if (yes()) m_audioMan->setOption(ZT_AudioMan::kOptionPrintPublicParams, 1);
    } else if (std::strcmp(key, "!PRINT_BINARY_STATE") == 0) {
        if (yes()) m_audioMan->setOption(ZT_AudioMan::kOptionPrintBinaryState, 1);
    } else if (std::strcmp(key, "!SMOOTH_MIDI_CTRLS") == 0) {
        if (std::strcmp(value, "OFF") == 0)
            m_audioMan->setOption(ZT_AudioMan::kOptionMidiSmoothing, 0);
        if (std::strcmp(value, "LIGHT") == 0)
            m_audioMan->setOption(ZT_AudioMan::kOptionMidiSmoothing, 1);
        if (std::strcmp(value, "SMOOTH") == 0)
            m_audioMan->setOption(ZT_AudioMan::kOptionMidiSmoothing, 2);
    } else {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- completion

void ZT_PatchReader::resetMissing() {
    ZT_ParaMan& m = m_manager;
    constexpr uint32_t kLeftAlone =
        ZT_ParamFlag_Hidden | ZT_ParamFlag_ReadOnly | ZT_ParamFlag_Locked | ZT_ParamFlag_Instance;
    for (int32_t id = 0; id < m.m_counts.parameters; ++id) {
        ZT_parameter& r = m.m_records[id];
        if (!(r.flags & ZT_ParamFlag_ChunkMark)) continue;
        r.flags &= ~uint32_t(ZT_ParamFlag_ChunkMark);
        if (r.flags & kLeftAlone) continue;
        if (r.isComplex()) {
            ZT_AudioObject* module = m.moduleAt(r.moduleIndex);
            if (module && module->resetComplexParameter(int32_t(r.indexInModule))) continue;
            if (r.type == k_complexText) {
                m_audioMan->setParameterValueComplex(id, "", 0);
            } else {
                ZT_STD::printv("couldn't set %s:%s to default value",
                               module ? module->getName() : "", r.longName);
            }
        } else if (isSmoothedType(r.type)) {
            if (m_mode == 2) {
                m.setParam(id, false, r.defaultValue, sampleRate());
            } else {
                m.queueParameterChange(id, false, r.defaultValue, sampleRate());
            }
            m_audioMan->callHostCallback(ZT_AudioMan::kHostParameterChanged, id);
        }
    }
}

void ZT_PatchReader::complete() {
    ZT_ParaMan& m = m_manager;
    if (m_defaultsMode == kResetMissing) {
        for (int k = 0; k < ZT_PatchMeta::kKeys; ++k) {
            const int32_t which = kMetaTextOf[k];
            if (!m_meta.entries[k].found && m.m_metaTexts[which]) m.m_metaTexts[which][0] = 0;
        }
        if (m_version != 0) m.setPatchVersion(m_version, false);
        resetMissing();
    }
    if (m_script) {
        m_script->logVariables();
        m_script.reset();
    }
    // The sources' use, counted once for every source the read changed
    // (by the outermost read: a read inside a script leaves it to it),
    // before anyone hears that the state was read.
    if (!m_savedReading && m.m_modSourceRecountPending) {
        m.m_modSourceRecountPending = false;
        m.updateModSourceUsage(false);
    }
    const bool wasLoading = m.m_loading;
    m.m_loading = true;
    if (m_adapter) m_adapter->finishImport();
    int32_t mode = m_mode;
    m.sendMessage(0, ZT_Message_StateRead,
                  m_revision > kLeastRevision ? m_revision : ZT_ParaMan::kPatchRevision, &mode);
    m.m_loading = wasLoading;
    if (m_mode != 2) m.finishRamps();
}

void ZT_PatchReader::leave() {
    ZT_ParaMan& m = m_manager;
    m.m_currentModule = m_savedModule;
    m.m_lastFoundParameter = m_savedPosition;
    m.m_stateInfoLevel = m_levelOnExit;
    m.m_reading = m_savedReading;
}
