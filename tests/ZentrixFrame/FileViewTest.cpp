#include <gtest/gtest.h>

#include "ZentrixFrame/Files/ZT_FileView.h"
#include "tests/support/TestSupport.h"

#include <cstring>
#include <sys/stat.h>

namespace fs = boost::filesystem;
using ZT_FileView::FileMap::Impl;

TEST(FileView, MapsAWholeFile) {
    ZT_Test::TempDir dir;
    std::string content(70000, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    const fs::path p = dir.write("preset.vpt", content);
    auto view = Impl::load(p.string());
    ASSERT_TRUE(view);
    ASSERT_EQ(view->size(), content.size());
    EXPECT_EQ(std::memcmp(view->data(), content.data(), content.size()), 0);
}

TEST(FileView, WhatCannotBeMappedGivesNull) {
    ZT_Test::TempDir dir;
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const char* cases[] = {
        "missing.vpt",
        "empty.vpt",  // a mapping of zero bytes is refused
        "folder",
        "fifo",  // opening it would wait for a writer
    };
    dir.write("empty.vpt", "");
    fs::create_directory(dir.path() / "folder");
    for (const char* name : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Impl::load((dir.path() / name).string()), nullptr);
    }
}

TEST(FileView, BufferedTakesOverTheBytesWithoutCopying) {
    std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5};
    const std::uint8_t* original = bytes.data();
    ZT_FileView::Buffered::Impl view(std::move(bytes));
    EXPECT_EQ(view.data(), original);
    EXPECT_EQ(view.size(), 5u);
}
