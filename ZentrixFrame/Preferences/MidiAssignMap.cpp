/*
 * Turns a product's MIDI assignment file into a table in memory and back. readFile passes
 * assignment lines to parseLine, which resolves module and parameter names through the provider;
 * lines it cannot store, comments aside, are kept as text. writeFile joins header, pages,
 * assignments and kept lines into one string and replaces the file with it. append and readFile
 * fill a slot before raising the atomic count, so a reader without the lock does not meet a
 * half-filled new entry. A process-wide mutex covers both file operations and is taken before the
 * map's own.
 */
#include "ZentrixFrame/Preferences/MidiAssignMap.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <cstring>
#include <fmt/format.h>

#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_HeaderTables.h"
#include "ZentrixFrame/ZT_IParameterProvider.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Memory.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_NameFields.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "ZentrixFrame/ZT_parameter.h"

namespace fs = boost::filesystem;

namespace {

// Serialises every read and write of any map's file in the process.
std::mutex g_fileMutex;
std::atomic<int32_t> g_writeCounter{0};

// One byte more than the longest line, so a single field can hold 127 characters and the
// terminating zero.
constexpr size_t kField = MidiAssignMap::kLineLength + 1;

// Exact, case-sensitive search over the first `count` names, -1 when none fits. The caller sets
// the bound, so parseLine finds only the first 8 modes, however long the table is.
int32_t indexOf(const char (*names)[32], int32_t count, const char* text) {
    for (int32_t i = 0; i < count; ++i) {
        if (std::strcmp(names[i], text) == 0) return i;
    }
    return -1;
}

// The first name of a record's name field (alias lists hold several).
std::string firstName(const char* field, size_t size) {
    // strnlen bounds the length for a field without a zero byte: four letters in a 4-byte field
    // give all four.
    return std::string(field, strnlen(field, size));
}

// Searches by the record's moduleIndex, not by its position, because a parameter record refers to
// its module by that number.
const ZT_parameterModuleInfo* moduleByIndex(ZT_IParameterProvider& provider, int32_t index) {
    for (int32_t i = 0; i < provider.getNumModules(); ++i) {
        const ZT_parameterModuleInfo* m = provider.getModuleInfo(i);
        if (m && m->moduleIndex == index) return m;
    }
    return nullptr;
}

// The parameter that "MOD:PAR" names: -1 for none (no colon among the first
// eight characters, as in "none"), -2 when the module or the parameter does
// not exist.
int32_t findParameter(const char* text, ZT_IParameterProvider& provider) {
    const char* colon = nullptr;
    // The colon must stand at index 0 to 7, so a module name has at most seven characters:
    // "ABCDEFG:X" is split, "ABCDEFGH:X" counts as naming no parameter.
    for (int i = 0; i < 8 && text[i]; ++i) {
        if (text[i] == ':') {
            colon = text + i;
            break;
        }
    }
    if (!colon) return -1;
    const std::string module(text, size_t(colon - text));
    std::string parameter(colon + 1);
    // A space at index 0 to 7 ends the parameter name, so "Cut off" is looked up as "Cut".
    for (size_t i = 0; i < parameter.size() && i < 8; ++i) {
        if (parameter[i] == ' ') {
            parameter.resize(i);
            break;
        }
    }
    const ZT_parameterModuleInfo* m = provider.findModuleInfo(module.c_str());
    const int32_t n = provider.getNumParameters();
    if (!m || m->moduleIndex < 0 || n <= 0) return -2;
    // The first record of the module whose name field matches wins, alternative names included.
    // The answer is the record's own ParamID, not the loop counter.
    for (int32_t id = 0; id < n; ++id) {
        const ZT_parameter* r = provider.getParamInfo(id, false);
        if (r && r->moduleIndex == m->moduleIndex &&
            ZT_nameFieldMatches(r->shortName, sizeof r->shortName, r->hasAlternativeNames != 0,
                                parameter.c_str())) {
            return r->ParamID;
        }
    }
    return -2;
}

}  // namespace

// ---------------------------------------------------------------- map

MidiAssignMap::MidiAssignMap()
    : m_assignments(
          static_cast<ZT_MidiAssignment*>(ZT_TRACKED_ALLOC(sizeof(ZT_MidiAssignment) * kSlots))),
      m_pages(static_cast<ZT_MidiAssignPage*>(
          ZT_TRACKED_ALLOC(sizeof(ZT_MidiAssignPage) * kPageSlots))) {
    std::memset(m_assignments, 0, sizeof(ZT_MidiAssignment) * kSlots);
    std::memset(m_pages, 0, sizeof(ZT_MidiAssignPage) * kPageSlots);
}

// The map alone owns both blocks; a copied map would free them twice, so copying is deleted.
MidiAssignMap::~MidiAssignMap() {
    ZT_TRACKED_FREE(m_assignments);
    ZT_TRACKED_FREE(m_pages);
}

// Holds the count within 0 to 1023: 1024 is logged and becomes 1023, -5 becomes 0. The slots
// themselves are not touched.
void MidiAssignMap::setNumberOfMIDIassigns(int32_t count) {
    if (count >= kSlots) {
        ZT_STD::printv(
            "error: MidiAssignMap::setNumberOfMIDIassigns, number of assigns is limited to 1024");
        count = kMaxCount;
    }
    m_count.store(count < 0 ? 0 : count, std::memory_order_release);
}

// Copies field by field to leave the accumulator alone, so the remainder of encoder ticks survives
// an edit of the assignment; a plain struct assignment would overwrite it.
void MidiAssignMap::storeText(int32_t i, const ZT_MidiAssignment& a) {
    ZT_MidiAssignment& slot = m_assignments[i];
    slot.channel = a.channel;
    slot.controller = a.controller;
    slot.mode = a.mode;
    slot.parameter = a.parameter;
    slot.page = a.page;
    slot.type = a.type;
    slot.textFlag = a.textFlag;
    slot.textFlag2 = a.textFlag2;
    slot.pageOnly = a.pageOnly;
}

bool MidiAssignMap::append(const ZT_MidiAssignment& assignment) {
    const int32_t count = getNumberOfMIDIassigns();
    if (count >= kMaxCount) {
        ZT_STD::printv("error: too many midi assigns. cannot set any more!");
        return false;
    }
    // The slot at `count` is still outside the counted range, so it can be filled in steps. The
    // release store then publishes it complete to readers that load the count with acquire.
    m_assignments[count] = assignment;
    m_assignments[count].accumulator = 0;
    m_count.store(count + 1, std::memory_order_release);
    return true;
}

// An index outside the counted slots is ignored without a log line.
void MidiAssignMap::replace(int32_t i, const ZT_MidiAssignment& assignment) {
    if (i >= 0 && i < getNumberOfMIDIassigns()) storeText(i, assignment);
}

void MidiAssignMap::remove(int32_t i) {
    const int32_t count = getNumberOfMIDIassigns();
    if (i < 0 || i >= count) return;
    // The count drops first, so that a lock-free reader never reaches the
    // slot that is being cleared.
    m_count.store(count - 1, std::memory_order_release);
    // With 5 entries and i = 1, slots 2 to 4 move to 1 to 3 and slot 4 is cleared; removing the
    // last entry moves nothing. The ranges overlap, hence memmove. Index i + 1 is at most 1023,
    // still inside the 1024 slots.
    std::memmove(&m_assignments[i], &m_assignments[i + 1],
                 sizeof(ZT_MidiAssignment) * size_t(count - 1 - i));
    std::memset(&m_assignments[count - 1], 0, sizeof(ZT_MidiAssignment));
}

void MidiAssignMap::buildHeader() {
    if (m_header.empty()) m_header = "// Global MidiCC Map\n\n\n";
}

int32_t MidiAssignMap::getWriteCounter() {
    return g_writeCounter.load(std::memory_order_acquire);
}

// Waits until a running read or write has ended. The mutex is not recursive, so a thread that
// already holds it must not call this.
int32_t MidiAssignMap::getChangeNumber() {
    std::lock_guard<std::mutex> fileLock(g_fileMutex);
    return g_writeCounter.load(std::memory_order_acquire);
}

// ---------------------------------------------------------------- file

std::optional<fs::path> MidiAssignMap::filePath(const char* maker, const char* product,
                                                const char* sub) {
    maker = maker ? maker : "";
    sub = sub ? sub : "";
    const ZT_OptionalPath folder =
        SFindDirectory(ZT_FolderType::MakerData, ZT_FolderDomain::User, maker,
                       product ? product : "", sub, ZT_FolderCreateMode::CreateIfMissing);
    if (!folder) return std::nullopt;
    // The name uses maker and sub, while product only takes part in the folder lookup: maker "M"
    // and sub "S" give "com.M.S.midiassign.txt".
    return *folder / fmt::format("com.{}.{}.midiassign.txt", maker, sub);
}

// Scans and resolves first and fills `out` only once the line is accepted, so a false answer
// leaves it untouched.
bool MidiAssignMap::parseLine(const char* line, ZT_MidiAssignment* out,
                              ZT_IParameterProvider& provider) {
    if (!line) return false;
    int32_t channel = 0, controller = -1, page = 0;
    char target[kField] = {}, mode[kField] = {}, type[kField] = {}, pageOnly[kField] = {};
    const int fields = SScanfN(line, kField, "%d:%d=%s, %s, %d, %s, %s ", &channel, &controller,
                               target, mode, &page, type, pageOnly);
    // All seven fields are required, and a null `out` ends here too. Blank lines and comments are
    // refused silently, other text is logged.
    if (fields < 7 || !out) {
        const std::string trimmed = ZT_STD::trim(line);
        if (!trimmed.empty() && trimmed.compare(0, 2, "//") != 0) {
            ZT_STD::printv("Error: was not able to parse line: '%s'", line);
        }
        return false;
    }
    int32_t parameter;
    // The signed comparison catches an empty target, control characters and bytes from 0x80 up:
    // 0xC3 reads as -61, below '!' (33). The line still becomes an entry, but without a parameter.
    if (static_cast<signed char>(target[0]) < '!') {
        ZT_STD::printv("Param starts non-ascii '%s'", target);
        parameter = -1;
    } else if (controller > 127 || controller < 0) {
        parameter = -1;
    } else {
        parameter = findParameter(target, provider);
        // An unknown module or parameter refuses the line, so readFile keeps its text for the next
        // write; -1 instead gives a valid entry without a parameter.
        if (parameter == -2) return false;
    }
    std::memset(out, 0, sizeof *out);
    out->channel = uint8_t(channel);
    out->controller = uint8_t(controller);
    out->parameter = parameter;
    out->page = uint8_t(page);
    // The memset has already set type and mode to 0, so an unknown name leaves entry 0 instead of
    // refusing the line.
    const int32_t t = indexOf(ZT_MidiControllerTypeNames, 4, type);
    if (t >= 0) out->type = uint8_t(t);
    const int32_t m = indexOf(ZT_MidiAssignModeNames, kStoredMidiAssignModes, mode);
    if (m >= 0) out->mode = uint8_t(m);
    out->pageOnly = std::strcmp(pageOnly, "Yes") == 0 ? 1 : 0;
    out->textFlag = 1;
    out->textFlag2 = 1;
    return true;
}

void MidiAssignMap::readFile(const fs::path& path, MidiAssignMap& map,
                             ZT_IParameterProvider& provider) {
    map.buildHeader();
    std::lock_guard<std::mutex> fileLock(g_fileMutex);
    ZT_STD::printv("READING midiAssignFile");
    std::string text;
    if (!ZT_STD::readWholeFile(path, text) || text.empty()) {
        boost::system::error_code ec;
        // A missing or empty file does not set the flag, as there is no content to lose. Either
        // way the function returns before the count is reset, so the map keeps its assignments.
        if (fs::exists(path, ec) && !fs::is_empty(path, ec)) {
            // Writing the (empty) map now would destroy the user's file.
            map.m_readFailed = true;
            ZT_STD::printv("%s", fmt::format("ERROR: midiAssignFile {} cannot be read; it is "
                                             "kept as it is",
                                             path.string())
                                     .c_str());
        }
        ZT_STD::printv("No midiassign-file");
        return;
    }
    // A stray NUL must not hide the lines behind it.
    std::replace(text.begin(), text.end(), '\0', '\n');
    // Taken second, after g_fileMutex, and held for the whole scan; a thread that only tries this
    // mutex goes without it until the scan ends.
    std::lock_guard<std::mutex> lock(map.m_mutex);
    map.m_readFailed = false;
    // Lines kept from an earlier read would otherwise be written a second time beside the ones
    // collected now.
    map.m_keptLines.clear();
    int32_t count = 0;
    int32_t pageSlot = 0;
    // A count of 0 hides the slots from lock-free readers before they are rewritten; it then rises
    // by one per stored line. m_pageCount changes only when a page is stored, so a file without
    // page lines keeps the earlier records.
    map.m_count.store(0, std::memory_order_release);
    ZT_STD::ZT_TextCursor cursor;
    cursor.text = text.c_str();
    char line[kLineLength + 1];
    while (ZT_STD::readLine(cursor, line, kLineLength) != 0) {
        // A capital P alone selects the page form, since assignment lines start with the channel
        // number. A P line without all six fields is kept as text and not tried as an assignment.
        if (line[0] == 'P') {
            ZT_STD::printv("PAGE!");
            int32_t id = 0, left = 0, right = 0, up = 0, down = 0;
            char name[sizeof(ZT_MidiAssignPage::name)] = {};
            const int fields = SScanfN(line, sizeof name, "Page%d:%s, %d, %d, %d, %d", &id, name,
                                       &left, &right, &up, &down);
            if (fields != 6) {
                ZT_STD::printv("%d results", fields);
                if (map.m_keptLines.size() < size_t(kSlots)) map.m_keptLines.push_back(line);
                continue;
            }
            ZT_STD::printv("result: Page id %d, %s, %d, %d, %d, %d ", id, name, left, right, up,
                           down);
            if (pageSlot >= kMaxPages) {  // the table is full: the line is kept as text
                if (map.m_keptLines.size() < size_t(kSlots)) map.m_keptLines.push_back(line);
                continue;
            }
            ZT_MidiAssignPage& p = map.m_pages[pageSlot];
            // Copies the whole zero-filled buffer, so nothing of a longer earlier name stays
            // behind the new one.
            std::memcpy(p.name, name, sizeof p.name);
            p.id = uint8_t(id);
            p.left = uint8_t(left);
            p.right = uint8_t(right);
            p.up = uint8_t(up);
            p.down = uint8_t(down);
            map.m_pageCount = ++pageSlot;
            continue;
        }
        ZT_MidiAssignment a;
        const bool parsed = parseLine(line, &a, provider);
        // A line that parses while the table is full is valid but has no slot, so it is kept as
        // text too. The call with kSlots below then logs the limit and stores 1023, the count
        // already reached.
        if (!parsed || count >= kMaxCount) {
            // Kept for the next write (comments and blank lines are not:
            // the header is written anew).
            const std::string trimmed = ZT_STD::trim(line);
            if (!trimmed.empty() && trimmed.compare(0, 2, "//") != 0 &&
                map.m_keptLines.size() < size_t(kSlots)) {
                map.m_keptLines.push_back(line);
            }
            // A full table keeps what it has.
            if (parsed) map.setNumberOfMIDIassigns(kSlots);
            continue;
        }
        map.storeText(count, a);
        map.m_count.store(++count, std::memory_order_release);
    }
}

// Produces the form parseLine reads back: short names in front for the lookup, long names behind
// "//" for a person reading the file.
void MidiAssignMap::writeLine(std::string& out, const ZT_MidiAssignment& a,
                              ZT_IParameterProvider& provider) {
    // An index past the bound is written as entry 0, so a stray value cannot address memory behind
    // the name tables.
    const char* mode = ZT_MidiAssignModeNames[a.mode < 15 ? a.mode : 0];
    const char* type = ZT_MidiControllerTypeNames[a.type < 4 ? a.type : 0];
    const char* pageOnly = a.pageOnly ? "Yes" : "No";
    const ZT_parameter* r = a.parameter >= 0 ? provider.getParamInfo(a.parameter, false) : nullptr;
    // An id for which the provider gives no record is written like -1. fmt prints the uint8_t
    // fields as numbers, so channel 1 and controller 7 begin the line with "1:7=none", which reads
    // back as an entry without a parameter.
    if (!r) {
        out += fmt::format("{}:{}=none, {}, {}, {}, {} //no parameter\n", a.channel, a.controller,
                           mode, a.page, type, pageOnly);
        return;
    }
    const ZT_parameterModuleInfo* m = moduleByIndex(provider, r->moduleIndex);
    const std::string moduleShort = m ? firstName(m->shortName, sizeof m->shortName) : "";
    const std::string moduleLong = m ? firstName(m->longName, sizeof m->longName) : "";
    out += fmt::format("{}:{}={}:{}, {}, {}, {}, {} //{}:{}\n", a.channel, a.controller,
                       moduleShort, firstName(r->shortName, sizeof r->shortName), mode, a.page,
                       type, pageOnly, moduleLong, firstName(r->longName, sizeof r->longName));
}

bool MidiAssignMap::writeFile(const fs::path& path, MidiAssignMap& map,
                              ZT_IParameterProvider& provider) {
    std::lock_guard<std::mutex> fileLock(g_fileMutex);
    // The flag falls only with a later successful read, so until then every write is refused and
    // the file's text stays.
    if (map.m_readFailed) {
        ZT_STD::printv("%s", fmt::format("ERROR: midiAssignFile {} was not read; not overwritten",
                                         path.string())
                                 .c_str());
        return false;
    }
    map.buildHeader();
    std::string text = map.m_header;
    if (map.m_pageCount > 0) {
        ZT_STD::printv("// writing PAGE Layout\n\n");
        for (int32_t i = 0; i < map.m_pageCount; ++i) {
            const ZT_MidiAssignPage& p = map.m_pages[i];
            text += fmt::format("Page{}:{}, {}, {}, {}, {}\n", p.id,
                                firstName(p.name, sizeof p.name), p.left, p.right, p.up, p.down);
        }
    }
    const int32_t count = map.getNumberOfMIDIassigns();
    if (count > 0) {
        ZT_STD::printv("// writing Controller List\n\n");
        for (int32_t i = 0; i < count; ++i) writeLine(text, map.m_assignments[i], provider);
    }
    // Kept lines go last, in the order they were read. The next readFile tries them again, so a
    // line whose module and parameter exist by then becomes an assignment if a slot is free.
    for (const std::string& line : map.m_keptLines) text += line + "\n";
    ZT_STD::printv("WRITING midiAssignFile");
    std::string error;
    if (!ZT_STD::replaceFile(path, text, &error)) {
        ZT_STD::printv("Can't open midiAssignFile for writing");
        ZT_STD::printv("%s", (ZT_STD::quotedFileName(path.string()) + ": " + error).c_str());
        return false;
    }
    // Raised after the replacement and still under g_fileMutex, so getChangeNumber cannot report
    // the new number before the new file is in place. A failed write leaves it unchanged.
    g_writeCounter.fetch_add(1, std::memory_order_acq_rel);
    return true;
}
