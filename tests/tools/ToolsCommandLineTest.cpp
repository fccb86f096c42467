// The three programs as a user meets them: every wrong input named in one
// line on standard error with its exit status (2 for the command line, 1
// for a file or folder), the help on standard output with status 0, and
// nothing on standard error when a run succeeds (the log only with
// --verbose); the files they write get the modes the umask gives; an
// output that is a FIFO or a device is written in place, never replaced.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/MidiFileBytes.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TestSupport.h"

namespace fs = boost::filesystem;

namespace {

struct ToolsCommandLineRun {
    int status;
    std::string out, err;
};

// A program run with its own standard output and error, the installed data
// being the build's staged copy.
ToolsCommandLineRun toolsCommandLineRun(const fs::path& dir, std::vector<std::string> argv,
                                        std::vector<std::string> env = {}) {
    env.push_back(std::string("ZT_LOCAL_DOMAIN_ROOT=") + ZT_STAGED_SHARE);
    const fs::path errors = dir / "stderr.txt";
    const ZT_Test::ProgramRun r =
        ZT_Test::runProgramWithOutput(argv, env, dir / "stdout.txt", 180, &errors);
    return {r.status, r.output, r.errors};
}

const std::string kAcidLine =
    std::string(ZT_STAGED_SHARE) + "/Audio/Presets/Vorn/Pulsemire/Factory/Bass/Acid Line.vpt";

// The name an output node is given on the command line: its own, or that
// of a link "named" beside it, made here.
fs::path toolsOutputName(const fs::path& node, bool linked) {
    if (!linked) return node;
    const fs::path link = node.parent_path() / "named";
    fs::create_symlink(node.filename(), link);
    return link;
}

// Whether the node's folder holds the node and its link, as they were, and
// nothing else: no temporary file beside them.
::testing::AssertionResult toolsOutputNodeStays(const fs::path& node, bool linked) {
    const std::vector<std::string> expected =
        linked ? std::vector<std::string>{"named", node.filename().string()}
               : std::vector<std::string>{node.filename().string()};
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    if (ZT_Test::namesIn(node.parent_path()) != sorted)
        return ::testing::AssertionFailure() << "other files beside " << node;
    if (linked && !fs::is_symlink(node.parent_path() / "named"))
        return ::testing::AssertionFailure() << "the link was replaced";
    return ::testing::AssertionSuccess();
}

class ToolsCommandLine : public ::testing::Test {
protected:
    ZT_Test::ScopedHome home;
    ZT_Test::TempDir dir;
    const std::string junk = ZT_Test::writeFile(dir.path() / "junk.vpt", "#ZT=garbage\n").string();
    const std::string song =
        ZT_Test::writeFile(
            dir.path() / "song.mid",
            ZT_Test::midiText(ZT_Test::midiFile(
                0, 480,
                {ZT_Test::MidiTrack().at(0, {0x90, 60, 100}).at(480, {0x80, 60, 0}).end()})))
            .string();
    const std::string foreign =
        ZT_Test::writeFile(dir.path() / "foreign.vpt", "#ZT=Other\n#cm=main\n").string();
    const std::string missing = (dir.path() / "missing").string();
    const std::string out = (dir.path() / "out").string();

    // A program that writes one whole file, run with OUT as that file.
    struct WholeFileOutput {
        const char* what;
        std::vector<std::string> (*argv)(const std::string& output, const std::string& wav);
        std::string magic;  // how the file begins
        std::string fifo;   // empty: a FIFO gets the file; else the one line refusing it
    };
    // Every output the three programs write whole (`wav`: the render's
    // audio beside a --save-state).
    static std::vector<WholeFileOutput> wholeFileOutputs() {
        return {
            {"pulsemire-render -o",
             [](const std::string& o, const std::string&) -> std::vector<std::string> {
                 return {ZT_RENDER_PROGRAM, "--quiet", "--demo", "--seconds", "0.2", "-o", o};
             },
             "RIFF", "it is a FIFO, and a WAV file's sizes are written after its audio"},
            {"pulsemire-render --save-state",
             [](const std::string& o, const std::string& wav) -> std::vector<std::string> {
                 return {ZT_RENDER_PROGRAM, "--quiet", "--demo", "--seconds", "0.01",
                         "--save-state",    o,         "-o",     wav};
             },
             "#ZT=Pulsemire", ""},
            {"pulsemire-editor-shot -o",
             [](const std::string& o, const std::string&) -> std::vector<std::string> {
                 return {ZT_EDITOR_SHOT_PROGRAM, "--quiet", "-o", o};
             },
             "\x89PNG\r\n\x1a\n", ""},
            {"pulsemire-presets export-nks",
             [](const std::string& o, const std::string&) -> std::vector<std::string> {
                 return {ZT_PRESETS_PROGRAM, "--quiet", "export-nks", kAcidLine, o};
             },
             "RIFF", ""},
        };
    }
    // What `w` writes into a regular file: the bytes its other outputs are
    // compared with.
    std::string wholeOf(const WholeFileOutput& w) const {
        ZT_Test::TempDir outputs;
        const fs::path regular = outputs.path() / "regular";
        const ToolsCommandLineRun reference =
            toolsCommandLineRun(dir.path(), w.argv(regular.string(), out + ".wav"));
        EXPECT_EQ(reference.status, 0) << reference.err;
        return ZT_Test::readFile(regular);
    }
};

TEST_F(ToolsCommandLine, WrongInputIsNamedInOneLineWithItsExitStatus) {
    struct Case {
        const char* program;
        std::vector<std::string> args;
        int status;
        std::string says;  // a part of the one line on standard error
    };
    const Case cases[] = {
        // A patch file that is no patch text would have rendered the
        // default patch.
        {ZT_RENDER_PROGRAM,
         {"--patch", junk, "--demo", "-o", out + ".wav"},
         1,
         "'" + junk + "' is not a patch text"},
        {ZT_RENDER_PROGRAM,
         {"--patch", song, "--demo", "-o", out + ".wav"},
         1,
         "'" + song + "' is not a patch text"},
        // Another product's patch played what its sections share with
        // the instrument's over the defaults, as if it were one.
        {ZT_RENDER_PROGRAM,
         {"--patch", foreign, "--demo", "-o", out + ".wav"},
         1,
         "'" + foreign + "' is a patch of 'Other', not of Pulsemire"},
        {ZT_EDITOR_SHOT_PROGRAM,
         {"--patch", foreign, "-o", out + ".png"},
         1,
         "'" + foreign + "' is a patch of 'Other', not of Pulsemire"},
        // An empty name stood for the option not given: the default patch,
        // the demo, the installed script were used instead.
        {ZT_RENDER_PROGRAM,
         {"--patch", "", "--demo", "-o", out + ".wav"},
         2,
         "--patch needs a value, not an empty text"},
        {ZT_RENDER_PROGRAM, {"--midi", "", "-o", out + ".wav"}, 2, "--midi needs a value"},
        {ZT_EDITOR_SHOT_PROGRAM, {"--script", "", "-o", out + ".png"}, 2, "--script needs a value"},
        // Looked for a control without a name, with status 1.
        {ZT_EDITOR_SHOT_PROGRAM,
         {"--open", "", "-o", out + ".png"},
         2,
         "--open needs a value, not an empty text"},
        // A preference the editor does not have, or a value it does not
        // offer, painted the default look.
        {ZT_EDITOR_SHOT_PROGRAM,
         {"--preference", "Wire In:WireWieght=thick", "-o", out + ".png"},
         1,
         "--preference 'Wire In:WireWieght=thick': Wire In has no preference WireWieght (it "
         "has "},
        {ZT_EDITOR_SHOT_PROGRAM,
         {"--preference", "Wire In:WireWeight=thik", "-o", out + ".png"},
         1,
         "--preference 'Wire In:WireWeight=thik': WireWeight takes "},
        {ZT_EDITOR_SHOT_PROGRAM,
         {"--preference", "Wires:WireWeight=thick", "-o", out + ".png"},
         1,
         "the editor has no preferences of the group Wires (its groups: "},
        {ZT_RENDER_PROGRAM, {"--bogus", "-o", out + ".wav"}, 2, "unknown option --bogus"},
        {ZT_RENDER_PROGRAM,
         {"--quiet", "--verbose", "-o", out + ".wav"},
         2,
         "--quiet and --verbose exclude each other"},
        {ZT_RENDER_PROGRAM, {"--demo", "-o", missing + "/x.wav"}, 1, missing},
        {ZT_PRESETS_PROGRAM, {}, 2, "no command given"},
        {ZT_PRESETS_PROGRAM, {"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {ZT_PRESETS_PROGRAM, {"--bogus", "scan"}, 2, "unknown option --bogus"},
        {ZT_PRESETS_PROGRAM, {"list"}, 2, "list needs a database folder"},
        {ZT_PRESETS_PROGRAM, {"list", "Bass"}, 2, "beginning with /"},
        {ZT_PRESETS_PROGRAM, {"scan", "more"}, 2, "scan takes no arguments, not 'more'"},
        {ZT_PRESETS_PROGRAM, {"search", "pad", "soft"}, 2, "search takes one search text"},
        {ZT_PRESETS_PROGRAM, {"--force", "scan"}, 2, "--force is an option of pack only"},
        // A folder that does not exist listed nothing and passed.
        {ZT_PRESETS_PROGRAM, {"list", "/Nope"}, 1, "no folder '/Nope' in the preset database"},
        // Searches that listed every preset; a category that found none is
        // below (the next test).
        {ZT_PRESETS_PROGRAM, {"search", "#Acid"}, 2, "unknown tag '#Acid'"},
        {ZT_PRESETS_PROGRAM, {"search", "\""}, 2, "a double quote is not closed"},
        {ZT_PRESETS_PROGRAM, {"search", "(("}, 2, "a '(' is not closed"},
        {ZT_PRESETS_PROGRAM, {"search", "pad )"}, 2, "a ')' closes no '('"},
        {ZT_PRESETS_PROGRAM, {"search", "name:"}, 2, "needs a word after it"},
        // A '#' without a tag found nothing and passed ('#:' was refused).
        {ZT_PRESETS_PROGRAM, {"search", "#"}, 2, "'#' cannot be read: a '#' alone names no tag"},
        {ZT_PRESETS_PROGRAM, {"search", "pad #"}, 2, "a '#' alone names no tag"},
        // A MIDI file was exported as a preset.
        {ZT_PRESETS_PROGRAM,
         {"export-nks", song, out + ".nksf"},
         1,
         "'" + song + "' is not a Pulsemire preset"},
        {ZT_PRESETS_PROGRAM,
         {"export-nks", junk, out + ".nksf"},
         1,
         "'" + junk + "' is not a Pulsemire preset"},
        {ZT_PRESETS_PROGRAM,
         {"export-nks", foreign, out + ".nksf"},
         1,
         "'" + foreign + "' is a preset of 'Other', not of Pulsemire"},
        {ZT_PRESETS_PROGRAM, {"export-nks", kAcidLine, missing + "/x.nksf"}, 1, "does not exist"},
        {ZT_PRESETS_PROGRAM, {"unpack", missing + ".vorn-soundset", out}, 1, "no such package"},
        {ZT_EDITOR_SHOT_PROGRAM, {"-o", missing + "/x.png"}, 1, "does not exist"},
        {ZT_EDITOR_SHOT_PROGRAM, {"--bogus", "-o", out + ".png"}, 2, "unknown option --bogus"},
        {ZT_EDITOR_SHOT_PROGRAM,
         {"--quiet", "--verbose", "-o", out + ".png"},
         2,
         "--quiet and --verbose exclude each other"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{c.program};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ToolsCommandLineRun r = toolsCommandLineRun(dir.path(), argv);
        const std::string what =
            fs::path(c.program).filename().string() + " " + (c.args.empty() ? "" : c.args.front());
        EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
        const std::string prefix = fs::path(c.program).filename().string() + ": ";
        EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << what << "\n" << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << what << "\n" << r.err;
        EXPECT_FALSE(fs::exists(out + ".wav") || fs::exists(out + ".nksf") ||
                     fs::exists(out + ".png") || fs::exists(out))
            << what;
    }
    // Without a display, --show says so before anything else is done.
    const ToolsCommandLineRun show =
        toolsCommandLineRun(dir.path(), {ZT_EDITOR_SHOT_PROGRAM, "--show"}, {"DISPLAY="});
    EXPECT_EQ(show.status, 1);
    EXPECT_EQ(show.err,
              "pulsemire-editor-shot: --show: no X display to open a window on (is "
              "DISPLAY set?)\n");
}

TEST_F(ToolsCommandLine, HelpGoesToStandardOutput) {
    struct Case {
        const char* program;
        const char* option;
        std::vector<std::string> mentions;
    };
    const std::string database =
        (home.home() / ".local/share/Vorn/Pulsemire/PresetDatabase/Pulsemire_Presets.presetsdb")
            .string();
    const Case cases[] = {
        {ZT_RENDER_PROGRAM, "--help", {"Usage: pulsemire-render", "--verbose", "Exit status"}},
        {ZT_EDITOR_SHOT_PROGRAM, "-h", {"usage: pulsemire-editor-shot", "--verbose"}},
        {ZT_PRESETS_PROGRAM,
         "--help",
         {"Usage: pulsemire-presets", "export-nks", "Exit status: 0", "#Bass", "name=saw*",
          database, "ZT_LOCAL_DOMAIN_ROOT", ZT_STAGED_SHARE}},
        {ZT_PRESETS_PROGRAM, "-h", {"Usage: pulsemire-presets"}},
        {ZT_PRESETS_PROGRAM, "help", {"Usage: pulsemire-presets"}},
    };
    for (const Case& c : cases) {
        const ToolsCommandLineRun r = toolsCommandLineRun(dir.path(), {c.program, c.option});
        EXPECT_EQ(r.status, 0) << c.program << " " << c.option;
        EXPECT_EQ(r.err, "") << c.program << " " << c.option;
        for (const std::string& m : c.mentions)
            EXPECT_NE(r.out.find(m), std::string::npos) << c.program << ": " << m << "\n" << r.out;
    }
}

// A run that succeeds leaves standard error empty, by default and with
// --quiet; --verbose shows the log there. The outputs get the umask's mode.
TEST_F(ToolsCommandLine, SuccessIsQuietAndOutputsFollowTheUmask) {
    // Not the usual 022: a file made with a fixed 0644 (or the RIFF
    // writer's 0640) shows.
    const mode_t before = ::umask(002);
    struct Case {
        std::vector<std::string> argv;
        std::string output;  // the file written, or empty
        std::string says;    // on standard output
    };
    const Case cases[] = {
        {{ZT_RENDER_PROGRAM, "--patch", kAcidLine, "--demo", "--seconds", "1", "-o", out + ".wav"},
         out + ".wav",
         "real-time factor"},
        {{ZT_RENDER_PROGRAM, "--quiet", "--demo", "--seconds", "1", "-o", out + "2.wav"},
         out + "2.wav",
         out + "2.wav: "},
        {{ZT_PRESETS_PROGRAM, "--quiet", "export-nks", kAcidLine, out + ".nksf"},
         out + ".nksf",
         out + ".nksf\n"},
        {{ZT_PRESETS_PROGRAM, "search", "#Bass"}, "", "/Factory/Bass/Acid Line.vpt\n"},
        {{ZT_EDITOR_SHOT_PROGRAM, "--quiet", "-o", out + ".png"},
         out + ".png",
         "editor 1354.00 x 610.00 points"},
    };
    for (const Case& c : cases) {
        const ToolsCommandLineRun r = toolsCommandLineRun(dir.path(), c.argv);
        EXPECT_EQ(r.status, 0) << c.argv[0] << "\n" << r.err;
        EXPECT_EQ(r.err, "") << c.argv[0];
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.argv[0] << "\n" << r.out;
        if (c.output.empty()) continue;
        struct stat st {};
        ASSERT_EQ(::stat(c.output.c_str(), &st), 0) << c.output;
        EXPECT_EQ(st.st_mode & 0777, 0664u) << c.output;
    }
    ::umask(before);

    const ToolsCommandLineRun verbose = toolsCommandLineRun(
        dir.path(),
        {ZT_RENDER_PROGRAM, "--verbose", "--demo", "--seconds", "1", "-o", out + "3.wav"});
    EXPECT_EQ(verbose.status, 0);
    EXPECT_NE(verbose.err.find("loadPreferences()"), std::string::npos) << verbose.err;
}

// A file name in an error line is quoted, and what it holds that would end
// the line or reach the terminal as an escape sequence is written out, so
// the error stays one line of plain text.
TEST_F(ToolsCommandLine, AFileNameInAnErrorIsQuotedAndStaysOnOneLine) {
    struct Name {
        const char* what;
        std::string name;
        std::string shown;  // between the quotes
    };
    const Name names[] = {
        {"plain", "Lead.vpt", "Lead.vpt"},
        {"newline", "Lead\nBass.vpt", "Lead\\nBass.vpt"},
        {"ESC", "Lead\x1b[31mBass.vpt", "Lead\\x1b[31mBass.vpt"},
        {"tab", "Lead\tBass.vpt", "Lead\\tBass.vpt"},
        {"CSI in UTF-8",
         "Lead\xc2\x9b"
         "31mBass.vpt",
         "Lead\\u009b31mBass.vpt"},
    };
    // What cannot print in a line on a terminal.
    const auto controlCharacter = [](unsigned char c) { return c < 0x20 || c == 0x7f; };
    for (const Name& n : names) {
        const std::string file = (dir.path() / n.name).string();
        const std::string shown = dir.path().string() + "/" + n.shown;
        const struct {
            const char* program;
            std::vector<std::string> args;
            std::string says;
        } runs[] = {
            {ZT_RENDER_PROGRAM,
             {"--patch", file, "--demo", "-o", out + ".wav"},
             "'" + shown + "': no such patch file"},
            {ZT_EDITOR_SHOT_PROGRAM,
             {"--script", file, "-o", out + ".png"},
             "'" + shown + "': no such GUI script"},
            {ZT_PRESETS_PROGRAM,
             {"list", "/" + n.name},
             "no folder '/" + n.shown + "' in the preset database"},
            // The module loader below names the file raw: the line is
            // still one.
            {ZT_RENDER_PROGRAM, {"--vst3", file, "--demo", "-o", out + ".wav"}, shown},
        };
        for (const auto& run : runs) {
            std::vector<std::string> argv{run.program};
            argv.insert(argv.end(), run.args.begin(), run.args.end());
            const ToolsCommandLineRun r = toolsCommandLineRun(dir.path(), argv);
            const std::string what = std::string(n.what) + ": " +
                                     fs::path(run.program).filename().string() + " " +
                                     run.args.front();
            EXPECT_EQ(r.status, 1) << what << "\n" << r.err;
            EXPECT_NE(r.err.find(run.says), std::string::npos) << what << "\n" << r.err;
            ASSERT_FALSE(r.err.empty()) << what;
            EXPECT_EQ(r.err.back(), '\n') << what;
            EXPECT_EQ(std::count_if(r.err.begin(), r.err.end() - 1, controlCharacter), 0)
                << what << "\n"
                << r.err;
        }
    }
}

// A FIFO named as an output (a pipe to a player or a viewer), itself or
// through a link, gets the whole file, as a regular file would have it (a
// WAV file, whose sizes come last, is refused); it stays a FIFO and
// nothing is left beside it. The rename used to turn it into a regular
// file, with exit status 0.
TEST_F(ToolsCommandLine, AnOutputFifoGetsTheWholeFileInPlace) {
    for (const WholeFileOutput& w : wholeFileOutputs()) {
        SCOPED_TRACE(w.what);
        const std::string whole = wholeOf(w);
        ASSERT_EQ(whole.rfind(w.magic, 0), 0u);
        for (const bool linked : {false, true}) {
            SCOPED_TRACE(linked ? "through a link" : "named itself");
            ZT_Test::TempDir folder;
            const fs::path fifo = folder.path() / "fifo";
            ZT_Test::FifoReader reader(fifo);
            const fs::path named = toolsOutputName(fifo, linked);
            const ToolsCommandLineRun r =
                toolsCommandLineRun(dir.path(), w.argv(named.string(), out + ".wav"));
            if (w.fifo.empty()) {
                EXPECT_EQ(r.status, 0) << r.err;
                EXPECT_EQ(r.err, "");
                const std::optional<std::string> got = reader.received();
                ASSERT_TRUE(got) << "the FIFO was never written and closed";
                EXPECT_EQ(got->size(), whole.size());
                EXPECT_TRUE(*got == whole) << "not the file a regular output gets";
            } else {
                // Refused before the render, without waiting for a reader.
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.err, std::string(fs::path(w.argv("", "")[0]).filename().string()) +
                                     ": cannot write '" + named.string() + "': " + w.fifo + "\n");
            }
            EXPECT_TRUE(ZT_Test::isFifo(fifo));
            EXPECT_TRUE(toolsOutputNodeStays(fifo, linked));
        }
    }
}

// A device node named as an output (made here with /dev/null's numbers,
// so that what reaches it vanishes), itself or through a link: written in
// place and still a device afterwards. As root, -o /dev/full used to
// replace the machine's /dev/full with a PNG file.
TEST_F(ToolsCommandLine, AnOutputDeviceIsWrittenInPlaceAndStaysADevice) {
    for (const WholeFileOutput& w : wholeFileOutputs()) {
        SCOPED_TRACE(w.what);
        for (const bool linked : {false, true}) {
            SCOPED_TRACE(linked ? "through a link" : "named itself");
            ZT_Test::TempDir folder;
            const fs::path node = folder.path() / "node";
            if (const std::string why = ZT_Test::makeNullDevice(node); !why.empty())
                GTEST_SKIP() << why;
            const fs::path named = toolsOutputName(node, linked);
            const ToolsCommandLineRun r =
                toolsCommandLineRun(dir.path(), w.argv(named.string(), out + ".wav"));
            if (ZT_Test::deviceOpensForWriting(node)) {
                EXPECT_EQ(r.status, 0) << r.err;
                EXPECT_EQ(r.err, "");
            } else {
                // A file system mounted nodev: the node cannot be opened,
                // which the program says in its one line.
                EXPECT_EQ(r.status, 1) << r.err;
                EXPECT_TRUE(r.err.find("may not change") != std::string::npos ||
                            r.err.find(std::strerror(EACCES)) != std::string::npos)
                    << r.err;
            }
            EXPECT_TRUE(ZT_Test::isNullDevice(node));
            EXPECT_TRUE(toolsOutputNodeStays(node, linked));
        }
    }
}

// The render and the screenshot used to write "OUT.partial", created and
// truncated through whatever link was there: a link of that name led the
// output into another file (which the render overwrote, exit status 0).
// Their temporary files are now made exclusively under names of their own:
// the link and its file stay as they were.
TEST_F(ToolsCommandLine, ALinkAtTheOldTemporaryNameIsNotFollowed) {
    for (const WholeFileOutput& w : wholeFileOutputs()) {
        if (std::string(w.what).find(" -o") == std::string::npos) continue;
        SCOPED_TRACE(w.what);
        ZT_Test::TempDir folder;
        const fs::path output = folder.path() / "out";
        const fs::path victim = folder.path() / "victim.txt";
        ZT_Test::writeFile(victim, "not yours");
        fs::create_symlink("victim.txt", folder.path() / "out.partial");
        const ToolsCommandLineRun r =
            toolsCommandLineRun(dir.path(), w.argv(output.string(), out + ".wav"));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(ZT_Test::readFile(victim) == "not yours") << "the link was followed";
        EXPECT_TRUE(fs::is_symlink(folder.path() / "out.partial"));
        EXPECT_EQ(ZT_Test::readFile(output).rfind(w.magic, 0), 0u);
        EXPECT_EQ(ZT_Test::namesIn(folder.path()),
                  (std::vector<std::string>{"out", "out.partial", "victim.txt"}));
    }
}

// Another user's link at an output's name in a sticky folder that everybody
// may write into (/tmp): as root, -o /tmp/shot.png or --save-state
// /tmp/s.vpt replaced the file it leads to (a root-owned 0644 file became
// the PNG). The kernel's protected-link rule, kept whatever the machine
// sets, refuses it: one line, and the link and its file stay.
TEST_F(ToolsCommandLine, AnotherUsersLinkInAStickyFolderIsNoOutput) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "links of another user are made as root (CI runs as root)";
    for (const WholeFileOutput& w : wholeFileOutputs()) {
        SCOPED_TRACE(w.what);
        ZT_Test::TempDir folder;
        const fs::path victim = ZT_Test::writeFile(folder.path() / "root/victim", "keep");
        const fs::path shared = folder.path() / "tmp";
        fs::create_directory(shared);
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        const fs::path link = shared / "out";
        fs::create_symlink(victim, link);
        ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
        const ToolsCommandLineRun r =
            toolsCommandLineRun(dir.path(), w.argv(link.string(), out + ".wav"));
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err.rfind(fs::path(w.argv("", "")[0]).filename().string() + ": ", 0), 0u)
            << r.err;
        EXPECT_NE(r.err.find("cannot write '" + link.string() +
                             "': it is another user's link in '" + shared.string() +
                             "', a sticky folder everybody may write into: not followed\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_EQ(ZT_Test::readFile(victim), "keep");
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(ZT_Test::namesIn(shared), std::vector<std::string>{"out"});
    }
}

// An output named through a link the kernel resolves itself, into a pipe
// (prog -o /dev/stdout | viewer): the link's text is "pipe:[4711]", which
// names nothing, and the write failed with "open: No such file or
// directory". It gets what a regular file would (a WAV file, whose sizes
// come last, cannot go into a pipe; the FIFO test covers that refusal), and
// the pipe nothing else: the program's report, which followed the file on
// the same standard output, goes to standard error (nowhere with --quiet,
// which keeps standard error for failures).
TEST_F(ToolsCommandLine, AnOutputThroughStandardOutputIntoAPipeGetsTheWholeFile) {
    const auto lines = [](const std::string& text) {
        return std::count(text.begin(), text.end(), '\n');
    };
    for (const WholeFileOutput& w : wholeFileOutputs()) {
        if (!w.fifo.empty()) continue;
        SCOPED_TRACE(w.what);
        for (const bool quiet : {true, false}) {
            SCOPED_TRACE(quiet ? "--quiet" : "without --quiet");
            const auto argvFor = [&](const std::string& output) {
                std::vector<std::string> argv = w.argv(output, out + ".wav");
                if (!quiet) argv.erase(std::find(argv.begin(), argv.end(), "--quiet"));
                return argv;
            };
            ZT_Test::TempDir outputs;
            const fs::path regular = outputs.path() / "regular";
            const ToolsCommandLineRun reference =
                toolsCommandLineRun(dir.path(), argvFor(regular.string()));
            ASSERT_EQ(reference.status, 0) << reference.err;
            ASSERT_GT(lines(reference.out), 0) << "no report";
            const std::string whole = ZT_Test::readFile(regular);
            for (const char* name : {"/proc/self/fd/1", "/dev/stdout", "/dev/fd/1"}) {
                SCOPED_TRACE(name);
                // The program's standard output is a pipe into cat, which
                // keeps what comes into the run's output file.
                std::vector<std::string> argv{"/bin/bash", "-c", "set -o pipefail; \"$@\" | cat",
                                              "bash"};
                for (const std::string& a : argvFor(name)) argv.push_back(a);
                const ToolsCommandLineRun r = toolsCommandLineRun(dir.path(), argv);
                EXPECT_EQ(r.status, 0) << r.err;
                EXPECT_EQ(r.out.size(), whole.size());
                EXPECT_TRUE(r.out == whole) << "not the file a regular output gets, alone";
                EXPECT_EQ(lines(r.err), quiet ? 0 : lines(reference.out)) << r.err;
            }
        }
    }
}

// An output that is the program's own standard output is written through
// that descriptor as the shell opened it: two programs of one `>`
// redirection both land, one after the other (the second failed, naming
// the first one's deleted temporary file), and so does an output named by
// the file the shell opened. A device that both name is no such output:
// -o /dev/null > /dev/null reports on standard output, which swallows it,
// and leaves standard error empty (the report went there).
TEST_F(ToolsCommandLine, AnOutputThatIsStandardOutputIsWrittenThroughItsDescriptor) {
    for (const WholeFileOutput& w : wholeFileOutputs()) {
        SCOPED_TRACE(w.what);
        const std::string whole = wholeOf(w);
        ASSERT_FALSE(whole.empty());
        ZT_Test::TempDir outputs;
        const auto inShell = [&](const std::string& script, const std::string& output) {
            std::vector<std::string> argv{"/bin/bash", "-c", script, "bash"};
            for (const std::string& a : w.argv(output, out + ".wav")) argv.push_back(a);
            return toolsCommandLineRun(dir.path(), argv);
        };
        // Twice into one redirection.
        const fs::path both = outputs.path() / "both";
        ToolsCommandLineRun r = inShell("{ \"$@\" && \"$@\"; } > " + both.string(), "/dev/stdout");
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string twice = ZT_Test::readFile(both);
        ASSERT_EQ(twice.size(), 2 * whole.size());
        EXPECT_EQ(twice.rfind(w.magic, 0), 0u);
        EXPECT_EQ(twice.compare(whole.size(), w.magic.size(), w.magic), 0) << "the second is lost";
        // A WAV file carries the time it was written (its PEAK chunk).
        const bool wav = !w.fifo.empty();
        if (!wav)
            EXPECT_TRUE(twice == whole + whole) << "not the two whole files, one after the other";
        // Named by the file the shell opened.
        const fs::path named = outputs.path() / "named";
        r = inShell("exec \"$@\" > " + named.string(), named.string());
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string once = ZT_Test::readFile(named);
        EXPECT_EQ(once.size(), whole.size());
        if (!wav) EXPECT_TRUE(once == whole);
        // A device both name.
        std::vector<std::string> argv{"/bin/bash", "-c", "exec \"$@\" > /dev/null", "bash"};
        for (const std::string& a : w.argv("/dev/null", out + ".wav"))
            if (a != "--quiet") argv.push_back(a);
        r = toolsCommandLineRun(dir.path(), argv);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "") << "the report went to standard error";
    }
}

// An output whose name is 244 to 255 bytes long: the temporary file's name
// passed the file system's 255 bytes, so no program could write it.
TEST_F(ToolsCommandLine, AnOutputNameOf255BytesIsWritten) {
    for (const WholeFileOutput& w : wholeFileOutputs()) {
        SCOPED_TRACE(w.what);
        for (const size_t length : {244u, 255u}) {
            SCOPED_TRACE(std::to_string(length) + " bytes");
            ZT_Test::TempDir folder;
            const std::string name(length, 'o');
            const ToolsCommandLineRun r = toolsCommandLineRun(
                dir.path(), w.argv((folder.path() / name).string(), out + ".wav"));
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(ZT_Test::readFile(folder.path() / name).rfind(w.magic, 0), 0u);
            EXPECT_EQ(ZT_Test::namesIn(folder.path()), std::vector<std::string>{name});
        }
    }
}

}  // namespace
