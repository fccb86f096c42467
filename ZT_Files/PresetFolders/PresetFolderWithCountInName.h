// PresetFolderWithCountInName: the base of every folder that shows how many
// presets it holds after its name ("Bob (12)"): the author and bank folders,
// the favourite, tag, untagged and duplicate-name folders and the saved and
// recent searches.
//
// A count is never made inside a notification: the folder only marks it
// stale (its name then reads "Bob (*)"), and the list model recounts the
// stale folders the folder tree view has drawn, in slices of its frame
// timer (ModulePresetList::updateFolderCounts).
//
// Thread contract: main (GUI) thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ZT_Files/PresetFolders/PresetFolder.h"

// The folder's list when its database may be counted and listed (states 2,
// 3 and 6), else null.
ModulePresetList* queryableListOf(PresetFolder& folder);
// The list's display root, "/" when none is set.
std::string displayRootOf(const ModulePresetList& list);

class PresetFolderWithCountInName : public PresetFolder {
public:
    explicit PresetFolderWithCountInName(std::string name) : PresetFolder(std::move(name)) {}

    // The description and " (count)", or " (*)" while the count is stale.
    std::string getDisplayName() override;
    // A folder that counted presets, or has a child with content.
    bool hasContent() override;
    // Counts now (getPresetCount) and makes the name again.
    void updateCount() override;
    // The count goes stale when the folder moves and when the database,
    // its tags, the display root or the presets change.
    void updatePath() override;
    void handleDatabaseReady() override { invalidateCount(); }
    void handlePresetTagChanged(int32_t) override { invalidateCount(); }
    void handleDisplayRootChanged() override { invalidateCount(); }
    void handlePresetListChanged() override { invalidateCount(); }

    // The text after the description is made again at the next call.
    void invalidateCount();
    int32_t presetCount() const { return count; }

protected:
    void makeDisplayText();
    // A count and a list query of the database (values bound in order);
    // a failure is logged and answers 0 or nothing.
    int32_t countPresets(const std::string& sql, const std::vector<std::string>& bindings = {});
    std::vector<PresetListItem> listPresets(const std::string& sql,
                                            const std::vector<std::string>& bindings = {});

    std::string displayText;
    int32_t count = 0;
};
