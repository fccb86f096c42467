// Meta data and tag editing: tags set and removed with their group rules,
// authors and banks given to presets, the meta blocks of text presets kept
// in step with the database (the master copy), and the current preset's
// bank and tag names mirrored into the core parameters "MetaB", "MetaCat",
// "MetaF" and "MetaCha".
//
// Every edit of one preset's tags, author or bank is one unit of row and
// file (editPresetRows): the row changes in a transaction, the file's block
// is written from it, and the transaction is stored only once the file took
// it. A row ahead of its file would lose the value at the next scan, which
// reads the files, and would carry its loss into the file at the next edit,
// which writes the whole block from the row. An edit of many presets gives
// each its own unit (the writable ones take it, the others keep row and
// file) and tells what failed in one message (MetaEditReport).
#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <deque>
#include <fmt/format.h>

#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetEditor.h"
#include "ZT_Files/PresetList/ZT_PresetHost.h"
#include "ZT_Files/Presets/ZT_PresetFileNames.h"
#include "ZT_Files/Presets/ZT_PresetMetaWriter.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZT_Files/ZT_Alerts.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace fs = boost::filesystem;
using ZT_Presets::Database;
using ZT_Presets::DatabaseUpdatesDelegate;

namespace {

// The group a tag belongs to: the first sub-group whose range holds it, else
// the first top-level group (ZT_Tags::Description::getTagName's rule).
const ZT_Tags::TagGroup* owningGroup(const ZT_Tags::Description& description, int64_t tagID) {
    for (const bool subGroups : {true, false}) {
        for (const auto& g : description.groups) {
            if (g->parentID.has_value() == subGroups && g->minTagID <= tagID &&
                tagID <= g->maxTagID)
                return g.get();
        }
    }
    return nullptr;
}

bool holds(const ZT_Presets::MetaData& meta, int64_t groupID, int64_t tagID) {
    const auto group = meta.tagsByGroup.find(groupID);
    return group != meta.tagsByGroup.end() &&
           std::find(group->second.begin(), group->second.end(), tagID) != group->second.end();
}

bool isReady(const ModulePresetList& list) {
    return list.database && list.database->state() == ZT_Presets::kReady;
}

// The database states in which the engine's meta parameters follow.
bool mirrorsMeta(const ModulePresetList& list) {
    if (!list.database || !list.currentPresetID) return false;
    const int32_t state = list.database->state();
    return state == ZT_Presets::kScanning || state == ZT_Presets::kReadingPresets ||
           state == ZT_Presets::kReady;
}

}  // namespace

std::vector<std::string> filesBelow(const std::vector<std::string>& paths) {
    std::vector<std::string> files;
    std::deque<fs::path> queue(paths.begin(), paths.end());
    while (!queue.empty()) {
        const fs::path path = queue.front();
        queue.pop_front();
        boost::system::error_code ec;
        const fs::file_status status = fs::status(path, ec);
        if (fs::is_directory(status)) {
            for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
                queue.push_back(it->path());
        } else if (fs::is_regular_file(status)) {
            files.push_back(path.string());
        }
    }
    return files;
}

std::string getPresetRecordPath(const ZT_Presets::PresetRecord& record) {
    return (fs::path(record.fileSystemFolder) / record.name).string() + record.extension;
}

bool ModulePresetList::writeMetaDataToFile(int64_t presetID) {
    if (!database) return false;
    try {
        const std::unique_ptr<ZT_Presets::PresetRecord> record = database->getPreset(presetID);
        if (!record || record->extension != ".vpt") return false;
        const std::unique_ptr<ZT_Presets::MetaData> meta = database->getMetaData(presetID);
        return writePresetMetaData(getPresetRecordPath(*record), *meta, database->tagDescription());
    } catch (const std::exception& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
        return false;
    }
}

void ModulePresetList::rewriteMetaData(const std::vector<std::string>& paths) {
    if (!database) return;
    for (const std::string& path : paths) {
        if (!isTextPresetFile(path)) continue;
        try {
            if (const auto id = database->findPresetID(path)) {
                writePresetMetaData(path, *database->getMetaData(*id), database->tagDescription());
            }
        } catch (const std::exception& e) {
            ZT_STD::printv("sqlite error:%s\n", e.what());
        }
    }
}

ModulePresetList::MetaEditOutcome ModulePresetList::editPresetRows(
    int64_t presetID, bool toFile, const std::function<bool()>& changeRows) {
    ZT_AssertNotInRender();
    if (!isReady(*this)) return MetaEditOutcome::kNotEdited;
    // The database is the master copy and the file its mirror: the rows
    // change in one transaction that is stored only once the file took
    // them. A file that cannot be written leaves both as they were, so that
    // neither a later scan of the file nor a later edit written from the
    // row loses half of an edit.
    bool fileWritten = false;
    try {
        const std::unique_ptr<ZT_Presets::PresetRecord> record = database->getPreset(presetID);
        if (!record) return MetaEditOutcome::kNotEdited;
        ZT_Presets::Database::CountedTransaction edit(*database);
        if (!changeRows()) {
            edit.rollback();
            return MetaEditOutcome::kTagLimit;
        }
        edit.requireOpen();
        if (toFile && record->extension == ".vpt") {
            if (!writeMetaDataToFile(presetID)) {
                edit.rollback();
                return MetaEditOutcome::kFileNotWritten;
            }
            fileWritten = true;
        }
        edit.commit();
    } catch (const std::exception& e) {
        // Rolled back when the transaction's scope ended: a file written
        // from it is given the database's rows again. When that write
        // fails too, the file keeps an edit its rows do not have, and the
        // message names it.
        ZT_STD::printv("sqlite error:%s\n", e.what());
        if (fileWritten && !writeMetaDataToFile(presetID)) return MetaEditOutcome::kFileNotRestored;
        return MetaEditOutcome::kDatabaseNotWritten;
    }
    return MetaEditOutcome::kEdited;
}

ModulePresetList::MetaEditOutcome ModulePresetList::tagPreset(int64_t presetID, int64_t tagID,
                                                              bool toFile) {
    ZT_AssertNotInRender();
    if (!isReady(*this)) return MetaEditOutcome::kNotEdited;
    std::vector<TagStep> steps;
    try {
        const std::unique_ptr<ZT_Presets::PresetRecord> record = database->getPreset(presetID);
        if (!record || record->extension != ".vpt") return MetaEditOutcome::kNotEdited;
        const ZT_Tags::Description& description = database->tagDescription();
        if (const ZT_Tags::TagGroup* group = owningGroup(description, tagID)) {
            const std::unique_ptr<ZT_Presets::MetaData> meta = database->getMetaData(presetID);
            if (group->mode == 1) {
                // Opposites come in pairs (2k, 2k + 1).
                const int64_t partner = tagID % 2 == 0 ? tagID + 1 : tagID - 1;
                if (holds(*meta, group->tagGroupID, partner)) steps.push_back({false, partner});
            } else if (group->parentID && description.displaysGroups) {
                // The tag of the sub-group's own name stands for the whole
                // sub-group: it and the sub-group's other tags exclude each
                // other.
                const int64_t own = group->minTagID;
                if (tagID == own) {
                    const auto held = meta->tagsByGroup.find(group->tagGroupID);
                    if (held != meta->tagsByGroup.end()) {
                        for (const int64_t t : held->second) steps.push_back({false, t});
                    }
                } else if (holds(*meta, group->tagGroupID, own)) {
                    steps.push_back({false, own});
                }
            }
        }
    } catch (const std::exception& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
        return MetaEditOutcome::kNotEdited;
    }
    steps.push_back({true, tagID});
    return applyTagSteps(presetID, steps, toFile);
}

ModulePresetList::MetaEditOutcome ModulePresetList::applyTagSteps(int64_t presetID,
                                                                  const std::vector<TagStep>& steps,
                                                                  bool toFile) {
    return editPresetRows(presetID, toFile, [&] {
        for (const TagStep& step : steps) {
            if (!step.add) {
                database->removeTag(presetID, step.tagID);
            } else if (!database->addTag(presetID, step.tagID)) {
                return false;
            }
        }
        return true;
    });
}

namespace {

// The end of one preset's tag edit: in mode 2 a refusal is shown, a done
// edit reaches the engine's meta parameters and every list.
bool finishTagEdit(ModulePresetList& list, int64_t presetID,
                   ModulePresetList::MetaEditOutcome outcome, const std::vector<int64_t>& tagIDs,
                   int32_t mode) {
    if (mode != ModulePresetList::kTagEverywhere) {
        return outcome == ModulePresetList::MetaEditOutcome::kEdited;
    }
    if (outcome != ModulePresetList::MetaEditOutcome::kEdited) {
        std::string path;
        try {
            if (const auto record = list.database->getPreset(presetID))
                path = getPresetRecordPath(*record);
        } catch (const std::exception& e) {
            ZT_STD::printv("sqlite error:%s\n", e.what());
        }
        MetaEditReport report;
        report.add(outcome, path);
        report.show(list.viewManager);
        return false;
    }
    for (const int64_t tagID : tagIDs) list.sendTagsToAudioMan(tagID);
    list.toAllLists(
        [](DatabaseUpdatesDelegate* d, Database* db) { d->handlePresetTagChanged(db); });
    return true;
}

}  // namespace

bool ModulePresetList::setTag(int64_t presetID, int64_t tagID, int32_t mode) {
    return finishTagEdit(*this, presetID, tagPreset(presetID, tagID, mode != kTagDatabase), {tagID},
                         mode);
}

bool ModulePresetList::editTags(int64_t presetID, const std::vector<TagStep>& steps, int32_t mode) {
    std::vector<int64_t> tagIDs;
    for (const TagStep& step : steps) tagIDs.push_back(step.tagID);
    return finishTagEdit(*this, presetID, applyTagSteps(presetID, steps, mode != kTagDatabase),
                         tagIDs, mode);
}

int32_t ModulePresetList::removeTagsInRange(const std::vector<std::string>& paths,
                                            int64_t lowestTagID, int64_t highestTagID,
                                            int32_t mode) {
    ZT_AssertNotInRender();
    if (!isReady(*this)) return 0;
    int32_t processed = 0;
    bool current = false;
    MetaEditReport report;
    for (const std::string& path : paths) {
        if (!isTextPresetFile(path)) continue;
        const std::optional<int64_t> id = database->findPresetID(path);
        if (!id) continue;
        const MetaEditOutcome outcome = editPresetRows(*id, mode != kTagDatabase, [&] {
            database->removeTags(*id, lowestTagID, highestTagID);
            return true;
        });
        report.add(outcome, path);
        if (outcome == MetaEditOutcome::kNotEdited) continue;
        ++processed;
        if (currentPresetID && *currentPresetID == *id) current = true;
    }
    if (mode != kTagEverywhere) return processed;
    if (current) {
        sendCategoriesToAudioMan();
        sendFeaturesToAudioMan();
        sendCharacterToAudioMan();
    }
    toAllLists([](DatabaseUpdatesDelegate* d, Database* db) { d->handlePresetTagChanged(db); });
    report.show(viewManager);
    return processed;
}

ModulePresetList::MetaEditOutcome ModulePresetList::editMetaField(int64_t presetID, int32_t type,
                                                                  const std::string& value) {
    return editPresetRows(presetID, true, [&] {
        database->setPresetField(presetID, type, value);
        return true;
    });
}

bool ModulePresetList::renameMetaData(int32_t type, const std::vector<std::string>& paths,
                                      const std::string& value, bool skipCheck) {
    ZT_AssertNotInRender();
    if (!isReady(*this)) return false;
    const char* condition = nullptr;
    const char* label = nullptr;
    if (type == kPresetMetaBank) {
        condition = "p.bank=?";
        label = "Bank";
    } else if (type == kPresetMetaAuthor) {
        condition = "p.author=?";
        label = "Author";
    } else {
        return false;
    }
    MetaEditReport report;
    try {
        if (!skipCheck &&
            database->countWithBindings(
                ZT_Presets::sqlPresets(condition, showJunk(), displayRootPath), {value}) > 0) {
            std::string clicked;
            runAlert(clicked, fmt::format("A {} named '{}' already exists.", label, value),
                     "What to do?", {"Cancel", "Add"}, 0);
            if (clicked != "Add") return false;
        }
        for (const std::string& file : filesBelow(paths)) {
            if (!isTextPresetFile(file)) continue;
            if (const std::optional<int64_t> id = database->findPresetID(file))
                report.add(editMetaField(*id, type, value), file);
        }
    } catch (const std::exception& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
    }
    sendBankToAudioMan();
    toAllLists([type](DatabaseUpdatesDelegate* d, Database* db) {
        d->handlePresetMetaDataChanged(db, ZT_PresetMetaDataType(type));
    });
    report.show(viewManager);
    return true;
}

// ---------------------------------------------------------------- what an edit could not do

namespace {

// A message box names this many files; a folder of read-only factory
// presets would otherwise fill the box with hundreds of names.
constexpr size_t kMetaEditNamedFiles = 5;

}  // namespace

void MetaEditReport::add(ModulePresetList::MetaEditOutcome outcome, const std::string& path) {
    switch (outcome) {
        case ModulePresetList::MetaEditOutcome::kEdited:
            ++m_edited;
            break;
        case ModulePresetList::MetaEditOutcome::kNotEdited:
            break;
        case ModulePresetList::MetaEditOutcome::kTagLimit:
            ++m_tagLimit;
            break;
        case ModulePresetList::MetaEditOutcome::kFileNotWritten:
            m_unwritten.push_back(path);
            break;
        case ModulePresetList::MetaEditOutcome::kDatabaseNotWritten:
            ++m_database;
            break;
        case ModulePresetList::MetaEditOutcome::kFileNotRestored:
            ++m_database;
            m_unrestored.push_back(path);
            break;
    }
}

namespace {

// "'A.vpt', 'B.vpt'": the first files by name, then how many more.
std::string metaEditFileNames(const std::vector<std::string>& paths) {
    std::string names;
    const size_t named = std::min(paths.size(), kMetaEditNamedFiles);
    for (size_t i = 0; i < named; ++i) {
        names +=
            (i > 0 ? ", " : "") + ZT_STD::quotedFileName(fs::path(paths[i]).filename().string());
    }
    if (paths.size() > named) names += fmt::format(" and {} more", paths.size() - named);
    return (paths.size() == 1 ? "The preset file " : "The preset files ") + names;
}

}  // namespace

std::string MetaEditReport::text() const {
    std::string text;
    const auto line = [&text](const std::string& reason) {
        text += (text.empty() ? "" : "\n") + reason;
    };
    if (m_tagLimit == 1) line("Preset exceeded maximum number of category tags.");
    if (m_tagLimit > 1) line("Some presets exceeded maximum number of category tags.");
    if (!m_unwritten.empty()) line(metaEditFileNames(m_unwritten) + " could not be written.");
    if (m_database > 0) line(ZT_Presets::kDatabaseNotWritten);
    if (!m_unrestored.empty())
        line(metaEditFileNames(m_unrestored) + " could not be restored and " +
             (m_unrestored.size() == 1 ? "keeps" : "keep") + " the change.");
    return text;
}

void MetaEditReport::show(ZT_PresetEditor* viewManager) const {
    if (!viewManager || !anyFailed()) return;
    viewManager->showMessageBox("Tag could not be set.", text());
}

// ---------------------------------------------------------------- the engine's mirrors

void ModulePresetList::sendBankToAudioMan() {
    if (!mirrorsMeta(*this)) return;
    ZT_PresetHost* h = host();
    ZT_parameter* parameter = h ? h->findParameter("PCore", "MetaB") : nullptr;
    if (!parameter) return;
    try {
        const std::unique_ptr<ZT_Presets::MetaData> meta = database->getMetaData(*currentPresetID);
        ZT_ScopedIncrement own(ownChangeDepth);
        h->setComplexParameterText(parameter, meta->bank.c_str());
    } catch (const std::exception& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
    }
}

void ModulePresetList::sendTagsToAudioMan(int64_t tagID) {
    if (!mirrorsMeta(*this)) return;
    const ZT_Tags::Description& description = database->tagDescription();
    const ZT_Tags::TagGroup* group = owningGroup(description, tagID);
    if (group && group->parentID) {
        const ZT_Tags::TagGroup* parent = nullptr;
        for (const auto& g : description.groups) {
            if (g->tagGroupID == *group->parentID) parent = g.get();
        }
        group = parent;
    }
    if (!group) return;
    if (group->name == "Categories") {
        sendCategoriesToAudioMan();
    } else if (group->name == "Features") {
        sendFeaturesToAudioMan();
    } else if (group->name == "Character") {
        sendCharacterToAudioMan();
    }
}

namespace {

// One of the three tag mirrors: the current preset's tags of `groupName`
// (of its sub-groups, in their order, when `children`) into `parameterName`.
void sendGroupTags(ModulePresetList& list, const char* groupName, const char* parameterName,
                   bool children) {
    if (!mirrorsMeta(list)) return;
    const ZT_Tags::Description& description = list.database->tagDescription();
    const ZT_Tags::TagGroup* group = description.findGroup(groupName);
    if (!group) return;
    ZT_PresetHost* h = list.host();
    ZT_parameter* parameter = h ? h->findParameter("PCore", parameterName) : nullptr;
    if (!parameter) return;
    try {
        const std::unique_ptr<ZT_Presets::MetaData> meta =
            list.database->getMetaData(*list.currentPresetID);
        std::vector<int64_t> ids;
        const auto take = [&](int64_t groupID) {
            const auto held = meta->tagsByGroup.find(groupID);
            if (held != meta->tagsByGroup.end())
                ids.insert(ids.end(), held->second.begin(), held->second.end());
        };
        if (children) {
            for (const ZT_Tags::TagGroup* child :
                 ZT_Tags::Description::getChildGroups(description.groups, *group))
                take(child->tagGroupID);
        } else {
            take(group->tagGroupID);
        }
        ZT_ScopedIncrement own(list.ownChangeDepth);
        h->setComplexParameterText(parameter, ZT_Tags::joinTagNames(description, ids).c_str());
    } catch (const std::exception& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
    }
}

}  // namespace

void ModulePresetList::sendCategoriesToAudioMan() {
    sendGroupTags(*this, "Categories", "MetaCat", true);
}

void ModulePresetList::sendFeaturesToAudioMan() {
    sendGroupTags(*this, "Features", "MetaF", false);
}

void ModulePresetList::sendCharacterToAudioMan() {
    sendGroupTags(*this, "Character", "MetaCha", false);
}
