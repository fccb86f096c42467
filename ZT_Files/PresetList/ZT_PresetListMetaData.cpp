// Meta data and tag editing: tags set and removed with their group rules,
// authors and banks given to presets, the meta blocks of text presets kept
// in step with the database (the master copy), and the current preset's
// bank and tag names mirrored into the core parameters "MetaB", "MetaCat",
// "MetaF" and "MetaCha".
//
// An author or a bank reaches a preset's file before its row: the file's
// block is written from the row's meta data with the new value, and only a
// file that took it gets the new value in the database. A database ahead of
// its files would lose the value at the next scan, which reads the files.
#include <boost/filesystem/operations.hpp>
#include <deque>
#include <fmt/format.h>

#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetEditor.h"
#include "ZT_Files/PresetList/ZT_PresetHost.h"
#include "ZT_Files/Presets/ZT_PresetFileNames.h"
#include "ZT_Files/Presets/ZT_PresetMetaWriter.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZT_Files/ZT_Alerts.h"
#include "ZentrixFrame/ZT_Log.h"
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

bool ModulePresetList::setTag(int64_t presetID, int64_t tagID, int32_t mode) {
    ZT_AssertNotInRender();
    if (!isReady(*this)) return false;
    std::vector<TagStep> steps;
    try {
        const std::unique_ptr<ZT_Presets::PresetRecord> record = database->getPreset(presetID);
        if (!record || record->extension != ".vpt") return false;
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
        return false;
    }
    steps.push_back({true, tagID});
    return editTags(presetID, steps, mode);
}

bool ModulePresetList::editTags(int64_t presetID, const std::vector<TagStep>& steps, int32_t mode) {
    ZT_AssertNotInRender();
    if (!isReady(*this)) return false;
    const auto refuse = [&](const char* why) {
        if (mode == kTagEverywhere && viewManager)
            viewManager->showMessageBox("Tag could not be set.", why);
        return false;
    };
    // The database is the master copy and the file its mirror: the steps
    // run in one transaction that is stored only once the file took them.
    // A file that cannot be written (a read-only folder, a full disk)
    // leaves both as they were, so that no later scan of the file undoes
    // half of a click.
    bool fileWritten = false;
    try {
        const std::unique_ptr<ZT_Presets::PresetRecord> record = database->getPreset(presetID);
        if (!record) return false;
        const bool toFile = mode != kTagDatabase && record->extension == ".vpt";
        ZT_Sqlite::Transaction edit(database->connection(),
                                    ZT_Sqlite::Transaction::Begin::Immediate);
        for (const TagStep& step : steps) {
            if (!step.add) {
                database->removeTag(presetID, step.tagID);
            } else if (!database->addTag(presetID, step.tagID)) {
                edit.rollback();
                return refuse("Preset exceeded maximum number of category tags.");
            }
        }
        edit.requireOpen();
        if (toFile) {
            if (!writeMetaDataToFile(presetID)) {
                edit.rollback();
                return refuse("The preset file could not be written.");
            }
            fileWritten = true;
        }
        edit.commit();
    } catch (const std::exception& e) {
        // Rolled back when the transaction's scope ended: a file written
        // from it is given the database's tags again.
        ZT_STD::printv("sqlite error:%s\n", e.what());
        if (fileWritten) writeMetaDataToFile(presetID);
        return refuse("The preset database could not be written.");
    }
    if (mode == kTagEverywhere) {
        for (const TagStep& step : steps) sendTagsToAudioMan(step.tagID);
        toAllLists([](DatabaseUpdatesDelegate* d, Database* db) { d->handlePresetTagChanged(db); });
    }
    return true;
}

int32_t ModulePresetList::removeTagsInRange(const std::vector<std::string>& paths,
                                            int64_t lowestTagID, int64_t highestTagID,
                                            int32_t mode) {
    ZT_AssertNotInRender();
    if (!database) return 0;
    int32_t processed = 0;
    bool current = false;
    for (const std::string& path : paths) {
        if (!isTextPresetFile(path)) continue;
        const std::optional<int64_t> id = database->findPresetID(path);
        if (!id) continue;
        try {
            ZT_Sqlite::Statement remove(
                database->connection(),
                "DELETE FROM main.tagMap WHERE presetID=? AND tagID>=? AND tagID<=?;");
            remove.bindInt64(1, *id);
            remove.bindInt64(2, lowestTagID);
            remove.bindInt64(3, highestTagID);
            remove.execute();
        } catch (const std::exception& e) {
            ZT_STD::printv("sqlite error:%s\n", e.what());
        }
        database->incrementChangeCounter();
        ++processed;
        if (currentPresetID && *currentPresetID == *id) current = true;
    }
    if (mode == kTagDatabase) return processed;
    rewriteMetaData(paths);
    if (mode == kTagAndFiles) return processed;
    if (current) {
        sendCategoriesToAudioMan();
        sendFeaturesToAudioMan();
        sendCharacterToAudioMan();
    }
    toAllLists([](DatabaseUpdatesDelegate* d, Database* db) { d->handlePresetTagChanged(db); });
    return processed;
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
            const std::optional<int64_t> id = database->findPresetID(file);
            if (!id) continue;
            const std::unique_ptr<ZT_Presets::PresetRecord> record = database->getPreset(*id);
            if (!record) continue;
            std::unique_ptr<ZT_Presets::MetaData> meta = database->getMetaData(*id);
            (type == kPresetMetaBank ? meta->bank : meta->author) = value;
            if (writePresetMetaData(getPresetRecordPath(*record), *meta,
                                    database->tagDescription())) {
                database->setPresetField(*id, type, value);
            }
        }
    } catch (const std::exception& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
    }
    sendBankToAudioMan();
    toAllLists([type](DatabaseUpdatesDelegate* d, Database* db) {
        d->handlePresetMetaDataChanged(db, ZT_PresetMetaDataType(type));
    });
    return true;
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
