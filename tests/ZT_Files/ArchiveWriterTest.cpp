#include <gtest/gtest.h>

#include "ZT_Files/Archive/ZT_ArchiveWriter.h"
#include "ZT_Files/Archive/ZT_ZipArchiveReader.h"
#include "tests/ZT_Files/ArchiveTestSupport.h"
#include "tests/ZentrixFrame/LogCapture.h"

namespace fs = boost::filesystem;
using namespace ZT_FileArchive;

namespace {
std::vector<unsigned char> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

std::string zipinfoNames(const fs::path& archive) {
    std::string out;
    EXPECT_EQ(ZT_Test::runCapturing({ZT_Test::findProgram("zipinfo"), "-1", archive.string()}, out),
              0)
        << out;
    return out;
}

std::string contentOf(ZIP::Reader& reader, const std::string& name) {
    const std::optional<Buffer> b = reader.loadEntry(name);
    return b && *b ? std::string(reinterpret_cast<const char*>((*b)->data()), (*b)->size())
                   : "<none>";
}
}  // namespace

TEST(ArchiveWriter, WritesArchivesThatUnzipAccepts) {
    ZT_REQUIRE_PROGRAM("unzip");
    ZT_REQUIRE_PROGRAM("zipinfo");
    ZT_Test::TempDir dir;
    std::unique_ptr<Writer> writer = createWriter(SoundsetPackage);
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->getExtension(), ".vorn-soundset");
    const fs::path archive = dir.path() / ("Pads" + writer->getExtension());
    ASSERT_TRUE(writer->create(archive));
    EXPECT_FALSE(fs::exists(archive));  // nothing is written before a commit

    // Every form of addFile, a folder member, a name outside ASCII and
    // enough bytes to be compressed.
    const std::string config = R"({"type": "vorn-soundset", "title": "Pads"})";
    const std::vector<unsigned char> warm = bytes("warm pad");
    const Buffer big(new ZT_FileView::Buffered::Impl(std::vector<std::uint8_t>(200000, 'x')));
    const Buffer none;
    ASSERT_TRUE(writer->addFile("config.json", reinterpret_cast<const std::uint8_t*>(config.data()),
                                config.size(), false));
    ASSERT_TRUE(writer->addDirectory("Presets"));
    ASSERT_TRUE(writer->addFile("Presets/Warm.vpt", warm, false));
    ASSERT_TRUE(writer->addFile("Presets/Gro\xC3\x9F.vpt", big, false));
    ASSERT_TRUE(writer->addFile("Presets/Empty.vpt", none, false));
    ASSERT_TRUE(writer->close());
    EXPECT_TRUE(writer->path().empty());

    std::string out;
    EXPECT_EQ(ZT_Test::runCapturing({ZT_Test::findProgram("unzip"), "-t", archive.string()}, out),
              0)
        << out;
    EXPECT_NE(out.find("No errors detected"), std::string::npos) << out;
    EXPECT_EQ(zipinfoNames(archive),
              "config.json\nPresets/\nPresets/Warm.vpt\nPresets/Gro\xC3\x9F.vpt\n"
              "Presets/Empty.vpt\n");

    ZIP::Reader reader;
    ASSERT_TRUE(reader.load(archive));
    EXPECT_EQ(getTitle(reader), "Pads");
    EXPECT_EQ(contentOf(reader, "Presets/Warm.vpt"), "warm pad");
    EXPECT_EQ(contentOf(reader, "Presets/Gro\xC3\x9F.vpt"), std::string(200000, 'x'));
    EXPECT_LT(reader.findEntry("Presets/Gro\xC3\x9F.vpt")->compressedSize, 2000u);  // deflated
}

TEST(ArchiveWriter, RefusesWhatItMustNotDo) {
    ZT_Test::LogCapture log;
    ZT_Test::TempDir dir;
    EXPECT_FALSE(createWriter(FolderPackage));
    EXPECT_FALSE(createWriter(NotAPackage));
    EXPECT_EQ(createWriter(ZipPackage)->getExtension(), ".zip");
    EXPECT_EQ(createWriter(LocalePackage)->getExtension(), ".vorn-locale");

    std::unique_ptr<Writer> writer = createWriter(ZipPackage);
    EXPECT_FALSE(writer->close());
    EXPECT_FALSE(writer->flush());
    EXPECT_FALSE(writer->addDirectory("x"));

    const fs::path existing = dir.write("old.zip", "keep me");
    EXPECT_FALSE(writer->create(existing));
    EXPECT_EQ(ZT_Test::readFile(existing), "keep me");
    fs::create_symlink(dir.path() / "nowhere.zip", dir.path() / "link.zip");
    EXPECT_FALSE(writer->create(dir.path() / "link.zip"));  // a dangling link counts as there
    EXPECT_FALSE(fs::exists(dir.path() / "nowhere.zip"));

    const fs::path archive = dir.path() / "a.zip";
    ASSERT_TRUE(writer->create(archive));
    EXPECT_FALSE(writer->create(dir.path() / "b.zip"));
    const std::vector<unsigned char> one = bytes("one"), two = bytes("two");
    ASSERT_TRUE(writer->addFile("A.vpt", one, false));
    EXPECT_FALSE(writer->addFile("A.vpt", two, false));
    ASSERT_TRUE(writer->addFile("A.vpt", two, true));
    ASSERT_TRUE(writer->close());
    EXPECT_FALSE(writer->close());

    ZIP::Reader reader;
    ASSERT_TRUE(reader.load(archive));
    EXPECT_EQ(reader.getEntries().size(), 1u);
    EXPECT_EQ(contentOf(reader, "A.vpt"), "two");

    const std::string text = log.text();
    for (const std::string& line :
         {"ERROR: Archive " + existing.string() + " already exists.",
          "ERROR: Zip archive already open at " + archive.string() + ".",
          std::string("ERROR: Could not add file A.vpt to archive, zip_file_add failed - File "
                      "already exists.")})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST(ArchiveWriter, FlushCommitsAndADestroyedWriterStillCompletesItsArchive) {
    ZT_Test::TempDir dir;
    const fs::path archive = dir.path() / "p.zip";
    {
        // Declared before the writer, so it outlives the writer's commit.
        const std::vector<unsigned char> second = bytes("second");
        std::unique_ptr<Writer> writer = createWriter(ZipPackage);
        ASSERT_TRUE(writer->create(archive));
        {
            // The bytes need to live only until the flush.
            const std::vector<unsigned char> first = bytes("first");
            ASSERT_TRUE(writer->addFile("1.vpt", first, false));
            ASSERT_TRUE(writer->flush());
        }
        ZIP::Reader early;
        ASSERT_TRUE(early.load(archive));
        EXPECT_EQ(contentOf(early, "1.vpt"), "first");

        ASSERT_TRUE(writer->addFile("2.vpt", second, false));
        // Destroyed without close: the destructor commits.
    }
    ZIP::Reader reader;
    ASSERT_TRUE(reader.load(archive));
    EXPECT_EQ(contentOf(reader, "1.vpt"), "first");
    EXPECT_EQ(contentOf(reader, "2.vpt"), "second");
}
