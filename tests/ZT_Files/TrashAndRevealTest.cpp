#include <gtest/gtest.h>

#include "ZT_Files/ZT_FileUtilities.h"
#include "tests/support/RevealStandIns.h"
#include "tests/support/TestSupport.h"

#include <fstream>
#include <cstdlib>
#include <vector>
#include <algorithm>
#include <cctype>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace {
// The Path= value of an info file, or "" unless the file is exactly
// "[Trash Info]", "Path=...", "DeletionDate=YYYY-MM-DDThh:mm:ss", one per line.
std::string recordedPath(const fs::path& info) {
    const std::string text = ZT_Test::readFile(info);
    const std::string head = "[Trash Info]\nPath=", dateKey = "\nDeletionDate=";
    const size_t date = text.find(dateKey);
    // rfind with position 0 can match only at the start, so this is a prefix test. Once it passes,
    // the date key lies at or after the end of head, which keeps the length in the final substr
    // from underflowing.
    if (text.rfind(head, 0) != 0 || date == std::string::npos) return "";
    const std::string value = text.substr(date + dateKey.size());
    // Each d stands for one digit and the closing newline is required, 20 characters in all.
    // Comparing sizes first keeps value[i] in range and rejects anything after the date. Only the
    // shape counts: month 99 would pass.
    const std::string shape = "dddd-dd-ddTdd:dd:dd\n";
    if (value.size() != shape.size()) return "";
    for (size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(value[i]))
                            : value[i] != shape[i])
            return "";
    // With "Path=/a", head is 18 characters long and the date key is found at 20, so the two
    // characters "/a" are returned, still escaped as in the file.
    return text.substr(head.size(), date - head.size());
}
}  // namespace

TEST(Trash, ItemsGoToTheHomeTrashWithTheirInfoFiles) {
    ZT_Test::ScopedHome home;
    const fs::path trash = home.home() / ".local/share/Trash";
    const fs::path bank = home.home() / "Presets/Bank";
    fs::create_directories(bank);
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the move.
    std::ofstream((bank / "Pad.vpt").string()) << "one";

    ASSERT_TRUE(moveItemToTrash(bank / "Pad.vpt"));
    EXPECT_FALSE(fs::exists(bank / "Pad.vpt"));
    EXPECT_EQ(ZT_Test::readFile(trash / "files/Pad.vpt"), "one");
    EXPECT_EQ(recordedPath(trash / "info/Pad.vpt.trashinfo"), (bank / "Pad.vpt").string());
    struct stat st;
    ASSERT_EQ(::stat(trash.c_str(), &st), 0);
    // The mask drops the file type bits; what remains must give access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The same name again gets a name of its own; nothing is replaced.
    std::ofstream((bank / "Pad.vpt").string()) << "two";
    ASSERT_TRUE(moveItemToTrash(bank / "Pad.vpt"));
    EXPECT_EQ(ZT_Test::readFile(trash / "files/Pad.vpt"), "one");
    EXPECT_EQ(ZT_Test::readFile(trash / "files/Pad.2.vpt"), "two");
    // The info file follows the new name in the trash, while its Path stays the original one.
    EXPECT_EQ(recordedPath(trash / "info/Pad.2.vpt.trashinfo"), (bank / "Pad.vpt").string());

    // A folder goes whole; a link goes itself, not its target.
    fs::create_symlink(home.home() / "Presets", home.home() / "Link");
    // The trailing slash would normally make the system follow the link to Presets, so this checks
    // that the link itself is still what moves.
    ASSERT_TRUE(moveItemToTrash(home.home() / "Link/"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(trash / "files/Link")));
    EXPECT_TRUE(fs::is_directory(bank));
    ASSERT_TRUE(moveItemToTrash(bank));
    EXPECT_TRUE(fs::is_directory(trash / "files/Bank"));
    EXPECT_FALSE(fs::exists(bank));
}

TEST(Trash, WhatCannotBeTrashedIsAFailure) {
    ZT_Test::ScopedHome home;
    EXPECT_FALSE(moveItemToTrash(home.home() / "missing.vpt"));
    std::ofstream((home.home() / "x.vpt").string()) << "x";
    // Puts a real item in the trash, so that the refusals below concern paths that exist rather
    // than missing ones.
    ASSERT_TRUE(moveItemToTrash(home.home() / "x.vpt"));
    EXPECT_FALSE(moveItemToTrash(home.home() / ".local/share/Trash"));
    EXPECT_FALSE(moveItemToTrash(home.home() / ".local/share/Trash/files/x.vpt"));
    EXPECT_FALSE(moveItemToTrash("/"));
    EXPECT_TRUE(fs::exists(home.home() / ".local/share/Trash/files/x.vpt"));
}

// GLib's own trash (gio trash) is the outside party: our info file must
// record the original path exactly as it does, escapes included.
TEST(Trash, InfoFilesMatchGio) {
    if (ZT_Test::runProgram({"gio", "version"}) != 0)
        GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
    ZT_Test::ScopedHome home;
    // The name mixes a space, a percent sign, a two-byte UTF-8 letter and URI delimiters, where
    // escaping rules could differ. A hex escape takes in every hex digit after it, so the
    // character following \xbc must not be one.
    const fs::path odd = home.home() / "a b%\xc3\xbc#?[1].vpt";
    const fs::path info = home.home() / ".local/share/Trash/info";
    std::ofstream(odd.string()) << "x";
    ASSERT_EQ(ZT_Test::runProgram({"gio", "trash", odd.string()}), 0);
    const std::string gioPath = recordedPath(info / (odd.filename().string() + ".trashinfo"));
    // Without this, two unreadable info files would both give "" and compare equal.
    ASSERT_FALSE(gioPath.empty());

    std::ofstream(odd.string()) << "y";
    ASSERT_TRUE(moveItemToTrash(odd));
    std::string ours;
    // The name is already taken by gio's item, so ours is found as the info file with a different
    // name. If there is none, ours stays empty and the comparison fails.
    for (const auto& e : fs::directory_iterator(info))
        if (e.path().filename() != odd.filename().string() + ".trashinfo")
            ours = recordedPath(e.path());
    EXPECT_EQ(ours, gioPath);
}

TEST(Trash, OtherFileSystemsUseTheirOwnTopDirectoryTrash) {
    ZT_Test::ScopedHome home;
    struct stat tmp, shm;
    if (::stat(home.home().c_str(), &tmp) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        tmp.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system at /dev/shm";
    const fs::path top = "/dev/shm";
    const fs::path trash = top / (".Trash-" + std::to_string(::getuid()));
    if (fs::exists(top / ".Trash")) GTEST_SKIP() << "/dev/shm has a shared .Trash";
    // Must be read before the move, which may create the directory; the cleanup removes the whole
    // trash only if it was not there before.
    const bool hadTrash = fs::exists(trash);
    const fs::path folder = top / fs::unique_path("zt-test-%%%%-%%%%");
    fs::create_directories(folder);
    std::ofstream((folder / "Far.vpt").string()) << "far";

    // The result is kept for later because a failing ASSERT here would return at once and leave
    // files in /dev/shm.
    const bool trashed = moveItemToTrash(folder / "Far.vpt");
    // Find what we made before checking, so that it is always cleaned up.
    fs::path item, info;
    if (fs::exists(trash / "info"))
        for (const auto& e : fs::directory_iterator(trash / "info"))
            if (recordedPath(e.path()) == folder.filename().string() + "/Far.vpt") {
                info = e.path();
                // stem drops only the last extension, so Far.vpt.trashinfo gives Far.vpt, the
                // item's name under files.
                item = trash / "files" / e.path().stem();
            }
    const std::string content = item.empty() ? "" : ZT_Test::readFile(item);
    boost::system::error_code ec;
    // The error_code overloads do not throw on a file system error, so one failed removal does not
    // stop the next.
    if (!item.empty()) fs::remove(item, ec), fs::remove(info, ec);
    fs::remove_all(folder, ec);
    if (!hadTrash) fs::remove_all(trash, ec);

    EXPECT_TRUE(trashed);
    EXPECT_EQ(content, "far") << "the info file holds the path relative to the top directory";
    EXPECT_FALSE(fs::exists(home.home() / ".local/share/Trash/files/Far.vpt"))
        << "never copied to the home trash";
}

TEST(RevealInFinder, SelectsTheItemThroughTheFileManagerOrOpensItsFolderWithoutAShell) {
    ZT_Test::ScopedHome home;
    ZT_Test::RevealStandIns standIns;
    // A shell expanding this name would run the touch command, and the quotes would upset simple
    // quoting.
    const fs::path odd = home.home() / "a b $(touch pwned) 'q'";
    fs::create_directories(odd);
    std::ofstream((odd / "Pad.vpt").string()) << "x";
    auto reveals = [&] {
        revealInFinder(home.home() / "nowhere/missing.vpt", false);  // nothing exists: no call
        revealInFinder(odd / "Pad.vpt", false);                      // a file: selected
        revealInFinder(odd, false);                                  // a folder: itself
        revealInFinder(odd, true);                                   // selected in its parent
        revealInFinder(odd / "gone.vpt", true);                      // missing: its parent
    };
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };

    // No file manager on the bus that selects items: folders are opened.
    reveals();
    // The folder is opened three times: for Pad.vpt, for itself and for gone.vpt. Selecting the
    // folder falls back to opening its parent, the home. Both sides are sorted, so the order of
    // the calls does not matter.
    EXPECT_EQ(standIns.sortedCalls(4),
              sorted({"xdg-open|1|" + odd.string(), "xdg-open|1|" + odd.string(),
                      "xdg-open|1|" + odd.string(), "xdg-open|1|" + home.home().string()}));

    // With one, the items are shown selected (their paths as escaped file
    // URIs); a folder shown for its content, and the folder of a missing
    // item, are still opened.
    std::ofstream(standIns.offered.string()) << "";
    reveals();
    const std::string uri =
        "file://" + home.home().string() + "/a%20b%20%24%28touch%20pwned%29%20%27q%27";
    const std::string method = "gdbus|10|org.freedesktop.FileManager1.ShowItems|['";
    EXPECT_EQ(standIns.sortedCalls(4),
              sorted({method + uri + "/Pad.vpt']|", method + uri + "']|",
                      "xdg-open|1|" + odd.string(), "xdg-open|1|" + odd.string()}));
    EXPECT_FALSE(fs::exists(home.home() / "pwned"));
}
