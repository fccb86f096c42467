#include "ZT_Files/PresetFolders/PresetFolderWithCountInName.h"

#include <algorithm>

std::string PresetFolderWithCountInName::getDisplayName() {
    if (displayText.empty()) makeDisplayText();
    return displayText;
}

bool PresetFolderWithCountInName::hasContent() {
    if (count != 0) return true;
    return std::any_of(children.begin(), children.end(),
                       [](const auto& c) { return c->hasContent(); });
}

void PresetFolderWithCountInName::updateCount() {
    countStale = false;
    count = getPresetCount();
    makeDisplayText();
}

void PresetFolderWithCountInName::invalidateCount() {
    displayText.clear();
    countStale = true;
}

void PresetFolderWithCountInName::makeDisplayText() {
    displayText = getDescription();
    displayText += countStale ? " (*)" : " (" + std::to_string(count) + ")";
}
