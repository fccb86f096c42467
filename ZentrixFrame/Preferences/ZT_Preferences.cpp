/*
 * Stores preferences as script statements in a text file of the user's maker-data folder and reads
 * them back. The writer builds the complete text in memory before replacing the file; the reader
 * goes line by line through the script tokenizer, and parseValueList hands each split entry to the
 * caller's storage. Both sides depend on one process-wide mutex, but only storeUIPreferences and
 * ScopedFileLock take it. The mutex is not recursive, so code that already holds it must call
 * storeUIPreferencesLocked. A read-merge-write sequence keeps one ScopedFileLock alive from the
 * read to the write.
 */
#include "ZentrixFrame/Preferences/ZT_Preferences.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <chrono>
#include <cstring>
#include <fmt/format.h>
#include <string>
#include <vector>

#include "Platform/ZT_LockFile.h"
#include "ZentrixFrame/Files/ZT_LockFiles.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/ZT_GuiScriptTokenizer.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_Strings.h"

namespace fs = boost::filesystem;

// Set and cleared by the code that calls readFile, not by the reader itself.
std::atomic<bool> ZT_Preferences::loading{false};

// A function-local static is built on first use, so the mutex is ready even for a caller that runs
// during static initialisation.
std::mutex& ZT_Preferences::fileMutex() {
    static std::mutex mutex;
    return mutex;
}

namespace {

// The fixed-size arrays may be filled to the last byte without a terminator, so the length is
// bounded by the array size.
std::string field(const char* text, size_t size) {
    return std::string(text, strnlen(text, size));
}

// Asking for the folder also creates it when it is missing, even for a read; callers must check
// for an empty result.
ZT_OptionalPath folderFor(const ZT_ProcessDescription* description) {
    return SFindDirectoryForProduct(ZT_FolderType::MakerData, ZT_FolderDomain::User, description,
                                    ZT_FolderCreateMode::CreateIfMissing);
}

}  // namespace

// Maker "Maker" and sub "Sub" give "com.Maker.Sub.Preferences.txt". Without a description both
// parts are empty and the name is "com...Preferences.txt".
std::string ZT_Preferences::fileName(const ZT_ProcessDescription* description, bool older) {
    const std::string maker =
        description ? field(description->manufacturer, sizeof description->manufacturer) : "";
    const std::string sub = description ? field(description->sub, sizeof description->sub) : "";
    return "com." + maker + "." + sub + (older ? ".UIprefs.txt" : ".Preferences.txt");
}

// The mutex is taken first, in the member initialiser, so threads of this process queue there and
// only one at a time waits for the lock file. Without a folder the object holds just the mutex,
// and holdsLockFile() returns false.
ZT_Preferences::ScopedFileLock::ScopedFileLock(const ZT_ProcessDescription* description)
    : m_guard(fileMutex()) {
    const ZT_OptionalPath folder = folderFor(description);
    if (!folder) return;
    // The lock is a file of its own because the preference file is replaced by a rename, and a
    // lock on it would stay with the replaced file. The current name is used in every case, so all
    // processes meet at the same lock.
    const std::string path = (*folder / (fileName(description, false) + ".lock")).string();
    // Other processes hold it only for one read and one rename: a few
    // milliseconds. Waited for while one does, so that a hung holder
    // cannot freeze us past two seconds.
    const ZT_Platform::LockFileResult r =
        ZT_Platform::lockFileWaiting(path.c_str(), std::chrono::seconds(2));
    m_descriptor = r.descriptor;
    if (m_descriptor >= 0) return;
    // Nobody can hold it (no regular file at its name, none can be made):
    // there is nothing to wait for. The file is replaced in one rename
    // either way; only another process's change made at the same moment
    // may be missed.
    if (const std::string problem = ZT_STD::lockFileProblem(path, r); !problem.empty()) {
        // The message goes through "%s" because it can contain a path, and a percent sign there
        // must not be read as a format.
        ZT_STD::printv(
            "%s", ("WARNING: preference lock not taken, going on without it: " + problem).c_str());
        return;
    }
    ZT_STD::printv("WARNING: preference lock %s not taken, going on without it", path.c_str());
}

ZT_Preferences::ScopedFileLock::~ScopedFileLock() {
    // The body runs before the members are destroyed, so the lock file is released while the mutex
    // is still held. The descriptor is -1 when no lock was taken, so unlockFile has to accept that
    // value.
    ZT_Platform::unlockFile(m_descriptor);
}

// Serialises against this process only; the lock file is not involved.
bool ZT_Preferences::storeUIPreferences(const char* name, const ZT_PreferenceRecord* records,
                                        const ZT_ProcessDescription* description,
                                        const char* author) {
    std::lock_guard<std::mutex> lock(fileMutex());
    return storeUIPreferencesLocked(name, records, description, author);
}

bool ZT_Preferences::storeUIPreferencesLocked(const char* name, const ZT_PreferenceRecord* records,
                                              const ZT_ProcessDescription* description,
                                              const char* author) {
    const ZT_OptionalPath folder = folderFor(description);
    if (!folder || !name) {
        ZT_STD::printv("Can't store UI Preferences");
        return false;
    }
    // Values are escaped as in GUI scripts, so an apostrophe in one reads back.
    std::string text = fmt::format("V_PROPERTY name='Author' id='0' value='{}'\n",
                                   escapeScriptValue(author ? author : ""));
    // A null list is logged but is no failure: the file is still replaced, with the author line
    // alone.
    if (!records) ZT_STD::printv("myPrefRec == NULL");
    for (const ZT_PreferenceRecord* r = records; r; r = r->next) {
        // Three fields of at most 32 characters and two colons make at most 98 characters before
        // escaping, well below the 254 that parseValueList accepts.
        text += fmt::format("V_PROPERTY name='Preference' id='{}' value='{}'\n", r->id,
                            escapeScriptValue(field(r->group, sizeof r->group) + ":" +
                                              field(r->name, sizeof r->name) + ":" +
                                              field(r->value, sizeof r->value)));
    }
    if (!ZT_STD::replaceFile(*folder / name, text)) {
        ZT_STD::printv("Can't store UI Preferences");
        return false;
    }
    return true;
}

bool ZT_Preferences::readFile(const char* name, const ZT_ProcessDescription* description,
                              ZT_IPreferencesStorage& storage) {
    const ZT_OptionalPath folder = folderFor(description);
    if (!folder || !name) return false;
    const fs::path path = *folder / name;
    boost::system::error_code ec;
    // The error_code overload does not throw, and a failed check counts as a missing file. This
    // case is not logged, since the caller may simply go on to another file name.
    if (!fs::exists(path, ec)) return false;
    std::string text;
    if (!ZT_STD::readWholeFile(path, text)) {
        ZT_STD::printv(
            "%s", fmt::format("ERROR: Can't open preferences file '{}'", path.string()).c_str());
        return false;
    }
    // Emptiness counts as failure, which lets loadFiles fall back to the older file.
    if (text.empty()) {
        ZT_STD::printv("%s", fmt::format("Can't determine size of file '{}': {}", path.string(),
                                         "the file is empty")
                                 .c_str());
        return false;
    }
    // A stray NUL must not hide the lines behind it.
    std::replace(text.begin(), text.end(), '\0', '\n');
    ZT_STD::ZT_TextCursor cursor;
    // The cursor points into text, so text must stay unchanged until the last line is read.
    cursor.text = text.c_str();
    char line[kLineLength + 1];
    ZT_ScriptLine statement;
    while (ZT_STD::readLine(cursor, line, kLineLength) != 0) {
        const int32_t length = int32_t(std::strlen(line));
        // A line may hold several statements. The loop has no increment of its own and relies on
        // tokenizeScript to move position forward.
        for (int32_t position = 0; position < length;) {
            tokenizeScript(position, line, length, statement);
            const char* keyword = statement.tokens[0];
            if (!keyword || !*keyword) continue;  // a blank or comment-only line
            if (std::strcmp(keyword, "V_PROPERTY") != 0) {
                // Only this statement is dropped; the rest of the line is still read.
                ZT_STD::printv("setPreferencesFromText error: expecting \"V_PROPERTY\" got \"%s\"",
                               keyword);
                continue;
            }
            const char* propertyName = getScriptAttribute(statement, kScriptRow_V_PROPERTY_name);
            int32_t idCount = 0;
            getScriptAttribute(statement, kScriptRow_V_PROPERTY_id, &idCount);
            // intValues is looked at only when the attribute delivered a number; otherwise the id
            // is 0.
            const int32_t id = idCount > 0 ? statement.intValues[0] : 0;
            const char* value = getScriptAttribute(statement, kScriptRow_V_PROPERTY_value);
            if (!propertyName || !value) continue;
            if (std::strcmp(propertyName, "Preference") == 0) {
                parseValueList(id, value, storage);
            } else if (std::strcmp(propertyName, "Author") == 0) {
                storage.setAuthor(value);
            }
        }
    }
    return true;
}

void ZT_Preferences::parseValueList(int32_t id, const char* value,
                                    ZT_IPreferencesStorage& storage) {
    if (!value) return;
    const std::string text(value, strnlen(value, kValueLength));
    std::vector<std::string> parts;
    size_t start = 0;
    // Starting at 1 keeps text[i - 1] valid, so a colon in first place does not split.
    // "AudioPrefs:Control A Default:CC 2 Breath" splits at 10 and 28 into three parts.
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == ':' && text[i - 1] != '\\') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // The part behind the last colon may be empty: "a:b:" still yields three parts.
    parts.push_back(text.substr(start));
    // An unescaped colon too many or too few rejects the whole entry, because it is unclear which
    // part belongs where.
    if (parts.size() != 3) {
        ZT_STD::printv("Detected strange number of strings for prefs property '%s'", text.c_str());
        return;
    }
    const int32_t kind = parts[0] == "AudioPrefs" ? 3 : 0;
    storage.setPreference(parts[0].c_str(), parts[1].c_str(), parts[2].c_str(), id, kind);
}
