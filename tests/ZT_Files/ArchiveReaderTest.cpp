#include <gtest/gtest.h>

#include "ZT_Files/Archive/ZT_DirArchiveReader.h"
#include "ZT_Files/Archive/ZT_ZipArchiveReader.h"
#include "tests/ZT_Files/SoundsetFixture.h"
#include "tests/ZentrixFrame/LogCapture.h"

#include <sys/resource.h>
#include <zlib.h>

namespace fs = boost::filesystem;
using namespace ZT_FileArchive;

namespace {
std::string bytesOf(const std::optional<Buffer>& b) {
    if (!b || !*b) return {};
    return std::string(reinterpret_cast<const char*>((*b)->data()), (*b)->size());
}

std::uint32_t crcOf(const std::string& s) {
    return static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// Entries as sorted lines "path size crc" (files with "crc", folders without).
std::string entryLines(Reader& reader) {
    std::vector<std::string> lines;
    for (const Entry& e : reader.getEntries()) {
        const bool folder = e.size == 0 && !e.hasCrc;
        lines.push_back(e.path + " " + std::to_string(e.size) +
                        (folder || e.size == 0 ? "" : " " + std::to_string(e.crc32)));
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

std::unique_ptr<ZIP::Reader> loadZip(const fs::path& path) {
    auto reader = std::make_unique<ZIP::Reader>();
    EXPECT_TRUE(reader->load(path));
    return reader;
}
}  // namespace

TEST(ArchiveType, FolderFirstThenExactExtension) {
    ZT_Test::TempDir dir;
    fs::create_directories(dir.path() / "x.zip");
    const struct {
        fs::path path;
        Type type;
    } cases[] = {
        {dir.path() / "x.zip", FolderPackage},  // an existing folder wins over its name
        {dir.path() / "missing.zip", ZipPackage},
        {dir.path() / "x.ZIP", NotAPackage},  // case matters
        {dir.path() / "x.vorn-soundset", SoundsetPackage},
        {dir.path() / "x.vorn-locale", LocalePackage},
        {dir.path() / "x.tar", NotAPackage},
    };
    for (const auto& c : cases) EXPECT_EQ(getArchiveType(c.path), c.type) << c.path;
    EXPECT_FALSE(createReader(NotAPackage));
    EXPECT_TRUE(dynamic_cast<DIR::Reader*>(createReader(FolderPackage).get()));
    EXPECT_TRUE(dynamic_cast<ZIP::Reader*>(createReader(LocalePackage).get()));
}

TEST(ArchiveEntryPaths, IgnoredAndConfinedTables) {
    const struct {
        const char* path;
        bool ignored;
        bool confined;
    } cases[] = {
        {"Presets/A.vpt", false, true},
        {"a/.DS_Store", true, true},
        {".hidden/x", true, true},
        {"config.json", true, true},
        {"__MACOSX/Presets/._A.vpt", true, true},
        {"Presets/__MACOSX/A.vpt", false, true},  // only a first element counts
        {"Presets/../../x", true, false},         // ".." begins with "."
        {"../x", true, false},
        {"/etc/passwd", false, false},
        {"Presets/./x", true, false},
        {"Presets/S/", true, false},  // a trailing "/" is a "." element
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isIgnoredEntry(c.path), c.ignored) << c.path;
        EXPECT_EQ(isConfinedEntryPath(c.path), c.confined) << c.path;
    }
    EXPECT_EQ(asFileNameElement("../../.bashrc"), ".._.._.bashrc");
    EXPECT_EQ(asFileNameElement(".."), "__");
    EXPECT_EQ(asFileNameElement("Pads: Vol. 2"), "Pads: Vol. 2");
}

TEST(ArchiveReaders, FolderAndZipFormsReadIdentically) {
    ZT_REQUIRE_PROGRAM("python3");
    ZT_Test::ScopedHome home;
    ZT_Test::TempDir dir;
    const auto members = ZT_Test::soundsetMembers();
    ZT_Test::writeSoundsetFolder(dir.path() / "Factory", members);
    ASSERT_TRUE(ZT_Test::makeZip(dir.path() / "Factory.vorn-soundset", ZT_Test::zipSpec(members)));

    DIR::Reader folder;
    ASSERT_TRUE(folder.load(dir.path() / "Factory"));
    auto zip = loadZip(dir.path() / "Factory.vorn-soundset");
    EXPECT_EQ(entryLines(folder), entryLines(*zip));

    for (const ZT_Test::SoundsetMember& m : members) {
        const Entry* fe = folder.findEntry(m.name);
        const Entry* ze = zip->findEntry(m.name);
        ASSERT_TRUE(fe && ze) << m.name;
        if (m.folder) continue;
        EXPECT_EQ(fe->crc32, crcOf(m.data)) << m.name;
        EXPECT_EQ(bytesOf(folder.loadEntry(m.name)), m.data) << m.name;
        EXPECT_EQ(bytesOf(zip->loadEntry(m.name)), m.data) << m.name;
    }
    for (Reader* r : {static_cast<Reader*>(&folder), static_cast<Reader*>(zip.get())}) {
        EXPECT_EQ(getTitle(*r), "Factory Extras");
        EXPECT_EQ(Reader::userDataAs<std::vector<std::string>>(*r->findUserData("sub_product")),
                  std::vector<std::string>{"S"});
        EXPECT_EQ(Reader::userDataAs<unsigned int>(*r->findUserData("min_product_version")),
                  66051u);
        EXPECT_EQ(Reader::userDataAs<int>(*r->findUserData("revision")), 3);
        EXPECT_EQ(r->userData().size(), 11u);
    }
}

TEST(ZipReader, ListsMembersAsStoredWithSeparatorsMended) {
    ZT_REQUIRE_PROGRAM("python3");
    ZT_Test::LogCapture log;
    ZT_Test::TempDir dir;
    const fs::path zip = dir.path() / "p.zip";
    ASSERT_TRUE(ZT_Test::makeZip(zip, R"([
        {"name": "Presets\\Bass\\A.vpt", "data": "a"},
        {"name": "Presets/", "kind": "dir"},
        {"name": "odd/", "data": "content"},
        {"name": "empty.txt", "data": ""}])"));
    auto reader = loadZip(zip);
    EXPECT_EQ(entryLines(*reader), "Presets 0\nPresets/Bass/A.vpt 1 " + std::to_string(crcOf("a")) +
                                       "\nempty.txt 0\nodd/ 7 " + std::to_string(crcOf("content")) +
                                       "\n");
    EXPECT_EQ(bytesOf(reader->loadEntry("Presets/Bass/A.vpt")), "a");
    const std::optional<Buffer> folder = reader->loadEntry("Presets");
    ASSERT_TRUE(folder && *folder);
    EXPECT_EQ((*folder)->size(), 0u);
    EXPECT_FALSE(reader->loadEntry("Nothing/There.vpt"));
    EXPECT_EQ(getTitle(*reader), "p.zip");  // no config: the file name
    EXPECT_EQ(log.text(), "");              // none of this is logged

    EXPECT_TRUE(reader->close());
    EXPECT_FALSE(reader->close());
    EXPECT_FALSE(reader->loadEntry("Presets/Bass/A.vpt"));  // closed: nothing read
}

// A member with an empty name first in the directory: the names are read
// from the directory for NUL bytes, and an empty one holds no bytes to
// search (the fuzz target's finding; it passed memchr a null pointer).
TEST(ZipReader, AFirstMemberWithAnEmptyNameIsListed) {
    ZT_REQUIRE_PROGRAM("python3");
    ZT_Test::TempDir dir;
    const fs::path zip = dir.path() / "e.zip";
    ASSERT_TRUE(
        ZT_Test::makeZip(zip, R"([{"name": "", "data": "x"}, {"name": "a", "data": "b"}])"));
    auto reader = loadZip(zip);
    EXPECT_EQ(entryLines(*reader),
              " 1 " + std::to_string(crcOf("x")) + "\na 1 " + std::to_string(crcOf("b")) + "\n");
    EXPECT_EQ(bytesOf(reader->loadEntry("a")), "b");
}

TEST(ZipReader, OpenFailuresAreLoggedAndLeaveTheReaderEmpty) {
    ZT_Test::LogCapture log;
    ZT_Test::TempDir dir;
    const fs::path notZip = dir.write("junk.zip", "this is no zip file");
    ZIP::Reader missing, junk;
    EXPECT_FALSE(missing.load(dir.path() / "missing.zip"));
    EXPECT_FALSE(junk.load(notZip));
    EXPECT_TRUE(junk.getPath().empty());
    EXPECT_TRUE(junk.getEntries().empty());
    const std::string text = log.text();
    EXPECT_NE(text.find("ERROR: Could not open archive " + (dir.path() / "missing.zip").string() +
                        " - No such file"),
              std::string::npos)
        << text;
    EXPECT_NE(
        text.find("ERROR: Could not open archive " + notZip.string() + " - Not a zip archive"),
        std::string::npos)
        << text;
}

// Members whose directory cannot be trusted. Each reads as no value, so
// nothing of it is written anywhere, with a line that names the member.
TEST(ZipReader, HostileMembersAreRefused) {
    ZT_REQUIRE_PROGRAM("python3");
    const struct {
        const char* why;
        const char* spec;
        std::uint64_t limit;
        const char* logged;
    } cases[] = {
        {"CRC in both headers does not match the content",
         R"([{"name": "m", "data": "real content", "crc": 305419896}])", 0, "CRC"},
        {"the same, stored without compression",
         R"([{"name": "m", "data": "real content", "store": true, "crc": 305419896}])", 0, "CRC"},
        {"directory claims 4 GB for a tiny member: refused before any allocation",
         R"([{"name": "m", "data": "tiny", "size": 4000000000}])", 0, "is above the limit"},
        {"directory claims more than the data holds (under the limit)",
         R"([{"name": "m", "data": "tiny", "size": 100000}])", 1u << 20,
         "Decompressed lenght is 4 but expected 100000."},
        {"data inflates beyond the declared size",
         R"([{"name": "m", "data": "0123456789", "size": 4}])", 0,
         "Decompressed lenght is 5 but expected 4."},
        {"a zip bomb: 64 MiB of zeros, honestly declared, above a 1 MiB limit",
         R"([{"name": "m", "zeros": 67108864}])", 1u << 20, "is above the limit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ZT_Test::LogCapture log;
        ZT_Test::TempDir dir;
        ASSERT_TRUE(ZT_Test::makeZip(dir.path() / "h.zip", c.spec));
        auto reader = loadZip(dir.path() / "h.zip");
        if (c.limit) reader->setEntryByteLimit(c.limit);
        EXPECT_FALSE(reader->loadEntry("m"));
        EXPECT_FALSE(reader->extractEntry("m", dir.path() / "out"));
        EXPECT_EQ(reader->lastError(), "Could not read file 'm' from archive.");
        EXPECT_FALSE(fs::exists(dir.path() / "out"));
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
    }
}

TEST(ArchiveExtract, NeverReplacesNorWritesThroughLinks) {
    ZT_REQUIRE_PROGRAM("python3");
    ZT_Test::LogCapture log;
    ZT_Test::TempDir dir;
    ASSERT_TRUE(ZT_Test::makeZip(dir.path() / "p.zip", R"([{"name": "A.vpt", "data": "new"}])"));
    auto reader = loadZip(dir.path() / "p.zip");

    const fs::path existing = dir.write("out/A.vpt", "mine");
    EXPECT_FALSE(reader->extractEntry("A.vpt", existing));
    EXPECT_EQ(reader->lastError(), "Destination file '" + existing.string() + "' already exists.");
    EXPECT_EQ(ZT_Test::readFile(existing), "mine");
    EXPECT_EQ(log.text(), "");  // these texts are only stored

    // A dangling link: writing through it would create its target.
    const fs::path target = dir.path() / "elsewhere.vpt";
    fs::create_symlink(target, dir.path() / "out/link.vpt");
    EXPECT_FALSE(reader->extractEntry("A.vpt", dir.path() / "out/link.vpt"));
    EXPECT_FALSE(fs::exists(target));

    EXPECT_FALSE(reader->extractEntry("A.vpt", dir.path() / "no/such/folder/A.vpt"));
    EXPECT_EQ(reader->lastError(), "Destination parent directory '" +
                                       (dir.path() / "no/such/folder").string() +
                                       "' does not exist.");
    ASSERT_TRUE(reader->extractEntry("A.vpt", dir.path() / "out/B.vpt"));
    EXPECT_EQ(ZT_Test::readFile(dir.path() / "out/B.vpt"), "new");
}

// A write that fails half-way (here the file-size limit; on a user's
// machine a full disk) must not leave a short file that passes for the
// installed one.
TEST(ArchiveExtract, FailedWriteLeavesNoFileAndReportsIt) {
    ZT_REQUIRE_PROGRAM("python3");
    ZT_Test::LogCapture log;
    ZT_Test::TempDir dir;
    ASSERT_TRUE(ZT_Test::makeZip(dir.path() / "p.zip", R"([{"name": "big", "zeros": 65536}])"));
    auto reader = loadZip(dir.path() / "p.zip");

    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*previous)(int) = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = reader->extractEntry("big", dir.path() / "big");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    EXPECT_FALSE(fs::exists(dir.path() / "big"));
    EXPECT_EQ(reader->lastError(), std::strerror(EFBIG));
    EXPECT_NE(log.text().find("ERROR: Could not write file at"), std::string::npos);
}

TEST(FolderReader, ListsFilesFoldersAndLinksUnderTheirOwnNames) {
    ZT_Test::LogCapture log;
    ZT_Test::TempDir dir;
    const fs::path pkg = dir.path() / "pkg";
    dir.write("pkg/config.json", R"({"type": "vorn-locale", "language": "de", "revision": 2})");
    dir.write("pkg/Presets/A.vpt", "a");
    dir.write("pkg/Presets/Empty.vpt", "");
    dir.write("outside/secret.txt", "s");
    fs::create_symlink(dir.path() / "outside/secret.txt", pkg / "Presets/Link.vpt");
    fs::create_symlink(dir.path() / "outside", pkg / "Linked");
    fs::create_symlink(dir.path() / "nowhere", pkg / "Broken.vpt");

    DIR::Reader reader;
    ASSERT_TRUE(reader.load(pkg));
    // The link keeps its own name (a resolved path would lead outside), a
    // linked folder is listed but not walked, a broken link is left out,
    // an empty file is a file of size 0 with its CRC.
    EXPECT_EQ(entryLines(reader),
              "Linked 0\nPresets 0\nPresets/A.vpt 1 " + std::to_string(crcOf("a")) +
                  "\nPresets/Empty.vpt 0\n" + "Presets/Link.vpt 1 " + std::to_string(crcOf("s")) +
                  "\nconfig.json 56 " +
                  std::to_string(crcOf(ZT_Test::readFile(pkg / "config.json"))) + "\n");
    EXPECT_TRUE(reader.findEntry("Presets/Empty.vpt")->hasCrc);
    EXPECT_EQ(bytesOf(reader.loadEntry("Presets/Empty.vpt")), "");
    EXPECT_EQ(Reader::userDataAs<std::string>(*reader.findUserData("language")), "de");
    EXPECT_EQ(log.text(), "");  // no mapping failure for the empty file

    EXPECT_FALSE(reader.extractEntry("Presets/A.vpt", pkg / "Presets/Empty.vpt"));
    EXPECT_NE(log.text().find("ERROR: Could not copy file " + (pkg / "Presets/A.vpt").string()),
              std::string::npos);

    DIR::Reader parentRooted;  // given with a trailing "/"
    ASSERT_TRUE(parentRooted.load(pkg.string() + "/", 1));
    EXPECT_EQ(parentRooted.getEntries().front().path, "pkg");
    EXPECT_NE(parentRooted.findEntry("pkg/Presets/A.vpt"), nullptr);
}

// The bytes of a folder's entry are the reader's own: another program that
// cuts the file after loadEntry changes nothing of them (a mapping would
// end the process with SIGBUS when they are read). A file too large for the
// entry limit is not read at all.
TEST(FolderReader, AnEntryReadIsKeptWhenItsFileIsCutAndTheLimitHolds) {
    ZT_Test::LogCapture log;
    ZT_Test::TempDir dir;
    const std::string content(256 * 1024, 'w');
    const fs::path file = dir.write("pkg/Wavetables/Big.wav", content);
    DIR::Reader reader;
    ASSERT_TRUE(reader.load(dir.path() / "pkg"));
    const std::optional<Buffer> bytes = reader.loadEntry("Wavetables/Big.wav");
    fs::resize_file(file, 0);
    EXPECT_EQ(bytesOf(bytes), content);

    fs::resize_file(file, content.size());
    reader.setEntryByteLimit(content.size() - 1);
    EXPECT_FALSE(reader.loadEntry("Wavetables/Big.wav"));
    EXPECT_NE(log.text().find("is above the limit of 262143 bytes"), std::string::npos)
        << log.text();
}
