// File URIs and URI lists as drag and drop carries them (RFC 8089, 2483).
#include "Platform/ZT_FileUri.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>

namespace {

// The fragment is split off before percent-decoding: a bare # ends the path, while %23 puts a #
// into it. Scheme and localhost match in any case, and a cut or non-hexadecimal escape or an
// encoded NUL refuses the whole URI.
TEST(FileUri, ParsedNotCutByPosition) {
    const struct {
        const char* uri;
        const char* path;  // null: refused
    } cases[] = {
        {"file:///home/a/b.vpt", "/home/a/b.vpt"},
        {"file://localhost/home/a/b.vpt", "/home/a/b.vpt"},  // the 7-character cut broke this
        {"FILE://LocalHost/x", "/x"},
        {"file:/home/a", "/home/a"},  // the minimal form
        {"file:///My%20Presets/Bass%201.vpt", "/My Presets/Bass 1.vpt"},
        {"file:///caf%C3%A9", "/caf\xC3\xA9"},
        {"file:///a%2fb", "/a/b"},
        {"file:///a#fragment", "/a"},
        {"file:///a%23b", "/a#b"},
        {"http://example.com/a.vpt", nullptr},
        {"trash:///a", nullptr},
        {"file://otherhost/a", nullptr},
        {"file:relative/a", nullptr},
        {"file:///a%2", nullptr},
        {"file:///a%zz", nullptr},
        {"file:///a%00b", nullptr},
        {"file://", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto path = ZT_Platform::pathFromFileUri(c.uri);
        if (c.path == nullptr) {
            EXPECT_FALSE(path.has_value()) << c.uri;
        } else {
            // Must be an ASSERT, since the next line dereferences the optional.
            ASSERT_TRUE(path.has_value()) << c.uri;
            EXPECT_EQ(*path, c.path) << c.uri;
        }
    }
    // The zeroed array and the size one short keep the name terminated even if gethostname
    // truncates it.
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) == 0 && host[0] != 0)
        EXPECT_EQ(ZT_Platform::pathFromFileUri(std::string("file://") + host + "/a"), "/a");
}

TEST(FileUri, ListsKeepFilesInOrderAndSkipTheRest) {
    // Mixes CRLF and bare LF endings; the comment and the http entry drop out without ending the
    // list.
    const std::string list =
        "# a comment\r\nfile:///a/one.vpt\r\nhttp://x/y\r\nfile:///a/two%20b.vpt\nfile:///c\r\n";
    EXPECT_EQ(ZT_Platform::pathsFromUriList(list),
              (std::vector<std::string>{"/a/one.vpt", "/a/two b.vpt", "/c"}));
    EXPECT_TRUE(ZT_Platform::pathsFromUriList("").empty());
}

TEST(FileUri, WrittenEscapedAndReadBack) {
    const std::vector<std::string> paths = {"/tmp/My Presets/Bass #1 (50%).vpt",
                                            "/tmp/caf\xC3\xA9/x?y"};
    // Slashes stay as separators, while the literal percent sign becomes %25, so that decoding
    // does not take it for an escape.
    EXPECT_EQ(ZT_Platform::fileUriForPath(paths[0]),
              "file:///tmp/My%20Presets/Bass%20%231%20%2850%25%29.vpt");
    const std::string list = ZT_Platform::uriListForPaths(paths);
    // The last entry is terminated too, not just separated from the one before.
    EXPECT_EQ(list.substr(list.size() - 2), "\r\n");
    // The second path brings non-ASCII bytes and a question mark, which unescaped would start a
    // query.
    EXPECT_EQ(ZT_Platform::pathsFromUriList(list), paths);
}

}  // namespace
