#include <gtest/gtest.h>

#include "ZentrixFrame/Files/ZT_FileView.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <cstring>
#include <sys/stat.h>

namespace fs = boost::filesystem;

namespace {
std::string fileViewText(const std::unique_ptr<ZT_FileView::Buffer::Impl>& view) {
    return view ? std::string(reinterpret_cast<const char*>(view->data()), view->size())
                : std::string("(null)");
}
}  // namespace

TEST(FileView, ReadsAWholeFileUpToItsLimit) {
    ZT_Test::LogCapture log;
    ZT_Test::TempDir dir;
    std::string content(70000, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    const fs::path p = dir.write("preset.vpt", content);
    EXPECT_EQ(fileViewText(ZT_FileView::readFile(p.string(), content.size())), content);
    EXPECT_EQ(fileViewText(ZT_FileView::readFileHead(p.string(), 10)), content.substr(0, 10));
    // One byte more than allowed: refused whole, and said why.
    EXPECT_EQ(ZT_FileView::readFile(p.string(), content.size() - 1), nullptr);
    EXPECT_NE(log.text().find("70000 bytes, more than the 69999 it may have"), std::string::npos);
    EXPECT_EQ(fileViewText(ZT_FileView::readFile(dir.write("empty.vpt", "").string(), 10)), "");
}

TEST(FileView, WhatIsNoRegularFileGivesNull) {
    ZT_Test::LogCapture log;
    ZT_Test::TempDir dir;
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_directory(dir.path() / "folder");
    const struct {
        const char* name;
        const char* why;
    } cases[] = {
        {"missing.vpt", "No such file or directory"},
        {"folder", "not a regular file"},
        {"fifo", "not a regular file"},  // opened without waiting for a writer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZT_FileView::readFile((dir.path() / c.name).string(), 100), nullptr);
        EXPECT_EQ(ZT_FileView::readFileHead((dir.path() / c.name).string(), 100), nullptr);
        EXPECT_NE(log.text().find(c.why), std::string::npos) << log.text();
    }
    // A link is followed, unless the reader refuses links.
    dir.write("target.vpt", "t");
    fs::create_symlink(dir.path() / "target.vpt", dir.path() / "link.vpt");
    EXPECT_TRUE(ZT_FileView::OpenFile((dir.path() / "link.vpt").string()).ok());
    ZT_FileView::OpenFile noLinks((dir.path() / "link.vpt").string(), false);
    EXPECT_FALSE(noLinks.ok());
    EXPECT_EQ(noLinks.error(), "a link");
}

// Another program cuts the file between the open and the read: the read
// gives what is left, where a mapping of the whole file would have ended
// the process with SIGBUS on the first page past the new end.
TEST(FileView, AFileCutBetweenOpenAndReadGivesWhatIsLeft) {
    ZT_Test::TempDir dir;
    const fs::path p = dir.write("Cut.vpt", std::string(256 * 1024, 'x'));
    ZT_FileView::OpenFile file(p.string());
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file.size(), 256u * 1024u);
    fs::resize_file(p, 1000);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(file.readAll(bytes, 1u << 20));
    EXPECT_EQ(bytes.size(), 1000u);
    char tail[16];
    EXPECT_EQ(file.readAt(990, tail, sizeof tail), 10);
    EXPECT_EQ(file.readAt(5000, tail, sizeof tail), 0);
}

TEST(FileView, BufferedTakesOverTheBytesWithoutCopying) {
    std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5};
    const std::uint8_t* original = bytes.data();
    ZT_FileView::Buffered::Impl view(std::move(bytes));
    EXPECT_EQ(view.data(), original);
    EXPECT_EQ(view.size(), 5u);
}
