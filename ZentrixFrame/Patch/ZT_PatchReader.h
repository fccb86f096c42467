// ZT_PatchReader: one read of a patch text into the engine, the body of
// ZT_ParaMan::readState.
//
// A read runs these steps: entry (reading flag, nesting level, the meta
// texts' MIDI companions and the smoothing queue cleared, the state-read
// message), the meta block, the product check, the data section, the lines
// (header and source tables, "#cm=" module sections, parameter lines,
// "#lock=" lines, "!" directives, script blocks) and the completion
// (parameters the text did not name back to their defaults, version and
// revision, the state-read message with the revision, the manager's fields
// restored).
//
// Patch texts come from anywhere (presets downloaded or shared, host
// projects), so nothing in them is trusted: every read stays inside the
// text, every count and index from the text is checked before it sizes or
// addresses anything, a number past the 32-bit or float range is held at
// the range's end (never wrapped) and shifted in 64 bits, and every problem
// gives a log line and skips only what it concerns. Whatever the text, the engine ends in a defined
// state: each parameter holds either its old value or a value of its own range.
//
// Modes: 0 an ordinary load (presets; locked and instance parameters keep
// their values, values are queued), 1 a host project load (everything may be
// set, "#lock" lines lock), 2 one module's state (the selected module set, no
// meta block, hidden parameters accepted, values set directly).
//
// Thread contract: the caller's thread (the main thread for states and
// presets), no lock. A read started while another runs (a script, a module
// state) nests one level deeper with its own per-read state and decode
// buffer, and leaves the outer read's fields as it found them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ZentrixFrame/Patch/ZT_PatchMeta.h"

class PresetAdapter;
class ZT_AudioMan;
class ZT_ParaMan;
class ZT_PatchDecoder;
class ZT_PatchLineReader;
class ZT_PatchScript;
struct ZT_parameter;

class ZT_PatchReader {
public:
    ZT_PatchReader(ZT_ParaMan& manager, const char* text, int32_t length, int32_t mode);
    ~ZT_PatchReader();
    ZT_PatchReader(const ZT_PatchReader&) = delete;
    ZT_PatchReader& operator=(const ZT_PatchReader&) = delete;

    void run();

    // "#defaults" decisions: 0 undecided, 1 parameters the text does not
    // name are reset to their defaults, 2 they keep their values.
    enum DefaultsMode : int32_t { kUndecided = 0, kResetMissing = 1, kKeepMissing = 2 };

private:
    void enter();
    void readMeta();
    void checkProduct();
    void findChunkSource();
    void readLines();
    void complete();
    void leave();

    // One "key=value" line; false ends the reading of lines.
    bool dispatch(char* key, char* value);
    void readSourceCount(const char* value, std::vector<int32_t>& map, int32_t& count,
                         const char* key);
    void readSourceName(const char* value);
    void readSubsetName(const char* value);
    void readDefaults(const char* value);
    void readLock(const char* value);
    bool readModule(const char* value);
    void readParameter(const char* key, char* value);
    void applyValue(ZT_parameter& record, char* value);
    void applyComplex(ZT_parameter& record, const char* value);
    bool applyDirective(const char* key, const char* value);
    void runScript(ZT_PatchLineReader& lines);
    void markAll(bool on);
    void resetMissing();
    void setValue(ZT_parameter& record, float value, bool always);
    int32_t findInModule(const char* name);
    bool isSelected() const;
    float sampleRate() const;

    ZT_ParaMan& m_manager;
    ZT_AudioMan* m_audioMan;
    const char* m_text;
    size_t m_end;      // the given length
    size_t m_textEnd;  // the first zero byte, or the given length
    size_t m_linesStart = 0;
    int32_t m_mode;

    // Saved on entry, restored on exit.
    int32_t m_savedModule = -1;
    int32_t m_savedPosition = 0;
    int32_t m_savedLevel = -1;
    int32_t m_levelOnExit = -1;
    bool m_savedReading = false;
    int32_t m_selected = 0;  // the selected module (modes 2, or SelMod set)

    ZT_PatchMeta::Block m_meta;
    int32_t m_defaultsMode = kUndecided;
    PresetAdapter* m_adapter = nullptr;
    bool m_translate = false;  // the adapter accepted the current section
    int32_t m_version = 0;
    int32_t m_revision = 0;

    bool m_haveSourceMap = false;
    int32_t m_sourceCount = 0;
    std::vector<int32_t> m_sourceMap;
    size_t m_sourcesRead = 0;
    bool m_haveSubsetMap = false;
    int32_t m_subsetCount = 0;
    std::vector<int32_t> m_subsetMap;
    size_t m_subsetsRead = 0;

    ZT_PatchDecoder* m_decoder = nullptr;
    std::unique_ptr<ZT_PatchDecoder> m_ownDecoder;  // reads nested deeper than the levels
    uint8_t* m_chunks = nullptr;
    size_t m_chunkSize = 0;
    std::vector<uint8_t> m_uncompressed;  // a copy: the lookup converts chunks in place

    std::unique_ptr<ZT_PatchScript> m_script;
    int32_t m_line = 1;
};
