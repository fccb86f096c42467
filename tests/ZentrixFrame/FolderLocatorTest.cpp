#include <gtest/gtest.h>

#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace fs = boost::filesystem;
using Type = ZT_FolderType;
using Domain = ZT_FolderDomain;
using Mode = ZT_FolderCreateMode;

namespace {
// Paths are written with $DATA ($XDG_DATA_HOME), $LOCAL (the local domain
// root) and $HOME in place of the temporary folders of the test.
std::string expand(std::string text, const fs::path& home) {
    const std::pair<std::string, fs::path> vars[] = {
        {"$DATA", home / ".local/share"}, {"$LOCAL", home / "local-domain"}, {"$HOME", home}};
    for (const auto& [name, value] : vars)
        if (text.rfind(name, 0) == 0) return value.string() + text.substr(name.size());
    return text;
}

unsigned modeOf(const fs::path& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}
}  // namespace

// Every row of the folder table, composed without touching the disk (AsIs).
TEST(FolderLocator, EveryFolderTypeGivesItsDocumentedPath) {
    ZT_Test::ScopedHome home;
    struct Case {
        int type;
        Domain domain;
        const char* alternative;
        const char* expected;  // nullptr: no value
    } cases[] = {
        {0, Domain::User, "", "$DATA/Vorn/Pulsemire"},
        {0, Domain::Local, "", "$LOCAL/Vorn/Pulsemire"},
        {1, Domain::User, "", "$DATA/Audio/Presets/Vorn/Pulsemire"},
        {1, Domain::Local, "Lab", "$LOCAL/Audio/Presets/Vorn/Lab"},
        {2, Domain::Local, "", "$LOCAL/Vorn/Pulsemire/Modules"},
        {3, Domain::Local, "", "$LOCAL/Vorn/Pulsemire/NKS"},
        {3, Domain::Local, "Lab", "$LOCAL/Vorn/Pulsemire/NKS/Lab"},
        {4, Domain::User, "", "$DATA/Vorn/Pulsemire/MetaAssignment"},
        {5, Domain::Local, "", "$LOCAL/Vorn/Tunefiles"},
        {6, Domain::User, "", "$DATA/Vorn/CCMaps"},
        {7, Domain::Local, "", "$LOCAL"},
        {7, Domain::User, "", "$DATA"},
        {8, Domain::User, "", "$DATA/Vorn"},
        {9, Domain::Local, "", "$LOCAL/Audio/Plug-Ins/VST"},
        {10, Domain::User, "", "$DATA/Audio/Plug-Ins/Components"},
        {11, Domain::Local, "", "$HOME/Desktop"},
        {12, Domain::Local, "", "$LOCAL/doc/Vorn/Pulsemire"},
        {12, Domain::User, "", "$DATA/doc/Vorn/Pulsemire"},
        {13, Domain::Local, "", "$HOME/Downloads"},
        {14, Domain::User, "", "$DATA/Vorn/Pulsemire/PresetDatabase"},
        {15, Domain::Local, "", "$LOCAL/Vorn/Pulsemire/Wavetables"},
        {16, Domain::Local, "", "$LOCAL/Vorn/Pulsemire/NKS/.previews"},
        {16, Domain::Local, "Lab", "$LOCAL/Vorn/Pulsemire/NKS/Lab/.previews"},
        {17, Domain::Local, "", "$DATA"},
        {18, Domain::Local, "", nullptr},  // only when both folders exist
        {19, Domain::Local, "", "$LOCAL/Vorn/Pulsemire/Backups"},
        {20, Domain::Local, "", "$LOCAL/Vorn/Pulsemire/Receipts"},
        {21, Domain::Local, "", nullptr},
        {22, Domain::Local, "", "$LOCAL/Vorn/Themes"},
        {23, Domain::User, "", "$DATA/Vorn/Pulsemire/Locale"},
        {24, Domain::User, "", "$LOCAL/Audio/Presets/Vorn/Pulsemire/MIDI Programs"},
        {25, Domain::Local, "", nullptr},
        {-1, Domain::Local, "", nullptr},
        // No network domain on Linux; unknown domains count as local.
        {0, Domain::Network, "", nullptr},
        {0, static_cast<Domain>(7), "", "$LOCAL/Vorn/Pulsemire"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        const auto found = SFindDirectory(static_cast<Type>(c.type), c.domain, "Vorn", "Pulsemire",
                                          c.alternative, Mode::AsIs);
        if (!c.expected) {
            EXPECT_FALSE(found.has_value());
            continue;
        }
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->string(), expand(c.expected, home.home()));
    }
    EXPECT_FALSE(fs::exists(home.home() / ".local")) << "AsIs must create nothing";
    EXPECT_FALSE(fs::exists(home.home() / "local-domain"));
}

TEST(FolderLocator, CreateIfMissingCreatesResolvedLevelsAndCompletesOwnerBits) {
    ZT_Test::ScopedHome home;
    const fs::path maker = home.home() / "local-domain/Vorn";
    fs::create_directories(maker);
    fs::permissions(maker, fs::perms(0555));  // owner cannot write

    const auto modules = SFindDirectory(Type::Modules, Domain::Local, "Vorn", "Pulsemire", "",
                                        Mode::CreateIfMissing);
    ASSERT_TRUE(modules.has_value());
    EXPECT_TRUE(fs::is_directory(*modules));
    EXPECT_EQ(modeOf(maker), 0755u) << "owner bits added, group and others untouched";

    // Unresolved levels ("Audio", "Plug-Ins") appear only as parents.
    const auto vst = SFindDirectory(Type::VST, Domain::User, "", "", "", Mode::CreateIfMissing);
    ASSERT_TRUE(vst.has_value());
    EXPECT_TRUE(fs::is_directory(home.home() / ".local/share/Audio/Plug-Ins/VST"));
}

TEST(FolderLocator, MustExistRefusesMissingLevelsAndCreatesNothing) {
    ZT_Test::ScopedHome home;
    const fs::path local = home.home() / "local-domain";
    for (Type t : {Type::ProductData, Type::Modules, Type::NKS, Type::PresetDatabase,
                   Type::NKSPreviews, Type::Receipts, Type::Locale})
        EXPECT_FALSE(SFindDirectory(t, Domain::Local, "Vorn", "Pulsemire", "", Mode::MustExist));
    EXPECT_FALSE(fs::exists(local / "Vorn"));

    fs::create_directories(local / "Vorn/Pulsemire/Receipts");
    EXPECT_TRUE(
        SFindDirectory(Type::Receipts, Domain::Local, "Vorn", "Pulsemire", "", Mode::MustExist));
    // Out-of-range create modes count as CreateIfMissing.
    EXPECT_TRUE(SFindDirectory(Type::Backups, Domain::Local, "Vorn", "Pulsemire", "",
                               static_cast<Mode>(9)));
}

TEST(FolderLocator, FilesAndLinksInPlaceOfFolders) {
    ZT_Test::ScopedHome home;
    const fs::path local = home.home() / "local-domain";
    // A plain file where the maker folder belongs: no value in every mode
    // that looks at it, and it is left alone.
    ZT_Test::TempDir elsewhere;
    fs::create_directories(local);
    std::ofstream((local / "Vorn").string()) << "not a folder";
    for (Mode m : {Mode::CreateIfMissing, Mode::MustExist, Mode::AsIs})
        EXPECT_FALSE(SFindDirectory(Type::ProductData, Domain::Local, "Vorn", "Pulsemire", "", m));
    EXPECT_TRUE(fs::is_regular_file(local / "Vorn"));

    // A symbolic link to a folder stands for that folder; the levels below
    // live inside the target.
    fs::remove(local / "Vorn");
    fs::create_symlink(elsewhere.path(), local / "Vorn");
    const auto modules = SFindDirectory(Type::Modules, Domain::Local, "Vorn", "Pulsemire", "",
                                        Mode::CreateIfMissing);
    ASSERT_TRUE(modules.has_value());
    EXPECT_TRUE(fs::is_directory(elsewhere.path() / "Pulsemire/Modules"));

    // A dangling link cannot be created over.
    fs::remove(local / "Vorn");
    fs::create_symlink(local / "gone", local / "Vorn");
    EXPECT_FALSE(
        SFindDirectory(Type::MakerData, Domain::Local, "Vorn", "", "", Mode::CreateIfMissing));
}

TEST(FolderLocator, NamesThatWouldLeaveTheirLevelAreRefused) {
    ZT_Test::ScopedHome home;
    for (const char* bad : {"..", ".", "a/b", "/etc"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(SFindDirectory(Type::Presets, Domain::User, "Vorn", "Pulsemire", bad,
                                    Mode::CreateIfMissing));
        EXPECT_FALSE(SFindModuleDirectory(Domain::User, "Vorn", "Pulsemire", "", bad,
                                          Mode::CreateIfMissing));
    }
    EXPECT_FALSE(SFindDirectory(Type::ProductData, Domain::User, std::string_view("Vo\0rn", 5), "P",
                                "", Mode::AsIs));
    // Types that use no names do not look at them.
    EXPECT_TRUE(SFindDirectory(Type::Desktop, Domain::User, "..", "..", "..", Mode::AsIs));
}

TEST(FolderLocator, ServiceCenterOnlyWhenBothFoldersExist) {
    ZT_Test::ScopedHome home;
    const fs::path ni = home.home() / "local-domain/Native Instruments";
    fs::create_directories(ni);
    EXPECT_FALSE(
        SFindDirectory(Type::NIServiceCenter, Domain::User, "", "", "", Mode::CreateIfMissing));
    EXPECT_FALSE(fs::exists(ni / "Service Center")) << "never created";
    fs::create_directories(ni / "Service Center");
    EXPECT_EQ(SFindDirectory(Type::NIServiceCenter, Domain::User, "", "", "", Mode::AsIs),
              ni / "Service Center");
}

TEST(FolderLocator, ModuleFoldersAndTheTuningException) {
    ZT_Test::ScopedHome home;
    const fs::path local = home.home() / "local-domain";
    EXPECT_EQ(SFindModuleDirectory(Domain::Local, "Vorn", "Pulsemire", "", "Tuning", Mode::AsIs),
              local / "Vorn/Tunefiles");
    EXPECT_EQ(SFindModuleDirectory(Domain::Local, "Vorn", "Pulsemire", "", "tuning", Mode::AsIs),
              local / "Vorn/Pulsemire/Modules/tuning");
}

namespace {
// Stands for the engine's plug-in description: only the three name fields
// are read.
struct FakeDescription {
    char name[32] = "Pulsemire";
    char manufacturer[32] = "Vorn";
    char main[32] = "Pulsemire";
    char sub[32] = "Lab";
};
}  // namespace

TEST(FolderLocator, ForProductTakesTheDescriptionsNames) {
    ZT_Test::ScopedHome home;
    FakeDescription d;
    EXPECT_EQ(
        SFindDirectoryForProduct<FakeDescription>(Type::Presets, Domain::User, &d, Mode::AsIs),
        home.home() / ".local/share/Audio/Presets/Vorn/Lab");
    // A full field without its NUL is read up to its end, never beyond.
    std::memset(d.manufacturer, 'V', sizeof d.manufacturer);
    EXPECT_EQ(
        SFindDirectoryForProduct<FakeDescription>(Type::MakerData, Domain::User, &d, Mode::AsIs),
        home.home() / ".local/share" / std::string(32, 'V'));
    // Without a description the names are empty: the root itself.
    EXPECT_EQ(SFindDirectoryForProduct(Type::ProductData, Domain::User, nullptr, Mode::AsIs),
              home.home() / ".local/share");
    EXPECT_EQ(
        SFindDirectoryForProduct(Type::Desktop, Domain::Local, nullptr, Mode::CreateIfMissing),
        home.home() / "Desktop");
    EXPECT_FALSE(fs::exists(home.home() / "Desktop")) << "the desktop is never created";
}

TEST(FolderLocator, UserFoldersFollowXdgSettingsAndNeedHome) {
    ZT_Test::ScopedHome home;
    setenv("XDG_DATA_HOME", (home.home() / "data").c_str(), 1);
    setenv("XDG_DOWNLOAD_DIR", (home.home() / "Dl").c_str(), 1);
    EXPECT_EQ(SFindDirectory(Type::ProductData, Domain::User, "Vorn", "P", "", Mode::AsIs),
              home.home() / "data/Vorn/P");
    EXPECT_EQ(SFindDirectory(Type::Downloads, Domain::User, "", "", "", Mode::AsIs),
              home.home() / "Dl");
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    EXPECT_FALSE(SFindDirectory(Type::ProductData, Domain::User, "Vorn", "P", "", Mode::AsIs));
    // The local domain needs no home.
    EXPECT_TRUE(SFindDirectory(Type::ProductData, Domain::Local, "Vorn", "P", "", Mode::AsIs));
}

TEST(FolderLocator, ConcurrentCreationOfOneFolderSucceedsEverywhere) {
    ZT_Test::ScopedHome home;
    std::vector<std::thread> threads;
    std::atomic<int> found{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (SFindDirectory(Type::NKSPreviews, Domain::Local, "Vorn", "Pulsemire", "Lab",
                               Mode::CreateIfMissing))
                ++found;
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(found.load(), 8);
}

// Without ZT_LOCAL_DOMAIN_ROOT the local domain is searched: a lookup takes
// the first place that holds an installation of the product (its main GUI
// script) and has the folder. The product's names are the test's own, so
// that no installation of this machine takes part; the user's data home is
// the one place the test fills.
TEST(FolderLocator, TheLocalDomainIsTheFirstInstallationThatHasTheFolder) {
    ZT_Test::ScopedHome home;
    unsetenv("ZT_LOCAL_DOMAIN_ROOT");
    const fs::path data = home.home() / "xdg";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    const auto find = [](Type type, Domain domain, Mode mode) {
        return SFindDirectory(type, domain, "LocatorMaker", "LocatorProduct", "", mode);
    };
    // The user's own folders of the product (its preferences and database
    // would be there) are no installation.
    fs::create_directories(data / "LocatorMaker/LocatorProduct/PresetDatabase");
    fs::create_directories(data / "LocatorMaker/Tunefiles");
    EXPECT_FALSE(find(Type::ProductData, Domain::Local, Mode::MustExist));
    EXPECT_FALSE(find(Type::Tunefiles, Domain::Local, Mode::MustExist));
    // Composed, not made, below the default root: AsIs creates nothing.
    EXPECT_EQ(find(Type::ProductData, Domain::Local, Mode::AsIs),
              fs::path("/usr/local/share/LocatorMaker/LocatorProduct"));
    const std::vector<fs::path> searched =
        SFindSearchedPlaces(Type::ProductData, "LocatorMaker", "LocatorProduct", "");
    ASSERT_GE(searched.size(), 3u);
    EXPECT_EQ(searched[0], data / "LocatorMaker/LocatorProduct");
    EXPECT_EQ(searched[1], fs::path("/usr/local/share/LocatorMaker/LocatorProduct"));
    EXPECT_EQ(searched[2], fs::path("/usr/share/LocatorMaker/LocatorProduct"));

    // A user install: the main script marks the data home as an
    // installation, and its folders are the local domain's, MIDI programs
    // (always local) included.
    ZT_Test::writeFile(data / "LocatorMaker/LocatorProduct/Scripts/LocatorProduct.txt", "x");
    fs::create_directories(data / "Audio/Presets/LocatorMaker/LocatorProduct/MIDI Programs");
    EXPECT_EQ(find(Type::ProductData, Domain::Local, Mode::MustExist),
              data / "LocatorMaker/LocatorProduct");
    EXPECT_EQ(find(Type::Tunefiles, Domain::Local, Mode::MustExist),
              data / "LocatorMaker/Tunefiles");
    EXPECT_EQ(find(Type::MIDIPrograms, Domain::User, Mode::MustExist),
              data / "Audio/Presets/LocatorMaker/LocatorProduct/MIDI Programs");
    // A folder the installation lacks: none with MustExist; made in the
    // installation (the user's folder), not in a system folder.
    EXPECT_FALSE(find(Type::Receipts, Domain::Local, Mode::MustExist));
    EXPECT_EQ(find(Type::Receipts, Domain::Local, Mode::CreateIfMissing),
              data / "LocatorMaker/LocatorProduct/Receipts");
    EXPECT_TRUE(fs::is_directory(data / "LocatorMaker/LocatorProduct/Receipts"));
    // The user domain is the user's, searched or not.
    EXPECT_EQ(find(Type::ProductData, Domain::User, Mode::MustExist),
              data / "LocatorMaker/LocatorProduct");

    // The variable names the one place, installation or not.
    setenv("ZT_LOCAL_DOMAIN_ROOT", (home.home() / "named").c_str(), 1);
    EXPECT_FALSE(find(Type::ProductData, Domain::Local, Mode::MustExist));
    EXPECT_EQ(SFindSearchedPlaces(Type::ProductData, "LocatorMaker", "LocatorProduct", ""),
              std::vector<fs::path>{home.home() / "named/LocatorMaker/LocatorProduct"});
}
