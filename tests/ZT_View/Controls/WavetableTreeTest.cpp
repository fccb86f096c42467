// The wavetable folder tree over real folders: what a scan keeps and in
// which order, folders it cannot read, names that are not UTF-8 and link
// loops, and the name order against Python's unicodedata and strxfrm under
// the same locale.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Wavetables/WaveTableTree.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/SanitizerBuild.h"
#include "tests/support/TestSupport.h"

#include <boost/filesystem.hpp>
#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <locale>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#if ZT_TEST_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace fs = boost::filesystem;

namespace {

std::vector<std::string> childNames(const WaveTableTree* node) {
    std::vector<std::string> names;
    for (const WaveTableTree* c = node->firstChildNode(); c != nullptr; c = c->nextNode())
        names.push_back(c->getName() + (c->isFolder() ? "/" : ""));
    return names;
}

void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    ZT_Test::writeFile(p, "RIFF");
}

// A chain of folders whose path grows past PATH_MAX below `base`, made
// level by level relative to the one before (a whole path that long cannot
// be used), with a wavetable at its end.
void makeOverlongChain(const fs::path& base) {
    int dir = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    const std::string level(250, 'd');
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(::mkdirat(dir, level.c_str(), 0755), 0);
        const int next = ::openat(dir, level.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(dir);
        ASSERT_GE(next, 0);
        dir = next;
    }
    const int file = ::openat(dir, "deep.wav", O_CREAT | O_WRONLY, 0644);
    EXPECT_GE(file, 0);
    ::close(file);
    ::close(dir);
}

}  // namespace

TEST(WavetableTree, FilesThenFoldersEachSortedOnlyWavetablesKept) {
    ZT_Test::TempDir dir;
    const fs::path root = dir.path();
    for (const char* name :
         {"b.wav", "A.wav", "f.WAV", "g.vrm", "h.VRM", "E.Wav", "i.Vrm", ".wav", "notes.txt",
          "c/x.wav", "d/readme.txt", "d/e/more.txt", "m/n/deep.vrm"})
        touch(root / name);
    fs::create_directories(root / "empty");
    ASSERT_EQ(::mkfifo((root / "pipe.wav").c_str(), 0644), 0);
    fs::create_symlink(root / "A.wav", root / "link.wav");

    WaveTableTree::ScanCounts counts;
    const auto tree = WaveTableTree::scanRoot(root, counts);
    EXPECT_EQ(tree->getName(), root.string());
    EXPECT_STREQ(tree->getClassName(), "Wavetables");
    // Mixed-case extensions, other files, a pipe and folders without a
    // wavetable below them are left out; a link to a file is that file.
    EXPECT_EQ(childNames(tree.get()), (std::vector<std::string>{"A.wav", "b.wav", "f.WAV", "g.vrm",
                                                                "h.VRM", "link.wav", "c/", "m/"}));
    EXPECT_EQ(counts.files, 8);
    EXPECT_EQ(counts.folders, 3) << "c, m and m/n";

    const WaveTableTree* deep = tree->findByFullPath((root / "m/n/deep.vrm").string());
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->getRelativePath(), "m/n/deep.vrm");
    EXPECT_EQ(deep->getFullPath(), (root / "m/n/deep.vrm").string());
    EXPECT_EQ(tree->findByFullPath(root.string() + "//m/./n/deep.vrm"), deep)
        << "compared as paths";
    EXPECT_EQ(tree->findByFullPath(root.string()), tree.get());
    EXPECT_EQ(tree->findByFullPath((root / "m/n/gone.vrm").string()), nullptr);
    EXPECT_EQ(tree->findByFullPath("/elsewhere/A.wav"), nullptr);
}

TEST(WavetableTree, UnreadableFoldersOddNamesAndLinkLoopsEndTheScan) {
    ZT_Test::LogCapture log;
    ZT_Test::TempDir dir;
    const fs::path root = dir.path();
    touch(root / "ok/a.wav");
    touch(root / "locked/hidden.wav");
    const std::string odd = std::string("\xff\xfe", 2) + ".wav";
    touch(root / odd);
    touch(root / "z.wav");
    // Links back up the tree and a link to itself: none is followed.
    fs::create_directory_symlink(root, root / "ok/loop");
    fs::create_directory_symlink("..", root / "ok/up");
    fs::create_symlink("self.wav", root / "self.wav");
    makeOverlongChain(root / "ok");
    ::chmod((root / "locked").c_str(), 0);

    WaveTableTree::ScanCounts counts;
    const auto tree = WaveTableTree::scanRoot(root, counts);
    ::chmod((root / "locked").c_str(), 0755);

    // The name that is not UTF-8 sorts after the others; menus show it
    // with a replacement character.
    std::vector<std::string> expected = {"z.wav", odd};
    if (geteuid() != 0) {
        EXPECT_NE(log.text().find("Could not list wavetable folder " + (root / "locked").string()),
                  std::string::npos);
    } else {
        expected.push_back("locked/");  // root reads every folder
    }
    expected.push_back("ok/");
    EXPECT_EQ(childNames(tree.get()), expected);
    EXPECT_EQ(WaveTableTree::displayText(odd), "\xEF\xBF\xBD\xEF\xBF\xBD.wav");
    const WaveTableTree* ok = tree->findByFullPath((root / "ok").string());
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(childNames(ok), std::vector<std::string>{"a.wav"})
        << "the chain beyond PATH_MAX cannot be listed: logged and left out";
    EXPECT_NE(log.text().find("ERROR: Could not"), std::string::npos);
}

namespace {

// A locale by name. glibc's newlocale keeps the search list it makes from
// LOCPATH (44 bytes, never freed): not a leak of ours to report.
std::locale namedLocale(const std::string& name) {
#if ZT_TEST_ASAN
    __lsan_disable();
#endif
    std::locale locale(name);
#if ZT_TEST_ASAN
    __lsan_enable();
#endif
    return locale;
}

// Python's order of `names` under `locale` (LOCPATH `locales` when not
// empty): upper case byte by byte (ASCII letters), NFD, strxfrm, equal keys
// by their bytes.
std::vector<std::string> pythonOrder(const std::vector<std::string>& names,
                                     const std::string& locale, const std::string& locales) {
    ZT_Test::TempDir work;
    std::string list;
    for (const std::string& n : names) list += n + "\n";
    ZT_Test::writeFile(work.path() / "names.txt", list);
    const std::string script =
        "import locale, sys, unicodedata\n"
        "locale.setlocale(locale.LC_ALL, '')\n"
        "names = open(sys.argv[1], encoding='utf-8').read().split('\\n')[:-1]\n"
        "def key(n):\n"
        "    up = ''.join(c.upper() if c < '\\x80' else c for c in n)\n"
        "    return (locale.strxfrm(unicodedata.normalize('NFD', up)), n.encode())\n"
        "sys.stdout.write(''.join(n + '\\n' for n in sorted(names, key=key)))\n";
    ZT_Test::writeFile(work.path() / "order.py", script);
    std::vector<std::string> env = {"LC_ALL=" + locale, "PYTHONIOENCODING=utf-8"};
    if (!locales.empty()) env.push_back("LOCPATH=" + locales);
    const ZT_Test::ProgramRun run =
        ZT_Test::runProgramWithOutput({"/usr/bin/python3", (work.path() / "order.py").string(),
                                       (work.path() / "names.txt").string()},
                                      env, work.path() / "out.txt", 60);
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> order;
    size_t start = 0;
    for (size_t end; (end = run.output.find('\n', start)) != std::string::npos; start = end + 1)
        order.push_back(run.output.substr(start, end - start));
    return order;
}

}  // namespace

TEST(WavetableTree, NameOrderMatchesUnicodedataAndStrxfrm) {
    // Precomposed and decomposed forms of the same letters, upper and lower
    // case, accents on both sides of plain letters, digits and signs.
    const std::vector<std::string> names = {
        "\xC3\xA9"
        "a.wav",
        "e\xCC\x81"
        "b.wav",
        "Ea.wav",
        "eb.wav",
        "Zed.wav",
        "a.wav",
        "B.wav",
        "\xC3\x85ngstr.wav",
        "A\xCC\x8Angstr.wav",
        "angstr.wav",
        "10.wav",
        "9.wav",
        "_x.wav",
        "\xC3\xA9"
        ".wav",
        "e\xCC\x81"
        ".wav",
        "\xC3\xB1o.wav",
        "N\xCC\x83"
        "o.wav",
        "Nz.wav",
        "\xC3\x9F.wav",
        "ss.wav"};
    ZT_Test::TempDir locales;
    // en_US with its real collation, built for this test (the machine may
    // have only C.UTF-8); when that fails the test runs under C.UTF-8 only.
    const bool haveEnglish = ZT_Test::runProgram({"localedef", "-i", "en_US", "-f", "UTF-8",
                                                  (locales.path() / "en_US.UTF-8").string()}) == 0;
    std::vector<std::string> tried = {"C.UTF-8"};
    if (haveEnglish) tried.push_back("en_US.UTF-8");
    const char* oldLocpath = std::getenv("LOCPATH");
    const std::string savedLocpath = oldLocpath != nullptr ? oldLocpath : "";
    for (const std::string& name : tried) {
        const std::string path = name == "C.UTF-8" ? "" : locales.path().string();
        if (!path.empty()) setenv("LOCPATH", path.c_str(), 1);
        const std::locale previous = std::locale::global(namedLocale(name));
        ZT_Test::TempDir dir;
        for (const std::string& n : names) ZT_Test::writeFile(dir.path() / n, "RIFF");
        WaveTableTree::ScanCounts counts;
        const auto tree = WaveTableTree::scanRoot(dir.path(), counts);
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end(), WaveTableTree::lessByName);
        std::locale::global(previous);
        if (oldLocpath != nullptr)
            setenv("LOCPATH", savedLocpath.c_str(), 1);
        else
            unsetenv("LOCPATH");

        const std::vector<std::string> oracle = pythonOrder(names, name, path);
        EXPECT_NE(oracle, names) << "the names are not in order already";
        EXPECT_EQ(childNames(tree.get()), oracle) << name;
        EXPECT_EQ(sorted, oracle) << name;
    }
    if (!haveEnglish) GTEST_SKIP() << "localedef could not build en_US.UTF-8: C.UTF-8 only";
}
