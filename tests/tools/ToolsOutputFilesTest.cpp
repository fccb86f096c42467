// The outputs the programs' command lines name, judged before anything is
// written: an output that is the same file as an input, or as another
// output, is refused in one line with exit status 2 and every file stays as
// it was (an NKS export over its own preset, a render over its patch, a
// render whose WAV file and saved state were one file all ended with 0 and
// the input lost); an output that cannot be written is named with the real
// reason (a link into a folder that does not exist, a file in the path, a
// read-only file), and --save-state is opened before the render, as -o is;
// a name's bytes that are no text are written out wherever a name is shown.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8.h>

#include <boost/filesystem.hpp>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tools/FactoryBank/ZT_FactoryBank.h"

namespace fs = boost::filesystem;

namespace {

const std::string kOutputFilesAcidLine =
    std::string(ZT_STAGED_SHARE) + "/Audio/Presets/Vorn/Pulsemire/Factory/Bass/Acid Line.vpt";

struct OutputFilesRun {
    int status;
    std::string out, err;
};

// A program run with its own standard output and error (kept in `logs`,
// beside the files it is given), the installed data being the build's
// staged copy.
OutputFilesRun outputFilesRun(const fs::path& logs, const std::vector<std::string>& argv) {
    const fs::path errors = logs / "stderr.txt";
    const ZT_Test::ProgramRun r = ZT_Test::runProgramWithOutput(
        argv, {std::string("ZT_LOCAL_DOMAIN_ROOT=") + ZT_STAGED_SHARE}, logs / "stdout.txt", 180,
        &errors);
    return {r.status, r.output, r.errors};
}

// Every name below `folder` (links as links, not followed) with what it
// holds: a file's bytes, a link's text, "<folder>" for a folder.
std::map<std::string, std::string> outputFilesTree(const fs::path& folder) {
    std::map<std::string, std::string> tree;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
        const fs::path p = it->path();
        const std::string name = p.lexically_relative(folder).string();
        if (fs::is_symlink(fs::symlink_status(p)))
            tree[name] = "-> " + fs::read_symlink(p).string();
        else if (fs::is_directory(p))
            tree[name] = "<folder>";
        else
            tree[name] = ZT_Test::readFile(p);
    }
    return tree;
}

// The names whose entry differs between two trees, or that only one has.
std::vector<std::string> outputFilesChanged(const std::map<std::string, std::string>& before,
                                            const std::map<std::string, std::string>& after) {
    std::vector<std::string> changed;
    for (const auto& [name, held] : before) {
        const auto now = after.find(name);
        if (now == after.end() || now->second != held) changed.push_back(name);
    }
    for (const auto& [name, held] : after)
        if (before.count(name) == 0) changed.push_back(name);
    return changed;
}

// Why `text` is no plain text for a terminal, or empty: invalid UTF-8, or
// a control character other than the line feed (C0, DEL, C1), judged by
// utfcpp, which the programs do not use for it.
std::string namesTerminalProblem(const std::string& text) {
    if (!utf8::is_valid(text.begin(), text.end())) return "invalid UTF-8";
    for (auto it = text.begin(); it != text.end();) {
        const uint32_t c = utf8::next(it, text.end());
        if ((c < 0x20 && c != '\n') || (c >= 0x7f && c <= 0x9f))
            return "the control character " + std::to_string(c);
    }
    return {};
}

}  // namespace

// A home, a folder for the programs' standard output and error, and one
// for the files they are given (`p`, with its trailing slash).
class ToolsOutputFiles : public ::testing::Test {
protected:
    ZT_Test::ScopedHome home;
    ZT_Test::TempDir logs;
    ZT_Test::TempDir files;
    const std::string p = files.path().string() + "/";

    OutputFilesRun run(const std::vector<std::string>& argv) const {
        return outputFilesRun(logs.path(), argv);
    }
    // `argv` as a user runs it: as nobody when the test runs as the
    // superuser, whom no folder refuses (the files' folder is then opened
    // to others); empty when that cannot be done.
    std::vector<std::string> byAUser(std::vector<std::string> argv) const {
        if (::geteuid() == 0) ::chmod(files.path().c_str(), 0755);
        return ZT_Test::asAUser(std::move(argv));
    }
};

// Each program, each pair of an output with an input or another output,
// named alike or otherwise (a link, a hard link, another spelling, a link
// to a name not there yet): one line, exit status 2, and nothing written,
// moved or left beside them.
TEST_F(ToolsOutputFiles, AnOutputThatIsAnInputOrAnotherOutputIsRefused) {
    const fs::path d = files.path();
    const std::string patch = p + "patch.vpt";
    ZT_Test::copyFile(kOutputFilesAcidLine, patch);
    ZT_Test::writeFile(d / "song.mid", "MThd not really");
    const fs::path shot = ZT_Test::sourceDir() / "tests/tools/editorshot/Shot.txt";
    ZT_Test::copyFile(shot, d / "shot.txt");
    fs::create_directories(d / "data/Scripts");
    ZT_Test::copyFile(shot, d / "data/Scripts/Pulsemire.txt");
    ZT_Test::writeFile(d / "Fake.vst3/Contents/x86_64-linux/Fake.so", "not a library");
    ZT_Test::writeFile(d / "Set.vorn-soundset", "not a package either");
    ZT_Test::writeFile(d / "Set/config.json", "{}");
    fs::create_directories(d / "Folder.vorn-soundset");
    ZT_Test::writeFile(d / "Content/Vorn/Tunefiles/Just.tun", "just");
    fs::create_symlink("patch.vpt", d / "link.vpt");
    fs::create_hard_link(patch, d / "hard.vpt");
    fs::create_symlink("new.wav", d / "to-new.wav");
    fs::create_symlink("Content", d / "ContentLink");

    struct Case {
        const char* why;
        std::vector<std::string> argv;
        std::string says;  // a part of the one line
    };
    const Case cases[] = {
        // The three the programs accepted with 0.
        {"export-nks over its preset",
         {ZT_PRESETS_PROGRAM, "export-nks", patch, patch},
         "the NKS file '" + patch + "' is the same file as the preset '" + patch +
             "', which it would replace"},
        {"a render over its patch",
         {ZT_RENDER_PROGRAM, "--patch", patch, "--seconds", "0.1", "-o", patch},
         "-o '" + patch + "' is the same file as --patch '" + patch + "'"},
        {"the WAV file and the state one file",
         {ZT_RENDER_PROGRAM, "--seconds", "0.1", "-o", p + "w.wav", "--save-state", p + "w.wav"},
         "-o '" + p + "w.wav' and --save-state '" + p + "w.wav' are the same file"},
        // The other pairs of the render.
        {"the state over the patch",
         {ZT_RENDER_PROGRAM, "--patch", patch, "--seconds", "0.1", "--save-state", patch, "-o",
          p + "x.wav"},
         "--save-state '" + patch + "' is the same file as --patch"},
        {"a render over its MIDI file",
         {ZT_RENDER_PROGRAM, "--midi", p + "song.mid", "-o", p + "song.mid"},
         "is the same file as --midi"},
        {"a render over the module's library",
         {ZT_RENDER_PROGRAM, "--vst3", p + "Fake.vst3", "-o",
          p + "Fake.vst3/Contents/x86_64-linux/Fake.so"},
         "is the same file as --vst3 '" + p + "Fake.vst3/Contents/x86_64-linux/Fake.so'"},
        {"through a link", {ZT_RENDER_PROGRAM, "--patch", patch, "-o", p + "link.vpt"}, "--patch"},
        {"through a hard link",
         {ZT_RENDER_PROGRAM, "--patch", patch, "-o", p + "hard.vpt"},
         "--patch"},
        {"one new file, spelt two ways",
         {ZT_RENDER_PROGRAM, "--seconds", "0.1", "-o", p + "Set/../n.wav", "--save-state",
          p + "n.wav"},
         "are the same file"},
        {"a link to a name not there yet and that name",
         {ZT_RENDER_PROGRAM, "--seconds", "0.1", "-o", p + "to-new.wav", "--save-state",
          p + "new.wav"},
         "are the same file"},
        // The editor's picture.
        {"a picture over its patch",
         {ZT_EDITOR_SHOT_PROGRAM, "--patch", patch, "-o", patch},
         "-o '" + patch + "' is the same file as --patch"},
        {"a picture over its script",
         {ZT_EDITOR_SHOT_PROGRAM, "--script", p + "shot.txt", "-o", p + "shot.txt"},
         "-o '" + p + "shot.txt' is the same file as --script"},
        {"a picture over the data folder's main script",
         {ZT_EDITOR_SHOT_PROGRAM, "--data", p + "data", "-o", p + "data/Scripts/Pulsemire.txt"},
         "is the same file as the main GUI script"},
        // The soundset commands.
        {"export-nks through a link",
         {ZT_PRESETS_PROGRAM, "export-nks", patch, p + "link.vpt"},
         "is the same file as the preset"},
        {"a package packed beside itself",
         {ZT_PRESETS_PROGRAM, "pack", "--force", p + "Set.vorn-soundset"},
         "the package '" + p + "Set.vorn-soundset' is the same file as the source"},
        {"two sources into one package",
         {ZT_PRESETS_PROGRAM, "pack", "--force", p + "Set", p + "Set/"},
         "'" + p + "Set' and '" + p + "Set/' would both be packed into '" + p +
             "Set.vorn-soundset'"},
        {"a folder packed into itself",
         {ZT_PRESETS_PROGRAM, "pack", "--force", p + "Folder.vorn-soundset",
          p + "Folder.vorn-soundset"},
         "the package '" + p + "Folder.vorn-soundset' is the same file as the folder"},
        {"a package unpacked into itself",
         {ZT_PRESETS_PROGRAM, "unpack", p + "Set.vorn-soundset", p + "Set.vorn-soundset"},
         "the folder '" + p + "Set.vorn-soundset' is the same file as the package"},
        // The factory content staged onto itself lost its bank and tunings.
        {"the content staged onto itself",
         {ZT_FACTORY_BANK_PROGRAM, "--stage", p + "Content", p + "Content"},
         "the destination '" + p + "Content' is the same file as the content '" + p + "Content'"},
        {"the content staged onto a link to it",
         {ZT_FACTORY_BANK_PROGRAM, "--stage", p + "ContentLink", p + "Content"},
         "is the same file as the content '" + p + "Content'"},
    };
    const std::map<std::string, std::string> before = outputFilesTree(d);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const OutputFilesRun r = run(c.argv);
        EXPECT_EQ(r.status, 2) << r.err;
        const std::string program = fs::path(c.argv[0]).filename().string() + ": ";
        EXPECT_EQ(r.err.rfind(program, 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line:\n" << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(outputFilesChanged(before, outputFilesTree(d)), std::vector<std::string>{})
            << "written, moved or left";
    }
}

// The files a run of a program read, as the kernel saw it: every file
// below `folders` that was read or opened for reading while `run` ran
// (inotify, watching each folder that exists before it starts).
std::vector<fs::path> outputFilesRead(const std::vector<fs::path>& folders,
                                      const std::function<void()>& run) {
    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watcher < 0) return {};
    std::map<int, fs::path> watched;
    for (const fs::path& top : folders) {
        std::vector<fs::path> below{top};
        for (fs::recursive_directory_iterator it(top), end; it != end; ++it)
            if (fs::is_directory(it->symlink_status())) below.push_back(it->path());
        for (const fs::path& folder : below) {
            const int wd = ::inotify_add_watch(watcher, folder.c_str(),
                                               IN_ACCESS | IN_CLOSE_NOWRITE | IN_ONLYDIR);
            if (wd >= 0) watched[wd] = folder;
        }
    }
    run();
    // The program has ended: every event it caused is queued.
    std::set<fs::path> read;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = ::read(watcher, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if ((event->mask & IN_ISDIR) == 0 && event->len > 0 && watched.count(event->wd))
                read.insert(watched[event->wd] / event->name);
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watcher);
    return {read.begin(), read.end()};
}

// A picture over any file the editor reads (its images, fonts and other
// scripts, the preferences menu, the tag set, the preferences, the preset
// database, the presets): refused in one line with exit status 2, the file
// and its folder as they were. The files are those the kernel saw the
// editor read in a run, one of each folder; it compared -o only with
// --patch, --script and the main script, and wrote over the rest.
TEST_F(ToolsOutputFiles, APictureOverAnyFileTheEditorReadsIsRefused) {
    const fs::path share = files.path() / "share";
    ZT_Test::copyTree(ZT_STAGED_SHARE, share);
    const auto shot = [&](const fs::path& output) {
        const fs::path errors = logs.path() / "stderr.txt";
        const ZT_Test::ProgramRun r = ZT_Test::runProgramWithOutput(
            {ZT_EDITOR_SHOT_PROGRAM, "-o", output.string()},
            {"ZT_LOCAL_DOMAIN_ROOT=" + share.string()}, logs.path() / "stdout.txt", 180, &errors);
        return OutputFilesRun{r.status, r.output, r.errors};
    };
    // The first run makes the preferences and the preset database.
    const OutputFilesRun first = shot(files.path() / "first.png");
    ASSERT_EQ(first.status, 0) << first.err;
    OutputFilesRun second;
    const std::vector<fs::path> read =
        outputFilesRead({home.home(), share}, [&] { second = shot(files.path() / "second.png"); });
    ASSERT_EQ(second.status, 0) << second.err;
    // One of each folder read from.
    std::map<fs::path, fs::path> byFolder;
    for (const fs::path& file : read) byFolder.emplace(file.parent_path(), file);
    std::string kinds;
    for (const auto& [folder, file] : byFolder) kinds += file.extension().string() + " ";
    for (const char* kind : {".txt", ".ttf", ".presetsdb", ".vpt"})
        EXPECT_NE(kinds.find(kind), std::string::npos) << "read no " << kind << " file: " << kinds;
    for (const auto& [folder, file] : byFolder) {
        SCOPED_TRACE(file.string());
        const std::string held = ZT_Test::readFile(file);
        const std::vector<std::string> names = ZT_Test::namesIn(folder);
        const OutputFilesRun r = shot(file);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err.rfind("pulsemire-editor-shot: -o '" + file.string() + "' is ", 0), 0u)
            << r.err;
        EXPECT_TRUE(r.err.find("which the editor reads") != std::string::npos ||
                    r.err.find("is the same file as the main GUI script") != std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line:\n" << r.err;
        EXPECT_TRUE(ZT_Test::readFile(file) == held) << "the file was written";
        EXPECT_EQ(ZT_Test::namesIn(folder), names) << "something was left beside it";
    }
    // The picture elsewhere is still a picture.
    EXPECT_EQ(shot(files.path() / "third.png").status, 0);
}

// An output that cannot be written names what refused, in the writer's
// words, with the path once: the folder a link leads into (not the link's
// own folder: "the folder '.' does not exist"), a file in the path (not
// "the folder does not exist"), a read-only file or a folder that may not
// be written into (not "open: Permission denied"), a sticky folder that
// lets only a file's owner replace it (not "you may not change this file"
// of a file anyone may write). The same for each program's output.
TEST_F(ToolsOutputFiles, AnOutputThatCannotBeWrittenNamesTheRealReason) {
    ZT_Test::writeFile(p + "file.txt", "a file");
    fs::create_symlink("missing/out", p + "dangling");
    ZT_Test::writeFile(p + "readonly", "kept");
    ::chmod((p + "readonly").c_str(), 0444);
    ZT_Test::writeFile(p + "Set/config.json", "{}");
    fs::create_symlink("nowhere", p + "gone");
    fs::create_directories(p + "locked");
    ZT_Test::writeFile(p + "sticky/theirs", "theirs");
    fs::create_directories(p + "wav");
    ::chmod((p + "locked").c_str(), 0555);
    ::chmod((p + "sticky").c_str(), 01777);
    ::chmod((p + "sticky/theirs").c_str(), 0666);
    ::chmod((p + "wav").c_str(), 0777);

    // Who runs it: anyone; a user; a user who does not own the file, which
    // only the superuser can set up.
    enum class Who { Anyone, AUser, NotTheOwner };
    struct Output {
        std::string name, reason;
        Who who;
    };
    const Output outputs[] = {
        {"dangling",
         "it leads to '" + p + "missing/out', whose folder '" + p + "missing' does not exist",
         Who::Anyone},
        {"file.txt/out", "'" + p + "file.txt' is a file, not a folder", Who::Anyone},
        {"readonly", "you may not change this file", Who::Anyone},
        {"locked/out", "you may not write into the folder '" + p + "locked'", Who::AUser},
        {"sticky/theirs", "the folder '" + p + "sticky' lets only the file's owner replace it",
         Who::NotTheOwner},
    };
    struct Case {
        std::string why;
        std::vector<std::string> argv;
        std::string line;  // the whole line on standard error, or a part of standard output
        Who who = Who::Anyone;
    };
    std::vector<Case> cases;
    const std::vector<std::string> render = {ZT_RENDER_PROGRAM, "--quiet", "--seconds", "0.1"};
    for (const Output& o : outputs) {
        const std::string out = p + o.name;
        const std::string line = "cannot write '" + out + "': " + o.reason;
        std::vector<std::string> wav = render, state = render;
        wav.insert(wav.end(), {"-o", out});
        state.insert(state.end(), {"--save-state", out, "-o", p + "wav/x.wav"});
        cases.push_back({"-o", wav, "pulsemire-render: " + line, o.who});
        cases.push_back({"--save-state", state, "pulsemire-render: " + line, o.who});
        cases.push_back({"editor-shot",
                         {ZT_EDITOR_SHOT_PROGRAM, "-o", out},
                         "pulsemire-editor-shot: " + line,
                         o.who});
        cases.push_back({"export-nks",
                         {ZT_PRESETS_PROGRAM, "export-nks", kOutputFilesAcidLine, out},
                         "pulsemire-presets: " + line,
                         o.who});
    }
    cases.push_back(
        {"pack into a file's path",
         {ZT_PRESETS_PROGRAM, "pack", "--force", p + "Set", p + "file.txt/Set.vorn-soundset"},
         "pulsemire-presets: '" + p + "file.txt/Set.vorn-soundset': '" + p +
             "file.txt' is a file, not a folder"});
    cases.push_back({"verify of a link to nothing",
                     {ZT_PRESETS_PROGRAM, "verify", p + "gone"},
                     "'" + p + "gone' is a link to 'nowhere', which does not exist.\n"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why + " " + c.line);
        if (c.who == Who::NotTheOwner && ::geteuid() != 0) continue;
        const std::vector<std::string> argv = c.who == Who::Anyone ? c.argv : byAUser(c.argv);
        if (argv.empty()) continue;
        const OutputFilesRun r = run(argv);
        EXPECT_EQ(r.status, 1) << r.err;
        if (c.line.back() == '\n')
            EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
        else
            EXPECT_EQ(r.err, c.line + "\n");
    }
    ::chmod((p + "locked").c_str(), 0755);
    EXPECT_EQ(ZT_Test::readFile(p + "readonly"), "kept");
    EXPECT_EQ(ZT_Test::readFile(p + "sticky/theirs"), "theirs");
    EXPECT_EQ(ZT_Test::namesIn(files.path()),
              (std::vector<std::string>{"Set", "dangling", "file.txt", "gone", "locked", "readonly",
                                        "sticky", "wav"}));
    EXPECT_EQ(ZT_Test::namesIn(p + "locked"), std::vector<std::string>{});
    EXPECT_EQ(ZT_Test::namesIn(p + "sticky"), std::vector<std::string>{"theirs"});
}

// --save-state is opened before the render, as -o is: a state that cannot
// be written costs no hour of rendering and leaves no WAV file (it failed
// only once the whole render was written, 600 s rendered and a 230 MB WAV
// file left).
TEST_F(ToolsOutputFiles, TheStateIsOpenedBeforeTheRender) {
    ZT_Test::writeFile(p + "readonly.vpt", "kept");
    ::chmod((p + "readonly.vpt").c_str(), 0444);
    fs::create_symlink("missing/state.vpt", p + "dangling.vpt");
    fs::create_directories(p + "locked");
    fs::create_directories(p + "wav");
    ::chmod((p + "locked").c_str(), 0555);
    ::chmod((p + "wav").c_str(), 0777);
    struct Row {
        std::string state, reason;
        bool byAUser;  // the superuser writes into any folder
    };
    const Row rows[] = {
        {p + "readonly.vpt", "you may not change this file", false},
        {p + "dangling.vpt",
         "it leads to '" + p + "missing/state.vpt', whose folder '" + p + "missing' does not exist",
         false},
        {p + "locked/state.vpt", "you may not write into the folder '" + p + "locked'", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        std::vector<std::string> argv = {
            ZT_RENDER_PROGRAM, "--demo",  "--seconds", "3600",
            "--save-state",    row.state, "-o",        p + "wav/hour.wav"};
        if (row.byAUser) argv = byAUser(argv);
        if (argv.empty()) continue;
        const auto start = std::chrono::steady_clock::now();
        const OutputFilesRun r = run(argv);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60))
            << "no hour was rendered first";
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err,
                  "pulsemire-render: cannot write '" + row.state + "': " + row.reason + "\n");
        EXPECT_EQ(ZT_Test::namesIn(p + "wav"), std::vector<std::string>{});
    }
    ::chmod((p + "locked").c_str(), 0755);
    EXPECT_EQ(ZT_Test::readFile(p + "readonly.vpt"), "kept");
    EXPECT_EQ(ZT_Test::namesIn(files.path()),
              (std::vector<std::string>{"dangling.vpt", "locked", "readonly.vpt", "wav"}));
    EXPECT_EQ(ZT_Test::namesIn(p + "locked"), std::vector<std::string>{});
}

// Staging the factory content: a destination that is the content, reached
// any way, or that holds it in a folder the stage replaces, is refused
// before anything is removed.
TEST_F(ToolsOutputFiles, TheFactoryContentIsNotStagedOntoItself) {
    namespace bank = Pulsemire::FactoryBank;
    const fs::path content = files.path() / "Content", staged = files.path() / "Staged";
    ZT_Test::writeFile(content / bank::kTunefilesFolder / "Just.tun", "just");
    fs::create_directories(staged / "Vorn");
    fs::create_symlink(content / bank::kTunefilesFolder, staged / bank::kTunefilesFolder);
    fs::create_directories(staged / bank::kFactoryFolder / "Sub");
    EXPECT_NE(bank::stageOverlapProblem(content, content), "");
    EXPECT_NE(bank::stageOverlapProblem(content, content / "."), "");
    EXPECT_NE(bank::stageOverlapProblem(content, staged), "")
        << "its tunings' folder is the content's";
    EXPECT_NE(bank::stageOverlapProblem(staged / bank::kFactoryFolder / "Sub", staged), "")
        << "the content lies in the bank's folder of the destination";
    EXPECT_EQ(bank::stageOverlapProblem(content, files.path() / "Elsewhere"), "");
    EXPECT_EQ(ZT_Test::readFile(content / bank::kTunefilesFolder / "Just.tun"), "just");
}

// File names as the programs show them, on standard error (a failure) and
// on standard output (a report, the file written): a byte that is no part
// of valid UTF-8 (a lone 0x9B, which a terminal that reads 8-bit controls
// takes for CSI, a Latin-1 byte, a lone continuation byte, an overlong
// form, a surrogate) is written out as \xHH, a control character of UTF-8
// (U+0080 to U+009F) as \u00HH; valid UTF-8 text stays as it is. Such
// bytes reached both streams raw.
TEST(ToolsNames, BytesThatAreNoTextAreWrittenOutAndTextStays) {
    struct Name {
        const char* what;
        std::string name;
        std::string shown;  // as the programs show it
        bool plain;         // a result line shows it without quotes
    };
    const Name names[] = {
        {"accented letters",
         "Caf\xc3\xa9 \xc3\x9c"
         "ber.vpt",
         "Caf\xc3\xa9 \xc3\x9c"
         "ber.vpt",
         true},
        {"another script", "\xe9\x9f\xb3\xe8\x89\xb2.vpt", "\xe9\x9f\xb3\xe8\x89\xb2.vpt", true},
        {"four bytes", "Pad \xf0\x9f\x8e\xb9.vpt", "Pad \xf0\x9f\x8e\xb9.vpt", true},
        {"a lone 0x9B",
         "Lead\x9b"
         "31mBass.vpt",
         "Lead\\x9b31mBass.vpt", false},
        {"other C1 bytes",
         "a\x85"
         "b\x90"
         "c\x9f.vpt",
         "a\\x85b\\x90c\\x9f.vpt", false},
        {"U+009B in UTF-8",
         "Lead\xc2\x9b"
         "31m.vpt",
         "Lead\\u009b31m.vpt", false},
        {"U+0080 and U+0085",
         "a\xc2\x80"
         "b\xc2\x85.vpt",
         "a\\u0080b\\u0085.vpt", false},
        {"U+009F", "a\xc2\x9f.vpt", "a\\u009f.vpt", false},
        {"a lone continuation byte",
         "a\x80"
         "b.vpt",
         "a\\x80b.vpt", false},
        {"an overlong slash",
         "a\xc0\xaf"
         "b.vpt",
         "a\\xc0\\xafb.vpt", false},
        {"an overlong NUL", "a\xe0\x80\x80.vpt", "a\\xe0\\x80\\x80.vpt", false},
        {"a surrogate", "a\xed\xa0\x80.vpt", "a\\xed\\xa0\\x80.vpt", false},
        {"a cut sequence", "a\xe2\x82.vpt", "a\\xe2\\x82.vpt", false},
        {"a Latin-1 byte", "Caf\xe9.vpt", "Caf\\xe9.vpt", false},
        {"beyond U+10FFFF", "a\xf4\x90\x80\x80.vpt", "a\\xf4\\x90\\x80\\x80.vpt", false},
        {"0xFF", "a\xff.vpt", "a\\xff.vpt", false},
    };
    ZT_Test::ScopedHome home;
    ZT_Test::TempDir logs;
    ZT_Test::TempDir files;
    const std::string dir = files.path().string() + "/";
    for (const Name& n : names) {
        SCOPED_TRACE(n.what);
        const std::string path = dir + n.name;
        const std::string quoted = "'" + dir + n.shown + "'";
        const std::string result = n.plain ? dir + n.shown : quoted;
        const struct {
            std::vector<std::string> argv;
            std::string err, out;  // what each stream holds (a part of it)
        } runs[] = {
            {{ZT_RENDER_PROGRAM, "--patch", path, "-o", dir + "x.wav"},
             quoted + ": no such patch file",
             ""},
            {{ZT_EDITOR_SHOT_PROGRAM, "--script", path, "-o", dir + "x.png"},
             quoted + ": no such GUI script",
             ""},
            {{ZT_PRESETS_PROGRAM, "export-nks", path, dir + "x.nksf"},
             quoted + ": no such preset",
             ""},
            // The report's path is a result; its problem names the path
            // between the report's own quotes.
            {{ZT_PRESETS_PROGRAM, "verify", path},
             "",
             "verify for path " + result + " reported 1 problem(s):\n\n'" + dir + n.shown +
                 "' does not exist.\n"},
            // The file a program wrote.
            {{ZT_RENDER_PROGRAM, "--quiet", "--seconds", "0.05", "-o", path + ".wav"},
             "",
             (n.plain ? dir + n.shown + ".wav" : "'" + dir + n.shown + ".wav'") + ": 0.050 s"},
        };
        for (const auto& run : runs) {
            SCOPED_TRACE(fs::path(run.argv[0]).filename().string() + " " + run.argv[1]);
            const OutputFilesRun r = outputFilesRun(logs.path(), run.argv);
            EXPECT_NE(r.err.find(run.err), std::string::npos) << r.err;
            EXPECT_NE(r.out.find(run.out), std::string::npos) << r.out;
            EXPECT_EQ(namesTerminalProblem(r.err), "") << r.err;
            EXPECT_EQ(namesTerminalProblem(r.out), "") << r.out;
        }
        boost::system::error_code ec;
        fs::remove(path + ".wav", ec);
    }
}
