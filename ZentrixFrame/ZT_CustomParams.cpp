/*
 * Builds the table that decides which automatable parameter stands behind each published number.
 * createCrossReference first seeds the entries with the parameters' long names, then lets the
 * lines of a per-product text file claim numbers, and last pairs the numbers still free with
 * entries still free. An internal id of -1 marks a free number and a published value of -1 a free
 * entry, and the later passes rely on both marks. assign writes only the two maps, so its caller
 * must fill in the entry itself.
 */
#include "ZentrixFrame/ZT_CustomParams.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <cstring>
#include <new>
#include <string>

#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Memory.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "ZentrixFrame/ZT_TextField.h"
#include "ZentrixFrame/ZT_parameter.h"

CustomParamTable::CustomParamTable(int32_t count)
    : ZT_Object(nullptr), m_count(std::max(count, 0)) {
    // At least one element is allocated, so the arrays exist even when the count is 0; lookups
    // still check against m_count and answer -1.
    const size_t n = size_t(std::max(m_count, 1));
    m_entries = static_cast<Entry*>(ZT_TRACKED_ALLOC(sizeof(Entry) * n));
    // Constructing in place gives each entry its member defaults, which a bare allocation does
    // not.
    for (size_t i = 0; i < n; ++i) new (&m_entries[i]) Entry{};
    m_entryIndex = static_cast<int32_t*>(ZT_TRACKED_ALLOC(sizeof(int32_t) * n));
    m_internalId = static_cast<int32_t*>(ZT_TRACKED_ALLOC(sizeof(int32_t) * n));
    std::fill(m_entryIndex, m_entryIndex + n, -1);
    std::fill(m_internalId, m_internalId + n, -1);
}

// Entry holds only integers and char arrays, so no destructor calls are needed before freeing. A
// member that owns memory would need them.
CustomParamTable::~CustomParamTable() {
    ZT_TRACKED_FREE(m_entries);
    ZT_TRACKED_FREE(m_entryIndex);
    ZT_TRACKED_FREE(m_internalId);
}

int32_t CustomParamTable::entryIndexOf(int32_t published) const {
    return published >= 0 && published < m_count ? m_entryIndex[published] : -1;
}

int32_t CustomParamTable::internalIdOf(int32_t published) const {
    return published >= 0 && published < m_count ? m_internalId[published] : -1;
}

// Checks ranges but not occupancy: a second call for the same number replaces the first, so
// callers test internalIdOf beforehand. An entry of -1 is accepted, and the id is stored
// unchecked.
bool CustomParamTable::assign(int32_t published, int32_t entry, int32_t id) {
    if (published < 0 || published >= m_count || entry < -1 || entry >= m_count) return false;
    m_entryIndex[published] = entry;
    m_internalId[published] = id;
    return true;
}

// ---------------------------------------------------------------- the file

namespace {

constexpr int32_t kCustomLineLength = 63;

// Bounded by the field size, so a field filled to its last byte without a terminator is not read
// past its end.
std::string nameField(const char* text, size_t size) {
    return std::string(text, strnlen(text, size));
}

// The first `limit` characters of `text` up to (not including) the first
// of `stops`; false when none of them comes within the limit.
bool cutAt(const char* text, const char* stops, size_t limit, std::string& out) {
    // With a limit of 8 the stop must sit at index 7 or earlier: "abcdefg:" yields "abcdefg",
    // while "abcdefgh:" fails and leaves `out` unchanged.
    for (size_t i = 0; i < limit && text[i]; ++i) {
        if (std::strchr(stops, text[i])) {
            out.assign(text, i);
            return true;
        }
    }
    return false;
}

}  // namespace

CustomParamTable* CustomParamTable::createCrossReference(ZT_AudioMan& audioMan) {
    const int32_t n = audioMan.getNumParameters(true);
    auto* table = new CustomParamTable(n);
    for (int32_t e = 0; e < n; ++e) {
        Entry& entry = table->entry(e);
        entry.published = -1;
        entry.ownIndex = e;
        if (const ZT_parameter* r = audioMan.getParamInfo(e, true)) {
            ZT_copyTextField(entry.displayName, sizeof entry.displayName,
                             nameField(r->longName, sizeof r->longName).c_str());
        }
    }

    int32_t moved = 0;
    const ZT_ProcessDescription* d = audioMan.getProcessDescription();
    const std::string fileName = "com." + nameField(d->manufacturer, sizeof d->manufacturer) + "." +
                                 nameField(d->sub, sizeof d->sub) + ".publicparams.txt";
    const ZT_OptionalPath folder = SFindDirectoryForProduct(
        ZT_FolderType::MakerData, ZT_FolderDomain::Local, d, ZT_FolderCreateMode::AsIs);
    ZT_STD::printv("publicparams path: %s file: %s", folder ? folder->string().c_str() : "",
                   fileName.c_str());
    // Stays empty when there is no folder, no file or a failed read. The line loop is then skipped
    // and the last pass gives each number its own entry.
    std::string text;
    if (!folder) {
        ZT_STD::printv(
            "Error(CustomParamTable::createCrossReference): Could not get App Support Dir.");
    } else if (boost::system::error_code ec;
               boost::filesystem::is_regular_file(*folder / fileName, ec)) {
        if (!ZT_STD::readWholeFile(*folder / fileName, text) || text.empty()) {
            ZT_STD::printv("Error(CustomParamTable::createCrossReference): Can't load Published");
            text.clear();
        } else {
            ZT_STD::printv("LOADING CUSTOM PARAMS");
        }
    }

    ZT_STD::ZT_TextCursor cursor;
    cursor.text = text.c_str();
    char line[kCustomLineLength + 1];
    int32_t previous = -1;
    while (!text.empty() && ZT_STD::readLine(cursor, line, kCustomLineLength) != 0) {
        int32_t p = -1;
        char names[kCustomLineLength + 1] = {}, display[kCustomLineLength + 1] = {};
        if (SScanfN(line, sizeof names, "%d:%s\"%s\" ", &p, names, display) != 3) continue;
        // Only a warning, the line still counts. Numbers 0, 2, 3 warn once, at 2, because
        // `previous` advances even for lines rejected further down.
        if (p != previous + 1) {
            ZT_STD::printv(
                "WARNING(CustomParamTable::createCrossReference): Out Of order: Param %d after %d",
                p, previous);
        }
        previous = p;
        if (p < 0 || p >= n) continue;
        // The first accepted line for a number wins. A line dropped by a later check assigns
        // nothing, so the number stays open.
        if (table->internalIdOf(p) >= 0) {
            ZT_STD::printv(
                "WARNING(CustomParamTable::createCrossReference): double assignemnt to Param %d - "
                "ignored",
                p);
            continue;
        }
        std::string module, parameter;
        if (!cutAt(names, ":", 8, module)) continue;
        const char* rest = names + module.size() + 1;
        // The parameter name ends at a space or colon; without one in the first 8 characters, up
        // to 8 characters are taken as they are.
        if (!cutAt(rest, " :", 8, parameter)) parameter.assign(rest, strnlen(rest, 8));
        const ZT_parameter* r = audioMan.findParameter(module.c_str(), parameter.c_str());
        if (!r) continue;
        if (!(r->flags & ZT_ParamFlag_Automatable)) {
            ZT_STD::printv(
                "WARNING(CustomParamTable::createCrossReference): non-automatable parameter %s %s "
                "can not be assigned automation slot",
                module.c_str(), parameter.c_str());
            continue;
        }
        // The parameter's default number doubles as its entry index, matching the order in which
        // the entries were seeded.
        const int32_t own = r->publishedIndex;
        if (own < 0 || own >= n) continue;
        Entry& entry = table->entry(own);
        entry.published = p;
        entry.ownIndex = own;
        entry.id = r->ParamID;
        ZT_copyTextField(entry.displayName, sizeof entry.displayName, display);
        ZT_copyTextField(entry.parameterText, sizeof entry.parameterText,
                         (module + ":" + parameter).c_str());
        table->assign(p, own, r->ParamID);
        if (own != p) ++moved;
    }

    // Every number no line took goes to the next entry that has none yet.
    int32_t next = 0;
    // Both indices only rise, so unclaimed parameters keep their relative order. With n = 4 and
    // one line giving number 0 to entry 2, numbers 1, 2 and 3 get entries 0, 1 and 3, and `moved`
    // ends at 3.
    for (int32_t j = 0; j < n; ++j) {
        if (table->internalIdOf(j) >= 0) continue;
        while (next < n && table->entry(next).published >= 0) ++next;
        if (next >= n) break;
        // The display name stays the seeded long name here; only the file's lines replace it.
        Entry& entry = table->entry(next);
        const ZT_parameter* r = audioMan.getParamInfo(next, true);
        entry.published = j;
        entry.ownIndex = next;
        entry.id = r ? r->ParamID : -1;
        if (r) {
            // If no module matches, the text starts with the colon.
            const ZT_parameterModuleInfo* m = nullptr;
            for (int32_t i = 0; i < audioMan.getNumModules() && !m; ++i) {
                const ZT_parameterModuleInfo* candidate = audioMan.getModuleInfo(i);
                if (candidate && candidate->moduleIndex == r->moduleIndex) m = candidate;
            }
            const std::string text2 =
                (m ? nameField(m->shortName, sizeof m->shortName) : std::string()) + ":" +
                nameField(r->shortName, sizeof r->shortName);
            ZT_copyTextField(entry.parameterText, sizeof entry.parameterText, text2.c_str());
        }
        table->assign(j, next, entry.id);
        if (next != j) ++moved;
        ++next;
    }
    ZT_STD::printv("CustomParamTable::createCrossReference sorted %d automatable parameters",
                   moved);
    return table;
}
