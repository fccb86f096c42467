// The preference text files of a product: "com.<maker>.<product>.
// Preferences.txt" (written by the editor, read by the editor and the
// engine) and its older name "com.<maker>.<product>.UIprefs.txt", read only
// when the first cannot be read. Both live in the maker-data folder of the
// user domain.
//
// Format, one statement per line in the GUI-script syntax:
//   V_PROPERTY name='Author' id='0' value='<author>'
//   V_PROPERTY name='Preference' id='<id>' value='<group>:<name>:<value>'
// A colon preceded by a backslash does not split the value (the backslash
// stays in the text). The engine takes only the group "AudioPrefs".
//
// The files are user-editable outside input: every line is bounded (255
// characters), broken statements are logged and skipped, and a file that
// cannot be read leaves whatever the storage held. Writing replaces the file
// in one rename, so a crash never leaves it cut.
//
// Thread contract: main thread (engage, the editor); fileMutex() serialises
// every read and write of a preference file in the process, and
// ScopedFileLock adds the lock file that serialises a read-merge-write of
// the editor with the same in other processes.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

struct ZT_ProcessDescription;

// One entry the editor hands to the writer, as a linked list.
struct ZT_PreferenceRecord {
    char group[32];
    char name[32];
    char value[32];
    int32_t id;
    ZT_PreferenceRecord* next;
};

// Where a reader puts what it found.
class ZT_IPreferencesStorage {
public:
    virtual ~ZT_IPreferencesStorage() = default;
    // kind 3 for the group "AudioPrefs", else 0.
    virtual void setPreference(const char* group, const char* name, const char* value, int32_t id,
                               int32_t kind) = 0;
    virtual const char* findPreference(const char* group, const char* name) = 0;
    virtual void setAuthor(const char* author) = 0;
};

class ZT_Preferences {
public:
    static constexpr int32_t kLineLength = 255;
    static constexpr int32_t kValueLength = 254;

    static std::mutex& fileMutex();

    // fileMutex() and, when it can be had within two seconds, an exclusive
    // lock on "<preference file>.lock" in the maker-data folder, which
    // processes sharing the file take around reading and rewriting it. Past
    // the two seconds (a process that hangs holding it) the holder goes on
    // without it, logged: a preference is worth less than a frozen editor.
    // Something that is no regular file at the lock's name (a folder, a
    // FIFO) is logged and passed over at once, and keeps its bits.
    class ScopedFileLock {
    public:
        explicit ScopedFileLock(const ZT_ProcessDescription* description);
        ~ScopedFileLock();
        ScopedFileLock(const ScopedFileLock&) = delete;
        ScopedFileLock& operator=(const ScopedFileLock&) = delete;
        bool holdsLockFile() const { return m_descriptor >= 0; }

    private:
        std::lock_guard<std::mutex> m_guard;
        int m_descriptor = -1;
    };
    // Set while the engine reads the preference files.
    static std::atomic<bool> loading;

    // Writes the author line and one line per record. No folder, or a
    // file that cannot be written, logs "Can't store UI Preferences".
    static bool storeUIPreferences(const char* fileName, const ZT_PreferenceRecord* records,
                                   const ZT_ProcessDescription* description, const char* author);
    // The same for a caller that holds fileMutex() (a ScopedFileLock).
    static bool storeUIPreferencesLocked(const char* fileName, const ZT_PreferenceRecord* records,
                                         const ZT_ProcessDescription* description,
                                         const char* author);
    // Reads one file (a name without folder) into the storage; false when
    // there is no folder or the file is missing, unreadable or empty.
    // The caller holds fileMutex() when it needs several reads to be one.
    static bool readFile(const char* fileName, const ZT_ProcessDescription* description,
                         ZT_IPreferencesStorage& storage);
    // Splits one "Preference" value into group, name and value.
    static void parseValueList(int32_t id, const char* value, ZT_IPreferencesStorage& storage);
    // "com.<maker>.<product>.Preferences.txt" (or the older UIprefs name).
    static std::string fileName(const ZT_ProcessDescription* description, bool older);
};
