#include "ZT_Files/Presets/ZT_PresetMetaWriter.h"

#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/Patch/ZT_PatchMeta.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Strings.h"

namespace {

const ZT_Tags::Tag* tagWithID(const ZT_Tags::TagGroup& group, int64_t id) {
    for (const ZT_Tags::Tag& tag : group.tags) {
        if (tag.tagID == id) return &tag;
    }
    return nullptr;
}

// Ids the description does not know are left out (an empty item would only
// add a stray ", ").
void appendTagGroups(std::string& block, const ZT_Presets::MetaData& meta,
                     const ZT_Tags::Description& tags) {
    for (const auto& group : tags.groups) {
        if (group->parentID) continue;
        const auto children = ZT_Tags::Description::getChildGroups(tags.groups, *group);
        std::vector<std::string> items;
        if (!children.empty()) {
            for (const ZT_Tags::TagGroup* sub : children) {
                const auto entry = meta.tagsByGroup.find(sub->tagGroupID);
                if (entry == meta.tagsByGroup.end()) continue;
                for (const int64_t id : entry->second) {
                    if (const ZT_Tags::Tag* tag = tagWithID(*sub, id)) {
                        items.push_back(sub->name + ":" + tag->name);
                    }
                }
            }
        } else if (const auto entry = meta.tagsByGroup.find(group->tagGroupID);
                   entry != meta.tagsByGroup.end()) {
            for (const int64_t id : entry->second) {
                if (const ZT_Tags::Tag* tag = tagWithID(*group, id)) items.push_back(tag->name);
            }
        }
        if (items.empty()) continue;
        block += ZT_PatchMeta::protectBlockEnd(group->name) + ":\n'";
        for (size_t i = 0; i < items.size(); ++i) {
            if (i > 0) block += ", ";
            block += ZT_PatchMeta::protectBlockEnd(items[i]);
        }
        block += "'\n\n";
    }
}

}  // namespace

std::string escapeMetaValue(std::string_view text) {
    return ZT_PatchMeta::protectBlockEnd(ZT_STD::escape(text));
}

std::string presetMetaBlock(const ZT_Presets::MetaData& meta, const ZT_Tags::Description& tags) {
    std::string block = "/*@Meta\n\n";
    const std::pair<const char*, const std::string*> fields[] = {
        {"Bank", &meta.bank},
        {"Author", &meta.author},
        {"Description", &meta.description},
        {"Usage", &meta.usage},
    };
    for (const auto& [label, text] : fields) {
        if (text->empty()) continue;
        block += label;
        block += ":\n'";
        block += escapeMetaValue(*text);
        block += "'\n\n";
    }
    appendTagGroups(block, meta, tags);
    block += "*/\n";
    return block;
}

size_t presetBodyStart(std::string_view text) {
    if (text.size() < 7 || (text.substr(0, 7) != "/*@Meta" && text.substr(0, 7) != "/*@meta")) {
        return 0;
    }
    const size_t close = text.find("*/", 7);
    if (close == std::string_view::npos) return 0;
    size_t body = close + 2;
    // The line end behind "*/" belongs to the block; anything else is body.
    if (body < text.size() && (text[body] == '\n' || text[body] == '\r')) ++body;
    return body;
}

bool writePresetMetaData(const std::string& path, const ZT_Presets::MetaData& meta,
                         const ZT_Tags::Description& tags) {
    std::string old;
    if (!ZT_STD::readWholeFile(path, old)) {
        ZT_STD::printv("Error: failed to rewrite preset data: %s", ("cannot read " + path).c_str());
        return false;
    }
    const std::string content = presetMetaBlock(meta, tags) + old.substr(presetBodyStart(old));
    std::string error;
    if (!ZT_STD::replaceFile(path, content, &error)) {
        ZT_STD::printv("Error: failed to rewrite preset data: %s", (path + " - " + error).c_str());
        return false;
    }
    return true;
}
