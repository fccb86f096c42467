// Indexing one preset file: whether a file is indexed at all (its database
// folder, name, format and time), the parse delegate that reads a text
// preset's meta block into author, description, usage, bank and tag ids,
// and the single-file inserts the list model and the file-system events use.
//
// Files are read with pread into a buffer of our own, never mapped: the
// files belong to the user and to other programs, and a mapped file that
// another process cuts short kills the reader with SIGBUS on the next page
// it touches. A short read only gives a shorter text. The whole file is read
// (up to 1 MiB; the block stands at its head, factory patches are 6 kB):
// walking, reading and parsing 10,000 of them takes 0.12 s of a 0.26 s full
// scan (bench_PresetScan).
#include <sqlite3.h>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ZT_Files/Database/ZT_PresetDatabaseImpl.h"
#include "ZT_Files/Presets/ZT_PresetFileNames.h"
#include "ZentrixFrame/Files/ZT_FileView.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace fs = boost::filesystem;

namespace ZT_Presets {

// ---------------------------------------------------------------- helpers

void TagLookup::build(const ZT_Tags::Description& description) {
    m_description = &description;
    m_groups.clear();
    m_groupByID.clear();
    m_tags.clear();
    for (const auto& group : description.groups) {
        m_groups.emplace(std::make_pair(group->parentID.value_or(-1), group->name),
                         group->tagGroupID);
        m_groupByID.emplace(group->tagGroupID, group.get());
        for (const ZT_Tags::Tag& tag : group->tags) {
            m_tags.emplace(std::make_pair(group->tagGroupID, tag.name), tag.tagID);
        }
    }
}

std::optional<int64_t> TagLookup::findGroup(std::string_view name,
                                            std::optional<int64_t> parent) const {
    const auto it = m_groups.find(std::make_pair(parent.value_or(-1), std::string(name)));
    if (it != m_groups.end()) return it->second;
    if (!m_description) return std::nullopt;
    if (const ZT_Tags::TagGroup* g =
            ZT_Tags::Description::findGroupOfTag(m_description->groups, name)) {
        return g->tagGroupID;
    }
    return std::nullopt;
}

std::optional<int64_t> TagLookup::findTag(std::string_view name, int64_t groupID) const {
    const auto it = m_tags.find(std::make_pair(groupID, std::string(name)));
    if (it != m_tags.end()) return it->second;
    const auto group = m_groupByID.find(groupID);
    if (group == m_groupByID.end()) return std::nullopt;
    for (const ZT_Tags::Tag& tag : group->second->tags) {
        for (const std::string& alternative : tag.altNames) {
            if (alternative == name) return tag.tagID;
        }
    }
    return std::nullopt;
}

void DroppedTagTally::add(const std::string& key) {
    std::lock_guard<std::mutex> guard(m_mutex);
    ++m_counts[key];
}

void DroppedTagTally::clear() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_counts.clear();
}

std::map<std::string, int32_t> DroppedTagTally::take() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return std::exchange(m_counts, {});
}

bool readPresetText(const std::string& path, std::string& out, std::string* error) {
    out.clear();
    ZT_FileView::OpenFile file(path);
    if (file.ok() && file.readAll(out, kPresetReadLimit)) return true;
    if (error) *error = file.error();
    return false;
}

// ---------------------------------------------------------------- delegate

PresetParseDelegate::PresetParseDelegate(Database::Impl& database, PresetFileInfo& target)
    : m_database(database), m_target(target) {}

void PresetParseDelegate::setFavouritesCount(int32_t) {
    throw std::runtime_error("favourties can't be defined in presets");
}

void PresetParseDelegate::beginTagGroup(ZT_Parser::Span key) {
    m_subGroup.reset();
    m_group.reset();
    if (key == "Author") {
        m_kind = 1;
    } else if (key == "Usage") {
        m_kind = 2;
    } else if (key == "Description") {
        m_kind = 3;
    } else if (key == "Bank") {
        m_kind = 4;
    } else {
        m_kind = 5;
        m_group = m_database.tagLookup.findGroup(key, std::nullopt);
        if (!m_group) {
            ZT_STD::printv("error: tag-category %s not in definition file!\n",
                           std::string(key).c_str());
        }
    }
}

void PresetParseDelegate::addSubGroup(ZT_Parser::Span key, ZT_Parser::Span subGroup,
                                      ZT_Parser::OptionalSpan) {
    const std::optional<int64_t> group = m_database.tagLookup.findGroup(key, std::nullopt);
    if (!group) {
        ZT_STD::printv("error: tag list has not tag-category with name %s requested by %s\n",
                       std::string(key).c_str(), std::string(subGroup).c_str());
    } else if (group != m_group) {
        throw std::runtime_error("error: tag list category set to different category");
    }
    m_subGroup = m_database.tagLookup.findGroup(subGroup, m_group);
}

void PresetParseDelegate::addValue(ZT_Parser::Span key, ZT_Parser::Span subGroup,
                                   ZT_Parser::Span value, ZT_Parser::OptionalSpan,
                                   int32_t encoding) {
    if (m_kind >= 1 && m_kind <= 4) {
        std::string converted;
        ZT_STD::toUTF8(converted, value.data(), value.size(), encoding);
        std::string text = ZT_STD::unescape(converted.data(), converted.size());
        switch (m_kind) {
            case 1:
                m_target.author = std::move(text);
                if (m_target.author == "[no Author]") {
                    ZT_STD::printv("[unknown] author name found.");
                    m_target.author.clear();
                }
                break;
            case 2:
                m_target.usage = std::move(text);
                break;
            case 3:
                m_target.description = std::move(text);
                break;
            default:
                m_target.bank = std::move(text);
                if (m_target.bank == "[no Bank]") {
                    ZT_STD::printv("[no bank] bank name found.");
                    m_target.bank.clear();
                }
        }
        return;
    }
    if (m_kind != 5) throw std::runtime_error("no tag type set");
    const std::optional<int64_t> group = m_subGroup ? m_subGroup : m_group;
    if (!group) return;
    const std::optional<int64_t> tagID = m_database.tagLookup.findTag(value, *group);
    const auto tallyText = [&] {
        std::string text(key);
        if (!subGroup.empty()) text.append(":").append(subGroup);
        return text.append(":").append(value);
    };
    if (!tagID) {
        m_database.droppedTagTally.add(tallyText());
        return;
    }
    for (const int64_t existing : m_target.tags) {
        if (existing == *tagID) {
            logText(fmt::format(
                "Tag '{}' found twice in meta data of '{}/{}'. Will merge tags in database.",
                tallyText(), m_target.folder, fs::path(m_target.path).filename().string()));
            return;
        }
    }
    m_target.tags.push_back(*tagID);
}

// ---------------------------------------------------------------- one file

std::optional<PresetFileInfo> Database::Impl::scanPresetFile(const std::string& path,
                                                             const std::string& rootName,
                                                             const std::string& rootPath) {
    boost::system::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) {
        ZT_STD::printv("scanPresetFile: skipping preset file %s with byte size 0.", path.c_str());
        return std::nullopt;
    }
    if (fs::file_size(path) == 0) {  // throws for anything but a regular file
        ZT_STD::printv("scanPresetFile: skipping preset file %s with byte size 0.", path.c_str());
        return std::nullopt;
    }
    const fs::path file(path);
    if (file.filename() == "default.vpt") return std::nullopt;
    const std::string parent = file.parent_path().string();
    if (!rootPath.empty() && !isPathPrefix(rootPath, parent)) {
        throw std::runtime_error(
            fmt::format("'{}' is not inside the preset root '{}'", parent, rootPath));
    }
    PresetFileInfo info;
    const std::string rest = parent.substr(rootPath.size());
    if (rest.empty()) {
        info.folder = rootName;
    } else if (rest.front() == '/' || rootName.empty() || rootName.back() == '/') {
        info.folder = rootName + rest;
    } else {
        info.folder = rootName + "/" + rest;
    }
    info.format = presetFormatFromExtension(path);
    if (info.format == kFormatNone) {
        ZT_STD::printv("skipping scanning file %s", path.c_str());
        return std::nullopt;
    }
    info.last = int64_t(fs::last_write_time(file));
    info.path = path;
    return info;
}

void Database::Impl::parsePresetText(PresetFileInfo& record, std::string& buffer) {
    std::string error;
    if (!readPresetText(record.path, buffer, &error)) throw std::runtime_error(error);
    PresetParseDelegate delegate(*this, record);
    ZT_Parser::parse(buffer, delegate);
}

int64_t Database::Impl::insertPresetRow(const ZT_Sqlite::Database& on, const PresetFileInfo& info,
                                        const std::string& name, int64_t presetID,
                                        bool useGivenID) {
    int64_t id = presetID;
    if (!useGivenID) {
        // Ids start at 1: a presetID of 0 reads the same as NULL.
        nextPresetID = on.queryInt64("SELECT MAX(presetID) FROM main.presets;") + 1;
        id = nextPresetID;
    }
    ZT_Sqlite::LazyStatement onOther(on, insertPresetStatement.sql());
    ZT_Sqlite::LazyStatement& statement = &on == &connection ? insertPresetStatement : onOther;
    ZT_Sqlite::LazyStatement& s = statement.get();
    int32_t result = SQLITE_ERROR;
    try {
        s.bindInt64(id);
        s.bindText(name);
        s.bindInt64(info.format);
        s.bindText(info.folder);
        s.bindInt64(info.last);
        s.bindText(info.author);
        s.bindText(info.description);
        s.bindText(info.usage);
        s.bindText(info.bank);
        s.setIndex(0);
        result = s.step();
    } catch (...) {
        statement.release();
        throw;
    }
    statement.release();
    if (result == SQLITE_DONE) {
        if (!useGivenID) ++nextPresetID;
        return id;
    }
    ZT_STD::printv("preset %s @ %s format: %d could not be saved with error code: %d\n",
                   name.c_str(), info.folder.c_str(), int(info.format), int(result));
    return -1;
}

void Database::Impl::tagsNoCheck(const ZT_Sqlite::Database& on, int64_t presetID,
                                 const std::vector<int64_t>& tags) {
    try {
        ZT_Sqlite::Statement insert(on, "INSERT INTO main.tagMap(presetID,tagID) VALUES(?,?);");
        for (const int64_t tag : tags) {
            insert.bindInt64(1, presetID);
            insert.bindInt64(2, tag);
            if (insert.step() != SQLITE_DONE) break;
            insert.reset();
        }
    } catch (const std::runtime_error& e) {
        ZT_STD::printv("Database::Impl::tagsNoCheck - sqlite error:%s\n", e.what());
    }
}

std::optional<int64_t> Database::Impl::insertPresetFile(const ZT_Sqlite::Database& on,
                                                        const std::string& path,
                                                        const std::string& rootName,
                                                        const std::string& rootPath,
                                                        int64_t presetID, bool useGivenID) {
    try {
        std::optional<PresetFileInfo> info = scanPresetFile(path, rootName, rootPath);
        if (!info) return std::nullopt;
        if (info->format == kFormatVpt) {
            std::string buffer;
            parsePresetText(*info, buffer);
        }
        const int64_t id =
            insertPresetRow(on, *info, fs::path(path).stem().string(), presetID, useGivenID);
        if (id != -1 && info->format == kFormatVpt) tagsNoCheck(on, id, info->tags);
        return id;
    } catch (const std::exception& e) {
        logText(fmt::format("ERROR: scan single preset file '{}' - {}", path, e.what()));
        return std::nullopt;
    }
}

std::optional<int64_t> Database::Impl::insertPresetFileUnderRoot(const ZT_Sqlite::Database& on,
                                                                 const std::string& path,
                                                                 int64_t presetID,
                                                                 bool useGivenID) {
    for (const PresetRoot& root : roots) {
        if (root.fileSystemPath.empty() || isPathPrefix(root.fileSystemPath, path)) {
            return insertPresetFile(on, path, root.name, root.fileSystemPath, presetID, useGivenID);
        }
    }
    return insertPresetFile(on, path, std::string(), std::string(), presetID, useGivenID);
}

// ---------------------------------------------------------------- entry points

std::optional<int64_t> Database::insertPresetFile(const std::string& path, int64_t presetID,
                                                  bool useGivenID) {
    ZT_AssertNotInRender();
    if (!isVisiblePresetFileName(path)) return std::nullopt;
    const std::optional<int64_t> id =
        m_impl->insertPresetFileUnderRoot(m_impl->connection, path, presetID, useGivenID);
    incrementChangeCounter();
    if (m_impl->notifying) {
        // A usage error: the delegates are hearing of a state change now.
        ZT_STD::printv("ALERT: preset inserted while the database delivers its state");
        m_impl->pendingCounts = m_impl->pendingList = true;
        return id;
    }
    m_impl->broadcast([&](DatabaseUpdatesDelegate* d) { d->handlePresetCountsChanged(this); });
    m_impl->broadcast([&](DatabaseUpdatesDelegate* d) { d->handlePresetListChanged(this); });
    return id;
}

std::optional<int64_t> Database::insertPreset(const std::string& folder, const std::string& name,
                                              const std::string& extension) {
    ZT_AssertNotInRender();
    const std::string file = (fs::path(folder) / (name + extension)).string();
    if (!isVisiblePresetFileName(file)) return std::nullopt;
    const std::string dbFolder = toDatabasePath(m_impl->roots, folder);
    std::string rootName = dbFolder;
    std::string rootPath = dbFolder;
    for (const PresetRoot& root : m_impl->roots) {
        if (root.name.empty() || isPathPrefix(root.name, dbFolder)) {
            rootName = root.name;
            rootPath = root.fileSystemPath;
            break;
        }
    }
    const std::optional<int64_t> id =
        m_impl->insertPresetFile(m_impl->connection, file, rootName, rootPath, 0, false);
    // Every write is counted, so that other processes see the new preset.
    if (id) incrementChangeCounter();
    return id;
}

void Database::insertPresetsInDirectory(const std::string& folder) {
    ZT_AssertNotInRender();
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
        boost::system::error_code ec;
        if (fs::is_regular_file(it->path(), ec)) insertPresetFile(it->path().string(), 0, false);
    }
}

}  // namespace ZT_Presets
