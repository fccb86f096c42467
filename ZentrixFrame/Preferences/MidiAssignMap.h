// MidiAssignMap: the MIDI controller assignments of one product (which
// controller on which channel moves which parameter, and how), shared by all
// instances of the product through its audio preferences, and the
// MIDI-assign text file "com.<maker>.<product>.midiassign.txt" that keeps
// them.
//
// File: a header comment line and two empty lines, one line per page-layout
// record ("Page%d:%s, %d, %d, %d, %d") and one per assignment
// ("%d:%d=MOD:PAR, mode, page, type, Yes|No //module long:parameter long",
// or "...=none, ..." without a parameter). The assignment line is also the
// body of the editor's messages that add or change one assignment.
//
// The file is user-editable outside input: every line is scanned into
// bounded buffers (a NUL byte ends a line, not the file) and lines that do
// not read as assignments are skipped. Nothing in a file is lost by reading
// and writing it again: lines that name modules or parameters this engine
// does not have, or that do not scan, or that no longer fit the map, are
// kept as they are and written back after the assignments; and a file that
// exists but cannot be read is never overwritten (the map may be empty only
// because of that). Writes go to a temporary file in the same folder which
// then replaces the old one, so a crash during a write leaves either the
// old or the new file, never a cut one.
//
// Capacity: 1024 slots, at most 1023 counted assignments. A full map refuses
// further assignments (logged); it never overwrites one.
//
// Thread contract:
//   main thread   construction, destruction, readFile, writeFile, the
//                 editor's changes (under mutex());
//   audio thread  reads the table without a lock (slots never move; the
//                 count is atomic) and may change it under tryLock, never
//                 waiting.
//   fileMutex serialises every read and write of the file in the process;
//   a reader takes it before the map's mutex.
#pragma once

#include <atomic>
#include <boost/filesystem/path.hpp>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class ZT_IParameterProvider;

struct ZT_MidiAssignment {
    uint8_t channel;      // 1 to 16; 0 any channel
    uint8_t controller;   // 0 to 127
    int32_t parameter;    // internal parameter index; -1 none
    uint8_t mode;         // ZT_MidiAssignModeNames (0 to 7 stored)
    uint8_t page;         // 0: not bound to a page
    int32_t accumulator;  // remainder of relative encoder ticks
    uint8_t type;         // ZT_MidiAssignTypeNames
    uint8_t textFlag;     // 1 when read from a line of text
    uint8_t textFlag2;
    uint8_t pageOnly;  // 1: acts only while its page is current
};

// One page-layout record; read from and written back to the file only.
struct ZT_MidiAssignPage {
    char name[24];
    uint8_t id, left, right, up, down;
};
static_assert(sizeof(ZT_MidiAssignPage) == 29);

// The name tables of modes, controller types, channels and controller
// numbers are the shared constant tables (ZT_HeaderTables.h); only modes 0 to
// 7 are ever stored, the line parser knows no others.
constexpr int32_t kStoredMidiAssignModes = 8;

class MidiAssignMap {
public:
    static constexpr int32_t kSlots = 1024;
    static constexpr int32_t kMaxCount = 1023;
    static constexpr int32_t kPageSlots = 128;
    static constexpr int32_t kMaxPages = 127;
    static constexpr int32_t kLineLength = 127;

    enum Mode : uint8_t {
        kModeNone,
        kModeNormal,
        kModeInteger,
        kModeFine,
        kModeOctaves,
        kModeSemitone,
        kModeSelected,
        kModeFineSelected
    };
    enum Type : uint8_t { kEncoder127, kEncoder64, kContinuous7bit, kContinuous14bit };

    MidiAssignMap();
    ~MidiAssignMap();
    MidiAssignMap(const MidiAssignMap&) = delete;
    MidiAssignMap& operator=(const MidiAssignMap&) = delete;

    // Guards changes of the table.
    std::mutex& mutex() { return m_mutex; }

    // Slot `i` (0 to kSlots - 1). The counted ones are 0 to count - 1.
    ZT_MidiAssignment& at(int32_t i) { return m_assignments[i]; }
    const ZT_MidiAssignment& at(int32_t i) const { return m_assignments[i]; }
    int32_t getNumberOfMIDIassigns() const { return m_count.load(std::memory_order_acquire); }
    // A count of 1024 or more logs "error: MidiAssignMap::
    // setNumberOfMIDIassigns, number of assigns is limited to 1024" and
    // sets 1023. Under mutex().
    void setNumberOfMIDIassigns(int32_t count);
    // Appends a copy (accumulator 0); false with "error: too many midi
    // assigns. cannot set any more!" when the map is full. Under mutex().
    bool append(const ZT_MidiAssignment& assignment);
    // Copies the fields a text line defines into slot `i` (the accumulator
    // stays). Under mutex().
    void replace(int32_t i, const ZT_MidiAssignment& assignment);
    // Removes slot `i` (below the count), moving the later ones down and
    // clearing the freed last slot. Under mutex().
    void remove(int32_t i);

    int32_t getNumberOfPages() const { return m_pageCount; }
    const ZT_MidiAssignPage& page(int32_t i) const { return m_pages[i]; }
    const std::string& header() const { return m_header; }

    // The file of this product in the maker-data folder of the user domain
    // (created when missing); none without the folder.
    static std::optional<boost::filesystem::path> filePath(const char* maker, const char* product,
                                                           const char* sub);
    // Replaces the assignments (and, when the file has page lines, the page
    // records) by the file's. A missing or empty file logs "No
    // midiassign-file" and keeps the map as it is. Main thread.
    static void readFile(const boost::filesystem::path& path, MidiAssignMap& map,
                         ZT_IParameterProvider& provider);
    // One assignment line; false (logged unless it is empty or a comment)
    // when it cannot be read or names a module or parameter that does not
    // exist. Both text flags are set.
    static bool parseLine(const char* line, ZT_MidiAssignment* out,
                          ZT_IParameterProvider& provider);
    // Writes the whole map and the kept lines; true when the file was
    // replaced (the write counter then rises). False without writing after
    // a read that found the file but could not read it. Main thread.
    static bool writeFile(const boost::filesystem::path& path, MidiAssignMap& map,
                          ZT_IParameterProvider& provider);
    // One assignment line as the file holds it.
    static void writeLine(std::string& out, const ZT_MidiAssignment& assignment,
                          ZT_IParameterProvider& provider);
    // Completed file writes since the process started.
    static int32_t getWriteCounter();
    // The MIDI-assign change number (the write counter), read under the
    // file lock, so that a reader never sees a number whose file is still
    // being written. Main thread; never from inside readFile or writeFile.
    static int32_t getChangeNumber();

private:
    void buildHeader();
    void storeText(int32_t i, const ZT_MidiAssignment& assignment);

    std::mutex m_mutex;
    ZT_MidiAssignment* m_assignments;  // kSlots, tracked and zeroed
    std::atomic<int32_t> m_count{0};
    ZT_MidiAssignPage* m_pages;  // kPageSlots, tracked and zeroed
    int32_t m_pageCount = 0;
    std::string m_header;                  // built on the first read or write
    std::vector<std::string> m_keptLines;  // lines of the file that are no assignment
    bool m_readFailed = false;             // the file exists but could not be read
};
