// Classification of one batch of file events into the observer's operations,
// pairing of renames, and delivery to the listeners.
#include "ZT_Files/ZT_FilesystemObserver.h"

#include "Platform/ZT_FileEventStream.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <fmt/format.h>

namespace fs = boost::filesystem;
namespace Flag = ZT_Platform::FileEventFlag;

namespace ZT_FilesystemObserver {

namespace {
void logText(const std::string& text) {
    ZT_STD::printv("%s", text.c_str());
}

// Every existence query treats a status that cannot be read as "nothing".
bool existsNow(const std::string& path) {
    boost::system::error_code ec;
    return fs::exists(fs::status(path, ec));
}

std::string withoutTrailingSlash(std::string p) {
    // The size test keeps "/" whole. Without the cut, the parent of "/a/b/" would be "/a/b"
    // instead of "/a".
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

fs::path parentOf(const std::string& p) {
    return fs::path(withoutTrailingSlash(p)).parent_path();
}

fs::path nameOf(const std::string& p) {
    return fs::path(withoutTrailingSlash(p)).filename();
}

struct FlagName {
    std::uint32_t bit;
    const char* name;
};

// The order here is the order of the names in flagsToText's answer, and a bit without a row is
// logged there as unmapped.
constexpr FlagName kFlagNames[] = {
    {Flag::MustScanSubDirs, "MustScanSubDirs"},
    {Flag::UserDropped, "UserDropped"},
    {Flag::KernelDropped, "KernelDropped"},
    {Flag::EventIdsWrapped, "EventIdsWrapped"},
    {Flag::HistoryDone, "HistoryDone"},
    {Flag::RootChanged, "RootChanged"},
    {Flag::Mount, "Mount"},
    {Flag::Unmount, "Unmount"},
    {Flag::ItemCreated, "ItemCreated"},
    {Flag::ItemRemoved, "ItemRemoved"},
    {Flag::ItemInodeMetaMod, "ItemInodeMetaMod"},
    {Flag::ItemRenamed, "ItemRenamed"},
    {Flag::ItemModified, "ItemModified"},
    {Flag::ItemFinderInfoMod, "ItemFinderInfoMod"},
    {Flag::ItemChangeOwner, "ItemChangeOwner"},
    {Flag::ItemXattrMod, "ItemXattrMod"},
    {Flag::ItemIsFile, "ItemIsFile"},
    {Flag::ItemIsDir, "ItemIsDir"},
    {Flag::ItemIsSymlink, "ItemIsSymlink"},
    {Flag::ItemIsOwnEvent, "ItemIsOwnEvent"},
    {Flag::ItemIsHardLink, "ItemIsHardLink"},
    {Flag::ItemIsLastHardLink, "ItemIsLastHardLink"},
    {Flag::ItemCloned, "ItemCloned"},
};
}  // namespace

std::string flagsToText(std::uint32_t flags) {
    std::string text;
    std::uint32_t known = 0;
    for (const FlagName& f : kFlagNames) {
        // Collected before the skip below, so that it ends up holding the whole table's bits and
        // not just those set in this event.
        known |= f.bit;
        if (!(flags & f.bit)) continue;
        if (!text.empty()) text += ", ";
        text += f.name;
    }
    if (flags & ~known)
        logText(
            fmt::format("ERROR: flags {:#b} contain unmapped flags {:#x}", flags, flags & ~known));
    return text;
}

// One event after classification. For a rename, exists tells the new name (still on disk) from the
// old one, and newPath stays empty until the two are paired. Dropped marks a record as used up; it
// stays in the list, so indices and references held during pairing remain valid.
struct FSEventObserver::Record {
    enum Kind { Created, Removed, Modified, Renamed, Moved, Dropped };
    Kind kind;
    ItemKind item;
    std::string path;
    bool exists;
    std::string newPath;
};

// The event's own type flags win over the disk, because a removed item can no longer be examined.
ItemKind FSEventObserver::kindOf(const std::string& mappedPath, std::uint32_t flags) const {
    if (flags & Flag::ItemIsFile) return ItemKind::File;
    if (flags & Flag::ItemIsDir) return ItemKind::Directory;
    const std::string p = withoutTrailingSlash(mappedPath);
    boost::system::error_code ec;
    const fs::file_status st = fs::status(p, ec);
    if (!fs::exists(st)) {
        // Nothing is left on disk to ask, so the mapping decides: a path that is the second half
        // of a pair counts as a folder, any other as a file.
        const bool isLink = std::any_of(m_mapping.begin(), m_mapping.end(),
                                        [&](const auto& pair) { return pair.second == p; });
        return isLink ? ItemKind::Directory : ItemKind::File;
    }
    return fs::is_directory(st) ? ItemKind::Directory : ItemKind::File;
}

// Handles a batch in passes: each event becomes at most one record, renames are paired,
// modifications of files created in the same batch are dropped, and the rest is delivered. Pairing
// needs the whole batch, so no listener is called before the last pass. An inconclusive batch
// still delivers its records; the doubt is passed on through endEvents.
void FSEventObserver::eventCallback(size_t count, const char* const* paths,
                                    const std::uint32_t* flagList, const std::uint64_t* ids) {
    if (count == 0) return;
    std::vector<Record> records;
    bool inconclusive = false;
    size_t created = 0, modified = 0, oldNames = 0, newNames = 0;

    for (size_t i = 0; i < count; ++i) {
        const std::string reported = paths[i];
        if (nameOf(reported) == ".DS_Store") continue;
        const std::string path = mapPath(reported);
        std::uint32_t flags = flagList[i];
        const std::string flagText = flagsToText(flags);  // also reports unknown bits
        const ItemKind item = kindOf(path, flags);

        const std::uint32_t createdRemoved = Flag::ItemCreated | Flag::ItemRemoved;
        // A link with both bits set was replaced or is gone. The present state decides which bit
        // survives, so the event can go on as a plain creation or removal.
        if ((flags & Flag::ItemIsSymlink) && (flags & createdRemoved) == createdRemoved)
            flags &= existsNow(reported) ? ~Flag::ItemRemoved : ~Flag::ItemCreated;
        // Other items with both bits give no record and do not make the batch inconclusive.
        if ((flags & createdRemoved) == createdRemoved) continue;

        const bool exists = existsNow(path);
        const auto add = [&](Record::Kind kind) {
            records.push_back(Record{kind, item, path, exists, {}});
        };
        // One event can carry several bits, and the order of these tests decides which one counts.
        // Created together with Modified, for a file of 10 bytes, gives a single Created record.
        if (flags & Flag::ItemCreated) {
            // Folders leave before the size query, which is meant for files and fails on a folder.
            if (item == ItemKind::Directory) {
                add(Record::Created);
                ++created;
                continue;
            }
            boost::system::error_code ec;
            const auto size = fs::file_size(path, ec);
            if (ec) {
                logText(fmt::format(
                    "possible problem observing '{}': error accessing file size - '{}'.", path,
                    ec.message()));
            } else if (size > 0) {
                // Only a file that already has content is announced. An empty one gives no record,
                // and a log line when it was also modified.
                add(Record::Created);
                ++created;
            } else if (flags & Flag::ItemModified) {
                logText(fmt::format("possible problem observing '{}': file created and modified.",
                                    path));
            }
        } else if (flags & Flag::ItemCloned) {
            add(Record::Created);
            ++created;
        } else if (flags & Flag::ItemRemoved) {
            add(Record::Removed);
        } else if (flags & Flag::ItemModified) {
            add(Record::Modified);
            ++modified;
        } else if (flags & Flag::ItemRenamed) {
            add(Record::Renamed);
            // A rename is reported once for each name. The name that exists now is taken as the
            // new one, the missing name as the old one.
            ++(exists ? newNames : oldNames);
        } else if (flags & (Flag::ItemFinderInfoMod | Flag::ItemXattrMod)) {
            // Changes to Finder info or extended attributes alone are ignored without casting
            // doubt on the batch.
            continue;
        } else {
            logText(fmt::format("unprocessed fs event #{}:'{}' - {} ({:#x})", i, path, flagText,
                                ids[i]));
            // An event that fits no case makes listeners hear of the batch even when it gives no
            // record.
            inconclusive = true;
        }
    }

    // When everything was ignored, listeners get neither beginEvents nor endEvents.
    if (records.empty() && !inconclusive) return;

    if (oldNames + newNames > 0) {
        const auto renamedIsNew = [](const Record& r) {
            return r.kind == Record::Renamed && r.exists;
        };
        const auto renamedIsOld = [](const Record& r) {
            return r.kind == Record::Renamed && !r.exists;
        };
        bool paired = true;
        // With only one side present there is nothing to pair: names that exist count as created,
        // missing names as removed.
        if (oldNames == 0 || newNames == 0) {
            for (Record& r : records)
                if (r.kind == Record::Renamed)
                    r.kind = oldNames == 0 ? Record::Created : Record::Removed;
        } else if (oldNames == 1 && newNames == 1) {
            Record& oldName = *std::find_if(records.begin(), records.end(), renamedIsOld);
            Record& newName = *std::find_if(records.begin(), records.end(), renamedIsNew);
            // The same folder with another name is a rename: /a/x and /a/y become one Renamed
            // record, and the new name's record is dropped so that the change is told once.
            if (parentOf(oldName.path) == parentOf(newName.path)) {
                oldName.newPath = newName.path;
                newName.kind = Record::Dropped;
            } else if (nameOf(oldName.path) == nameOf(newName.path)) {
                // The same name in another folder is a move, such as /a/x to /b/x. When both
                // differ, as with /a/x and /b/y, the pair is not trusted.
                oldName.kind = Record::Moved;
                oldName.newPath = newName.path;
                newName.kind = Record::Dropped;
            } else {
                paired = false;
            }
        } else if (oldNames == newNames) {
            // Several renames are matched by file name alone, and each old name needs exactly one
            // unused partner. /a/x and /a/y with /b/x and /b/y give two moves. Two items both
            // called x, or two renames inside a folder to fresh names, stay undecided.
            std::vector<bool> used(records.size(), false);
            for (Record& oldName : records) {
                if (!renamedIsOld(oldName)) continue;
                size_t match = records.size();
                int matches = 0;
                for (size_t j = 0; j < records.size(); ++j)
                    if (!used[j] && renamedIsNew(records[j]) &&
                        nameOf(records[j].path) == nameOf(oldName.path)) {
                        match = j;
                        ++matches;
                    }
                if (matches != 1) {
                    paired = false;
                    break;
                }
                used[match] = true;
                oldName.kind = Record::Moved;
                oldName.newPath = records[match].path;
                records[match].kind = Record::Dropped;
            }
        } else {
            paired = false;
        }
        if (!paired) {
            logText(
                "ERROR: Can not process fs events. Non conclusive or unknown operation. Need "
                "rescan!");
            inconclusive = true;
        }
    }

    // The counters only spare the nested search when no Modified record could have a Created
    // partner.
    if (created > 0 && modified > 0) {
        for (Record& r : records) {
            if (r.kind != Record::Modified) continue;
            const bool alsoCreated = std::any_of(
                records.begin(), records.end(),
                [&](const Record& c) { return c.kind == Record::Created && c.path == r.path; });
            // Listeners learn of the file through its creation, so a separate modification of the
            // same path would be redundant.
            if (alsoCreated) r.kind = Record::Dropped;
        }
    }

    deliver(records, inconclusive);
}

void FSEventObserver::deliver(const std::vector<Record>& records, bool inconclusive) {
    // A listener may change the list or destroy this observer; each step
    // calls the listeners present at its start that are still present.
    const std::shared_ptr<bool> alive = m_alive;
    // Runs one step for the listeners and answers false once the observer is gone, after which no
    // member may be touched. The text comes from a callable because it is needed only when a
    // listener throws.
    const auto forEachListener = [&](const auto& call, const auto& describe) {
        // The copy keeps the loop valid while a listener changes the member list.
        const std::vector<Listener*> listeners = m_listeners;
        for (Listener* l : listeners) {
            // This test must come before m_listeners is read, since the previous listener may have
            // destroyed the observer. The local shared pointer keeps the flag itself readable.
            if (!*alive) return false;
            if (std::find(m_listeners.begin(), m_listeners.end(), l) == m_listeners.end()) continue;
            // An exception ends only this listener's call; the others still get the event.
            try {
                call(*l);
            } catch (const std::exception& e) {
                logText(fmt::format("ERROR: Caught exception while handling file event [{}]: {}",
                                    describe(), e.what()));
            }
        }
        // Tested once more because the last listener called may have destroyed the observer.
        return *alive;
    };

    if (!forEachListener([](Listener& l) { l.beginEvents(); }, [] { return std::string("begin"); }))
        return;
    // Each record goes to all present listeners before the next one starts. The list is taken anew
    // at each step, so a listener added during the batch can get records without having had
    // beginEvents.
    for (const Record& r : records) {
        if (r.kind == Record::Dropped) continue;
        const char* what = r.item == ItemKind::Directory ? "dir" : "file";
        const auto describe = [&]() -> std::string {
            switch (r.kind) {
                case Record::Created:
                    return fmt::format("{} '{}' created.", what, r.path);
                case Record::Removed:
                    return fmt::format("{} '{}' removed.", what, r.path);
                case Record::Modified:
                    return fmt::format("{} '{}' modified.", what, r.path);
                case Record::Renamed:
                    return fmt::format("{} '{}' renamed to '{}'.", what, r.path, r.newPath);
                // Only Moved gets here, as Dropped records were skipped above.
                default:
                    return fmt::format("{} '{}' moved to '{}'.", what, r.path, r.newPath);
            }
        };
        const auto call = [&](Listener& l) {
            switch (r.kind) {
                case Record::Created:
                    l.fileCreated(r.path, r.item);
                    break;
                case Record::Removed:
                    l.fileRemoved(r.path, r.item);
                    break;
                case Record::Modified:
                    l.fileModified(r.path, r.item);
                    break;
                case Record::Renamed:
                    l.fileRenamed(r.path, r.newPath, r.item);
                    break;
                case Record::Moved:
                    l.fileMoved(r.path, r.newPath, r.item);
                    break;
                case Record::Dropped:
                    break;
            }
        };
        if (!forEachListener(call, describe)) return;
    }
    // The result can be ignored because nothing touches the observer after this step.
    forEachListener([&](Listener& l) { l.endEvents(inconclusive); },
                    [] { return std::string("end"); });
}

}  // namespace ZT_FilesystemObserver
