// Every program that writes a file or makes a folder, against every hostile
// placement of what it writes, run as root (whom no permission refuses, so
// that the writers' own rules alone decide): the whole-file writers
// (pulsemire-render -o and --save-state, pulsemire-editor-shot -o,
// pulsemire-presets export-nks) and the folder makers (pulsemire-presets
// pack beside a folder or into a named package, unpack, and the work
// folders they fill and rename into place). The table is the product of
// the two lists, each row's outcome decided by the placement for the kind
// of writer: refused with its one line and nothing changed anywhere in
// the row's folders, or the whole result (the bytes, the package's members,
// the unpacked tree a plain run makes) where the kernel's walk of the name
// leads and nowhere else.
//
// What was found: root's output took another user's 04777 file's mode,
// wrote into another user's FIFO and replaced their 0666 file in /tmp;
// unpack followed another user's folder link, unpacked "l/../x" into a
// hidden folder of the working folder and left an empty folder at "x";
// pack put its package into the folder a link swapped in during the work
// led to; unpack into a name of 241 to 255 bytes, and pack beside a source
// of 230 bytes or more, failed; an export to standard output opened to
// append replaced the file instead.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ZT_Files/Archive/ZT_ZipArchiveReader.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "tests/ZT_Files/SoundsetFixture.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TestSupport.h"
#include "tools/EditorShot/ZT_EditorShot.h"
#include "tools/Presets/ZT_PresetsTool.h"
#include "tools/Render/ZT_RenderJob.h"

namespace fs = boost::filesystem;

namespace {

constexpr uid_t kPlacementsNobody = 65534;

const std::string kPlacementsAcidLine =
    std::string(ZT_STAGED_SHARE) + "/Audio/Presets/Vorn/Pulsemire/Factory/Bass/Acid Line.vpt";

// What the writers need besides their output, made once.
struct PlacementInputs {
    fs::path source;   // a soundset folder that passes its verify
    fs::path package;  // that folder packed
    fs::path wav;      // the WAV file of a render whose state is the output
    fs::path script;   // a small GUI script: a quick picture
};

// What a writer makes.
enum class Makes {
    WholeFile,  // a file written whole, replacing one that may be replaced
    NewOnly,    // a package or folder that must not exist yet
};

struct PlacementWriter {
    const char* what;
    const char* program;
    std::string extension;  // of its output's name
    Makes makes;
    // Its output's name is its source's with the extension, beside it
    // (pack SOURCE): the source is made there first.
    bool beside;
    std::vector<std::string> (*args)(const PlacementInputs& in, const std::string& output);
    // The program's own run() in this process.
    int (*inProcess)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

int placementsRender(const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    return ZT_Render::run(a, out, err);
}

std::vector<PlacementWriter> placementWriters() {
    return {
        {"render -o", ZT_RENDER_PROGRAM, ".wav", Makes::WholeFile, false,
         [](const PlacementInputs&, const std::string& o) -> std::vector<std::string> {
             return {"--quiet", "--demo", "--seconds", "0.2", "-o", o};
         },
         placementsRender},
        {"render --save-state", ZT_RENDER_PROGRAM, ".vpt", Makes::WholeFile, false,
         [](const PlacementInputs& in, const std::string& o) -> std::vector<std::string> {
             return {"--quiet",      "--demo", "--seconds", "0.01",
                     "--save-state", o,        "-o",        in.wav.string()};
         },
         placementsRender},
        {"editor-shot -o", ZT_EDITOR_SHOT_PROGRAM, ".png", Makes::WholeFile, false,
         [](const PlacementInputs& in, const std::string& o) -> std::vector<std::string> {
             return {"--quiet", "--script", in.script.string(), "-o", o};
         },
         ZT_EditorShot::run},
        {"presets export-nks", ZT_PRESETS_PROGRAM, ".nksf", Makes::WholeFile, false,
         [](const PlacementInputs&, const std::string& o) -> std::vector<std::string> {
             return {"--quiet", "export-nks", kPlacementsAcidLine, o};
         },
         ZT_PresetsTool::run},
        {"presets pack NAME", ZT_PRESETS_PROGRAM, ".vorn-soundset", Makes::NewOnly, false,
         [](const PlacementInputs& in, const std::string& o) -> std::vector<std::string> {
             return {"--quiet", "pack", "--force", in.source.string(), o};
         },
         ZT_PresetsTool::run},
        {"presets pack beside", ZT_PRESETS_PROGRAM, ".vorn-soundset", Makes::NewOnly, true,
         [](const PlacementInputs&, const std::string& o) -> std::vector<std::string> {
             return {"--quiet", "pack", "--force", o.substr(0, o.size() - 14)};
         },
         ZT_PresetsTool::run},
        {"presets unpack", ZT_PRESETS_PROGRAM, "", Makes::NewOnly, false,
         [](const PlacementInputs& in, const std::string& o) -> std::vector<std::string> {
             return {"--quiet", "unpack", in.package.string(), o};
         },
         ZT_PresetsTool::run},
    };
}

// One row's layout, made by its placement below the row's folder.
struct Layout {
    bool applicable = true;
    std::string output;                         // as the command line names it
    fs::path lands;                             // where the result is when it is written
    fs::path sourceFolder;                      // where the source of "pack beside" is made
    std::string refusal;                        // a part of the one line; empty: written
    unsigned keptMode = 0;                      // the written file's mode bits, when checked
    std::unique_ptr<ZT_Test::FifoReader> fifo;  // at the name, refused
    fs::path appendLog;                         // standard output, opened to append
    fs::path swapLink, swapTo;                  // swapped before the rename into place
};

std::string placementsSticky(const std::string& folder) {
    return "another user's link in '" + folder +
           "', a sticky folder everybody may write into: not followed";
}

// A folder like /tmp: root's, sticky, everybody may write into.
fs::path placementsSharedFolder(const fs::path& root) {
    const fs::path shared = root / "tmp";
    fs::create_directories(shared);
    ::chmod(shared.c_str(), 01777);
    return shared;
}

void placementsGiveAway(const fs::path& p) {
    ::lchown(p.c_str(), kPlacementsNobody, kPlacementsNobody);
}

struct Placement {
    std::string what;
    std::function<Layout(const fs::path& root, const PlacementWriter& w)> make;
};

// Another user's file of the mode `mode` in a folder of theirs, which root
// may replace: the new file gets the bits `kept`.
Placement placementsTheirFile(unsigned mode, unsigned kept) {
    char octal[8];
    std::snprintf(octal, sizeof octal, "%05o", mode);
    return {"another user's " + std::string(octal) + " file at the name",
            [mode, kept](const fs::path& root, const PlacementWriter& w) {
                Layout l;
                const fs::path theirs = root / "theirs";
                fs::create_directories(theirs);
                placementsGiveAway(theirs);
                l.output = ZT_Test::writeFile(theirs / ("out" + w.extension), "theirs").string();
                placementsGiveAway(l.output);
                ::chmod(l.output.c_str(), mode);
                l.lands = l.output;
                l.sourceFolder = theirs;
                l.keptMode = kept;
                if (w.makes == Makes::NewOnly) l.refusal = "already";
                return l;
            }};
}

// An output whose name is `length` bytes long, its extension included.
Placement placementsLongName(size_t length) {
    return {"a name of " + std::to_string(length) + " bytes",
            [length](const fs::path& root, const PlacementWriter& w) {
                Layout l;
                l.output =
                    (root / (std::string(length - w.extension.size(), 'o') + w.extension)).string();
                l.lands = l.output;
                l.sourceFolder = root;
                return l;
            }};
}

std::vector<Placement> placements() {
    return {
        {"another user's link at the name",
         [](const fs::path& root, const PlacementWriter& w) {
             Layout l;
             const fs::path shared = placementsSharedFolder(root);
             const fs::path victim =
                 ZT_Test::writeFile(root / ("victim/file" + w.extension), "keep");
             l.output = (shared / ("out" + w.extension)).string();
             fs::create_symlink(victim, l.output);
             placementsGiveAway(l.output);
             l.sourceFolder = shared;
             l.refusal = "it is " + placementsSticky(shared.string());
             return l;
         }},
        {"another user's link on the way",
         [](const fs::path& root, const PlacementWriter& w) {
             Layout l;
             const fs::path shared = placementsSharedFolder(root);
             const fs::path elsewhere = root / "elsewhere";
             fs::create_directories(elsewhere);
             fs::create_symlink(elsewhere, shared / "folder");
             placementsGiveAway(shared / "folder");
             l.output = (shared / "folder" / ("out" + w.extension)).string();
             l.sourceFolder = elsewhere;
             l.refusal = "its path goes through '" + (shared / "folder").string() + "', " +
                         placementsSticky(shared.string());
             return l;
         }},
        {"a link on the way swapped during the work",
         [](const fs::path& root, const PlacementWriter& w) {
             Layout l;
             fs::create_directories(root / "looked-at");
             fs::create_directories(root / "swapped-in");
             fs::create_symlink("looked-at", root / "way");
             l.output = (root / "way" / ("out" + w.extension)).string();
             l.lands = root / "looked-at" / ("out" + w.extension);
             l.sourceFolder = root / "looked-at";
             l.swapLink = root / "way";
             l.swapTo = "swapped-in";
             return l;
         }},
        {"x/../y through a link",
         [](const fs::path& root, const PlacementWriter& w) {
             Layout l;
             fs::create_directories(root / "a/b");
             fs::create_symlink("a/b", root / "l");
             l.output = (root / "l/.." / ("out" + w.extension)).string();
             l.lands = root / "a" / ("out" + w.extension);
             l.sourceFolder = root / "a";
             return l;
         }},
        {"another user's FIFO at the name",
         [](const fs::path& root, const PlacementWriter& w) {
             Layout l;
             const fs::path shared = placementsSharedFolder(root);
             l.output = (shared / ("out" + w.extension)).string();
             l.fifo = std::make_unique<ZT_Test::FifoReader>(l.output);
             ::chmod(l.output.c_str(), 0666);
             placementsGiveAway(l.output);
             l.sourceFolder = shared;
             l.refusal = w.makes == Makes::NewOnly ? "already"
                         : w.extension == ".wav"
                             ? "it is a FIFO, and a WAV file's sizes are written after its audio"
                             : "it is another user's FIFO in '" + shared.string() +
                                   "', a sticky folder everybody may write into: not written";
             return l;
         }},
        {"another user's file at the name",
         [](const fs::path& root, const PlacementWriter& w) {
             Layout l;
             const fs::path shared = placementsSharedFolder(root);
             l.output = ZT_Test::writeFile(shared / ("out" + w.extension), "theirs").string();
             ::chmod(l.output.c_str(), 0666);
             placementsGiveAway(l.output);
             l.sourceFolder = shared;
             l.refusal = w.makes == Makes::NewOnly
                             ? "already"
                             : "it is another user's file in '" + shared.string() +
                                   "', a sticky folder everybody may write into: not replaced";
             return l;
         }},
        placementsTheirFile(04777, 0777),
        placementsTheirFile(02666, 0666),
        placementsLongName(241),
        placementsLongName(255),
        {"standard output opened to append",
         [](const fs::path& root, const PlacementWriter& w) {
             Layout l;
             // A package's name ends in its extension: pack takes
             // /dev/stdout for a source.
             l.applicable = w.extension != ".vorn-soundset";
             l.output = "/dev/stdout";
             l.appendLog = ZT_Test::writeFile(root / "log", "before\n");
             if (w.makes == Makes::NewOnly)
                 l.refusal = "already";
             else if (w.extension == ".wav")
                 l.refusal =
                     "it is opened to append, and a WAV file's sizes are written after its audio";
             return l;
         }},
    };
}

// Everything below `folder`, links not followed: each name's kind, mode
// bits, owner and what it holds (a file's bytes, a link's text).
std::map<std::string, std::string> placementsTree(const fs::path& folder) {
    std::map<std::string, std::string> tree;
    boost::system::error_code ec;
    if (!fs::is_directory(fs::symlink_status(folder, ec))) return tree;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
        struct stat st {};
        ::lstat(it->path().c_str(), &st);
        std::string held = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " ";
        if (S_ISLNK(st.st_mode))
            held += "-> " + fs::read_symlink(it->path()).string();
        else if (S_ISREG(st.st_mode))
            held += ZT_Test::readFile(it->path());
        tree[it->path().lexically_relative(folder).string()] = held;
    }
    return tree;
}

// The names whose entry differs between two trees, or that only one has.
std::vector<std::string> placementsChanged(const std::map<std::string, std::string>& before,
                                           const std::map<std::string, std::string>& after) {
    std::vector<std::string> changed;
    for (const auto& [name, held] : before)
        if (auto now = after.find(name); now == after.end() || now->second != held)
            changed.push_back(name);
    for (const auto& [name, held] : after)
        if (before.count(name) == 0) changed.push_back(name);
    return changed;
}

// A WAV file's format and frames as libsndfile reads them (its PEAK chunk
// carries the time it was written).
std::string placementsAudio(const fs::path& file) {
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
    if (sound == nullptr) return "no WAV file";
    std::vector<float> frames(size_t(info.frames) * size_t(info.channels));
    const sf_count_t read = sf_readf_float(sound, frames.data(), info.frames);
    sf_close(sound);
    std::ostringstream text;
    text << info.format << " " << info.samplerate << " " << info.channels << " " << read << "\n";
    text.write(reinterpret_cast<const char*>(frames.data()),
               std::streamsize(frames.size() * sizeof(float)));
    return text.str();
}

// A result as a text that two whole results share: a file's bytes (a WAV
// file's audio), a package's members and their bytes, a folder's tree.
std::string placementsWhole(const PlacementWriter& w, const fs::path& result) {
    boost::system::error_code ec;
    if (!fs::exists(fs::symlink_status(result, ec))) return "nothing";
    if (w.extension == ".wav") return placementsAudio(result);
    if (w.makes == Makes::WholeFile) return ZT_Test::readFile(result);
    std::ostringstream text;
    if (w.extension.empty()) {
        for (const auto& [name, held] : placementsTree(result))
            text << name << ": " << held.substr(held.find(' ', held.find(' ') + 1) + 1) << "\n";
        return text.str();
    }
    ZT_FileArchive::ZIP::Reader reader;
    if (!reader.load(result)) return "no package";
    std::map<std::string, std::string> members;
    for (const ZT_FileArchive::Entry& e : reader.getEntries()) {
        const std::optional<ZT_FileArchive::Buffer> bytes = reader.loadEntry(e.path);
        members[e.path] =
            bytes && *bytes
                ? std::string(reinterpret_cast<const char*>((*bytes)->data()), (*bytes)->size())
                : "";
    }
    for (const auto& [name, bytes] : members) text << name << ": " << bytes << "\n";
    return text.str();
}

struct PlacementRun {
    int status = -1;
    std::string err;
    bool swapped = false;
};

fs::path g_placementsSwapLink, g_placementsSwapTo, g_placementsLookedAt;
std::vector<std::string> g_placementsLookedAtBefore;
bool g_placementsSwapped = false;

// Points the link on the way elsewhere, once: in the moment before the
// result is renamed into place, which is when the folder the link led to
// holds the writer's temporary file or work folder (a rename of another
// file the program keeps may come first).
void placementsSwap() {
    if (ZT_Test::namesIn(g_placementsLookedAt) == g_placementsLookedAtBefore) return;
    ZT_STD::detail::beforeRenameForTesting = nullptr;
    fs::remove(g_placementsSwapLink);
    fs::create_symlink(g_placementsSwapTo, g_placementsSwapLink);
    g_placementsSwapped = true;
}

class WriterPlacements : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "other users' files are made as root (CI runs as root)";
        m_in.source = inputs.path() / "Set";
        ZT_Test::writeSoundsetFolder(
            m_in.source,
            {{"config.json",
              R"({"type": "vorn-soundset", "manufacturer": "Vorn", "main_product": "Pulsemire",
  "sub_product": "Pulsemire", "min_product_version": "1.0", "title": "Set", "revision": 1})"},
             {"Tunefiles/Just.tun", "just"}});
        m_in.package = inputs.path() / "Set.vorn-soundset";
        m_in.wav = inputs.path() / "state.wav";
        m_in.script = ZT_Test::sourceDir() / "tests/tools/editorshot/Shot.txt";
        ASSERT_EQ(run(ZT_PRESETS_PROGRAM,
                      {"--quiet", "pack", "--force", m_in.source.string(), m_in.package.string()})
                      .status,
                  0);
    }

    PlacementRun run(const char* program, const std::vector<std::string>& args,
                     const fs::path& appendTo = {}) const {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        if (!appendTo.empty())
            argv.insert(argv.begin(), {"/bin/bash", "-c", "log=$1; shift; exec \"$@\" >> \"$log\"",
                                       "bash", appendTo.string()});
        const fs::path errors = logs.path() / "stderr.txt";
        const ZT_Test::ProgramRun r = ZT_Test::runProgramWithOutput(
            argv, {std::string("ZT_LOCAL_DOMAIN_ROOT=") + ZT_STAGED_SHARE},
            logs.path() / "stdout.txt", 120, &errors);
        return {r.status, r.errors, false};
    }

    // In this process, with the link on the way swapped before the rename.
    PlacementRun runSwapping(const PlacementWriter& w, const std::vector<std::string>& args,
                             const Layout& l) const {
        const char* before = std::getenv("ZT_LOCAL_DOMAIN_ROOT");
        const std::string saved = before ? before : "";
        ::setenv("ZT_LOCAL_DOMAIN_ROOT", ZT_STAGED_SHARE, 1);
        g_placementsSwapLink = l.swapLink;
        g_placementsSwapTo = l.swapTo;
        g_placementsLookedAt = l.sourceFolder;
        g_placementsLookedAtBefore = ZT_Test::namesIn(l.sourceFolder);
        g_placementsSwapped = false;
        ZT_STD::detail::beforeRenameForTesting = placementsSwap;
        std::ostringstream out, err;
        const int status = w.inProcess(args, out, err);
        ZT_STD::detail::beforeRenameForTesting = nullptr;
        if (before)
            ::setenv("ZT_LOCAL_DOMAIN_ROOT", saved.c_str(), 1);
        else
            ::unsetenv("ZT_LOCAL_DOMAIN_ROOT");
        return {status, err.str(), g_placementsSwapped};
    }

    // What a plain run of the writer makes, as placementsWhole shows it.
    std::string reference(const PlacementWriter& w) {
        if (auto it = m_references.find(w.what); it != m_references.end()) return it->second;
        ZT_Test::TempDir plain;
        const fs::path output = plain.path() / ("reference" + w.extension);
        if (w.beside) ZT_Test::copyTree(m_in.source, plain.path() / "reference");
        const PlacementRun r = run(w.program, w.args(m_in, output.string()));
        EXPECT_EQ(r.status, 0) << w.what << ": " << r.err;
        return m_references[w.what] = placementsWhole(w, output);
    }

    ZT_Test::ScopedHome home;
    ZT_Test::TempDir logs;
    ZT_Test::TempDir inputs;
    PlacementInputs m_in;
    std::map<std::string, std::string> m_references;
};

}  // namespace

TEST_F(WriterPlacements, EachWriterRefusesOrWritesWholeWhereverItsOutputIsPlaced) {
    int rows = 0;
    for (const PlacementWriter& w : placementWriters()) {
        const std::string whole = reference(w);
        ASSERT_FALSE(whole.empty()) << w.what;
        for (const Placement& p : placements()) {
            SCOPED_TRACE(std::string(w.what) + ", " + p.what);
            ZT_Test::TempDir folder;
            const fs::path root = folder.path() / "row";
            fs::create_directories(root);
            Layout l = p.make(root, w);
            if (!l.applicable) continue;
            ++rows;
            if (w.beside) {
                const std::string name = fs::path(l.output).filename().string();
                ZT_Test::copyTree(
                    m_in.source, l.sourceFolder / name.substr(0, name.size() - w.extension.size()));
            }
            const std::map<std::string, std::string> before = placementsTree(root);
            const std::vector<std::string> args = w.args(m_in, l.output);
            const PlacementRun r =
                l.swapLink.empty() ? run(w.program, args, l.appendLog) : runSwapping(w, args, l);
            if (!l.swapLink.empty())
                EXPECT_TRUE(r.swapped) << "no rename into place passed the hook";
            const std::string program = fs::path(w.program).filename().string();
            if (l.fifo) {
                // The reader ends its wait on this test's own write, which
                // it gets alone unless the writer sent something first.
                const int fd = ::open(l.output.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                EXPECT_GE(fd, 0);
                EXPECT_EQ(::write(fd, "sentinel", 8), 8);
                ::close(fd);
                EXPECT_EQ(l.fifo->received(), std::optional<std::string>("sentinel"))
                    << "the writer wrote into the FIFO";
            }
            const std::map<std::string, std::string> after = placementsTree(root);
            if (!l.refusal.empty()) {
                EXPECT_EQ(r.status, 1) << r.err;
                EXPECT_EQ(r.err.rfind(program + ": ", 0), 0u) << r.err;
                EXPECT_NE(r.err.find(l.refusal), std::string::npos) << r.err;
                EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line:\n" << r.err;
                EXPECT_EQ(placementsChanged(before, after), std::vector<std::string>{})
                    << "written, moved or left";
                continue;
            }
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            if (!l.appendLog.empty()) {
                EXPECT_TRUE(ZT_Test::readFile(l.appendLog) == "before\n" + whole)
                    << "not appended whole to what standard output held";
                EXPECT_EQ(placementsChanged(before, after), std::vector<std::string>{"log"});
                continue;
            }
            const std::string made = placementsWhole(w, l.lands);
            EXPECT_TRUE(made == whole)
                << "not the whole result (" << made.size() << " of " << whole.size() << " bytes)";
            if (l.keptMode != 0) {
                struct stat st {};
                ASSERT_EQ(::stat(l.lands.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, l.keptMode);
            }
            // The result and nothing else: no work folder or temporary file
            // left, nothing written where a link led before or after.
            const std::string result = l.lands.lexically_relative(root).string();
            const std::string swapped = l.swapLink.empty() ? "" : l.swapLink.filename().string();
            for (const std::string& changed : placementsChanged(before, after))
                EXPECT_TRUE(changed == result || changed.rfind(result + "/", 0) == 0 ||
                            changed == swapped)
                    << changed;
            EXPECT_NE(after.count(result), 0u) << "nothing at " << l.lands;
        }
    }
    EXPECT_EQ(rows, 7 * 11 - 2);
}
