#include "ZT_Files/ZT_FileUtilities.h"

#include "Platform/ZT_CopyFile.h"
#include "Platform/ZT_RenameNoReplace.h"
#include "Platform/ZT_Spawn.h"
#include "ZentrixFrame/ZT_Log.h"

#include <boost/filesystem/operations.hpp>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fmt/format.h>
#include <vector>

namespace fs = boost::filesystem;

void copyNewFile(const fs::path& from, const fs::path& to) {
    const int err = ZT_Platform::copyRegularFile(from.c_str(), to.c_str());
    if (err != 0)
        throw fs::filesystem_error(
            "copy_file", from, to,
            boost::system::error_code(err, boost::system::system_category()));
}

bool copyRecursively(const fs::path& source, const fs::path& destination) {
    try {
        if (!fs::exists(source) || fs::exists(fs::symlink_status(destination))) return false;
        if (!fs::is_directory(source)) {
            copyNewFile(source, destination);  // follows links; refuses non-regular files
            return true;
        }
        if (!fs::create_directory(destination)) return false;

        std::vector<std::pair<fs::path, fs::path>> stack{{source, destination}};
        std::vector<fs::path> folders;
        std::vector<std::pair<fs::path, fs::path>> files;
        while (!stack.empty()) {
            const auto [from, to] = std::move(stack.back());
            stack.pop_back();
            for (const fs::directory_entry& e : fs::directory_iterator(from)) {
                const fs::path target = to / e.path().filename();
                if (fs::is_directory(e.path())) {
                    stack.emplace_back(e.path(), target);
                    folders.push_back(target);
                } else {
                    files.emplace_back(e.path(), target);
                }
            }
        }
        for (const fs::path& f : folders) fs::create_directory(f);
        for (const auto& [from, to] : files) copyNewFile(from, to);
        return true;
    } catch (const std::exception& e) {
        ZT_STD::printv("%s", fmt::format("Could not copy {} to {} - {}.", source.string(),
                                         destination.string(), e.what())
                                 .c_str());
        return false;
    }
}

bool moveFile(const fs::path& source, const fs::path& destination) {
    // A plain rename would silently replace an existing destination on one
    // file system, while the copy across two refuses it; both refuse now.
    const int err = ZT_Platform::renameNoReplace(source.c_str(), destination.c_str());
    if (err == 0) return true;
    if (err != EXDEV) return false;
    if (!copyRecursively(source, destination)) return false;
    boost::system::error_code ec;
    fs::remove_all(source, ec);
    return !ec;
}

std::string permissionsToText(unsigned bits) {
    if (bits == 0xffff) return "perms_not_known";
    if (bits == 0) return "no_perms";
    struct Class {
        unsigned all;
        const char* allWord;
        const char* words[3];  // read, write, execute
    };
    static const Class classes[] = {
        {0700, "owner_all ", {"owner_read ", "owner_write ", "owner_exe "}},
        {070, "group_all ", {"group_read ", "group_write ", "group_exe "}},
        {07, "others_all ", {"others_read ", "others_write ", "others_exe "}},
    };
    std::string text;
    for (const Class& c : classes) {
        if ((bits & c.all) == c.all) {
            text += c.allWord;
            continue;
        }
        const unsigned read = c.all & 0444, write = c.all & 0222, exe = c.all & 0111;
        if (bits & read) text += c.words[0];
        if (bits & write) text += c.words[1];
        if (bits & exe) text += c.words[2];
    }
    static const std::pair<unsigned, const char*> options[] = {
        {0x4000, "symlink_perms "}, {0x800, "set_uid_on_exe "}, {0x400, "set_gid_on_exe "},
        {0x200, "sticky_bit "},     {0x1000, "add_perms "},     {0x2000, "remove_perms "},
    };
    for (const auto& [bit, word] : options)
        if (bits & bit) text += word;
    return text;
}

std::pair<fs::path, fs::path> splitFirstPathComponent(const fs::path& path) {
    std::string text = path.string();
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    const fs::path p(text);
    auto it = p.begin();
    if (it == p.end()) return {};
    fs::path first = *it;
    fs::path rest;
    for (++it; it != p.end(); ++it) rest /= *it;
    return {first, rest};
}

namespace {

// A file URI of an absolute path: every byte but the unreserved ones and
// '/' percent-encoded, so that the text needs no quoting inside the D-Bus
// call's argument either.
std::string fileUri(const std::string& path) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += char(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xF];
        }
    }
    return uri;
}

// Whether the session bus has, or can start, a file manager that offers
// ShowItems. Each question is one short call of the bus's own methods
// (about 10 ms; 2 s at the most when the bus does not answer).
bool fileManagerShowsItems() {
    constexpr const char* kName = "'org.freedesktop.FileManager1'";
    for (const char* method :
         {"org.freedesktop.DBus.ListNames", "org.freedesktop.DBus.ListActivatableNames"}) {
        std::string answer;
        const int status = ZT_Platform::runAndCapture(
            {"gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
             "/org/freedesktop/DBus", "--method", method},
            2.0, answer);
        if (status == 0 && answer.find(kName) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

void revealInFinder(const fs::path& item, bool selectItem) {
    // An absolute path always begins with "/", so the opener can never take
    // it for an option.
    std::string text = fs::absolute(item).string();
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    const fs::path path(text);
    fs::path folder;
    bool select = false;
    if (fs::exists(path)) {
        select = !fs::is_directory(path) || selectItem;
        folder = select ? path.parent_path() : path;
    } else {
        folder = path.parent_path();
        if (folder.empty() || !fs::exists(folder)) return;
    }
    if (folder.empty()) return;  // "/" selected in its (missing) parent
    if (select && fileManagerShowsItems()) {
        // The item selected in its folder; the arguments go to gdbus as
        // they are, never through a shell.
        ZT_Platform::spawnDetached(
            {"gdbus", "call", "--session", "--dest", "org.freedesktop.FileManager1",
             "--object-path", "/org/freedesktop/FileManager1", "--method",
             "org.freedesktop.FileManager1.ShowItems", "['" + fileUri(path.string()) + "']", ""});
        return;
    }
    ZT_Platform::spawnDetached({"xdg-open", folder.string()});
}
