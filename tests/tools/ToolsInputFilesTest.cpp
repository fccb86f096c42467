// Every file a program is told to read, given as it should not be: a
// folder, a name that does not exist, random bytes, an empty file; and as
// it should be. Each wrong one is refused in one line that says which
// (a folder is called a folder), with exit status 1, and nothing is
// written; the right one works.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <boost/filesystem.hpp>
#include <random>
#include <string>
#include <vector>

#include "tests/support/MidiFileBytes.h"
#include "tests/support/TestSupport.h"

namespace fs = boost::filesystem;

namespace {

// Random bytes, the same in every run.
std::string inputFilesRandomBytes(size_t n) {
    std::mt19937 random(77);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = char(random() & 0xFF);
    return bytes;
}

struct InputFilesRun {
    int status;
    std::string err;
};

InputFilesRun inputFilesRun(const fs::path& dir, const std::vector<std::string>& argv) {
    const fs::path errors = dir / "stderr.txt";
    const ZT_Test::ProgramRun r = ZT_Test::runProgramWithOutput(
        argv, {std::string("ZT_LOCAL_DOMAIN_ROOT=") + ZT_STAGED_SHARE}, dir / "stdout.txt", 180,
        &errors);
    return {r.status, r.errors};
}

}  // namespace

TEST(ToolsInputFiles, EachFileArgumentRefusesWhatIsNoSuchFile) {
    ZT_Test::ScopedHome home;
    ZT_Test::TempDir dir;
    const fs::path out = dir.path() / "out";
    const std::string share = ZT_STAGED_SHARE;
    const std::string acidLine = share + "/Audio/Presets/Vorn/Pulsemire/Factory/Bass/Acid Line.vpt";
    const std::string midi =
        ZT_Test::writeFile(
            dir.path() / "one.mid",
            ZT_Test::midiText(ZT_Test::midiFile(
                0, 480,
                {ZT_Test::MidiTrack().at(0, {0x90, 60, 100}).at(480, {0x80, 60, 0}).end()})))
            .string();
    const std::string script = (ZT_Test::sourceDir() / "tests/tools/editorshot/Shot.txt").string();

    struct Row {
        const char* program;
        std::vector<std::string> args;  // "FILE" stands for the file
        const char* what;               // the noun the refusal uses
        const char* randomSays;         // a part of the refusal of random bytes
        const char* emptySays;          // ... and of an empty file
        std::string valid;              // a right file, or empty: not run here
        std::string output;             // what a run writes
    };
    const Row rows[] = {
        {ZT_RENDER_PROGRAM,
         {"--patch", "FILE", "--seconds", "0.1", "-o", out.string() + ".wav"},
         "patch file",
         "is not a patch text",
         "is empty",
         acidLine,
         out.string() + ".wav"},
        {ZT_RENDER_PROGRAM,
         {"--midi", "FILE", "--seconds", "0.1", "-o", out.string() + ".wav"},
         "MIDI file",
         "not a standard MIDI file",
         "not a standard MIDI file",
         midi,
         out.string() + ".wav"},
        {ZT_EDITOR_SHOT_PROGRAM,
         {"--script", "FILE", "-o", out.string() + ".png"},
         "GUI script",
         "is no GUI script",
         "is no GUI script",
         script,
         out.string() + ".png"},
        {ZT_EDITOR_SHOT_PROGRAM,
         {"--patch", "FILE", "-o", out.string() + ".png"},
         "patch file",
         "is not a patch text",
         "is empty",
         "",
         out.string() + ".png"},
        {ZT_PRESETS_PROGRAM,
         {"export-nks", "FILE", out.string() + ".nksf"},
         "preset",
         "is not a Pulsemire preset",
         "is not a Pulsemire preset",
         acidLine,
         out.string() + ".nksf"},
        {ZT_PRESETS_PROGRAM,
         {"unpack", "FILE", out.string()},
         "package",
         "the package could not be read",
         "the package could not be read",
         "",
         out.string()},
    };
    for (const Row& row : rows) {
        const std::string program = fs::path(row.program).filename().string();
        // Each kind of wrong file, named as a package would be, so that
        // only its content decides.
        const fs::path folder = dir.path() / "a-folder.vorn-soundset";
        fs::create_directories(folder);
        const struct {
            const char* kind;
            std::string path;
            std::string says;
        } wrong[] = {
            {"folder", folder.string(), "'" + folder.string() + "' is a folder, not a " + row.what},
            {"missing", (dir.path() / "missing.vorn-soundset").string(),
             "'" + (dir.path() / "missing.vorn-soundset").string() + "': no such " + row.what},
            {"random bytes",
             ZT_Test::writeFile(dir.path() / "random.vorn-soundset", inputFilesRandomBytes(1 << 20))
                 .string(),
             row.randomSays},
            {"empty", ZT_Test::writeFile(dir.path() / "empty.vorn-soundset", "").string(),
             row.emptySays},
        };
        for (const auto& w : wrong) {
            std::vector<std::string> argv{row.program};
            for (const std::string& a : row.args) argv.push_back(a == "FILE" ? w.path : a);
            const InputFilesRun r = inputFilesRun(dir.path(), argv);
            const std::string what = program + " " + row.args.front() + " (" + w.kind + ")";
            EXPECT_EQ(r.status, 1) << what << "\n" << r.err;
            EXPECT_EQ(r.err.rfind(program + ": ", 0), 0u) << what << "\n" << r.err;
            EXPECT_NE(r.err.find(w.says), std::string::npos) << what << "\n" << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << what << "\n" << r.err;
            EXPECT_FALSE(fs::exists(row.output)) << what;
        }
        if (row.valid.empty()) continue;
        std::vector<std::string> argv{row.program};
        for (const std::string& a : row.args) argv.push_back(a == "FILE" ? row.valid : a);
        const InputFilesRun r = inputFilesRun(dir.path(), argv);
        EXPECT_EQ(r.status, 0) << program << " " << row.args.front() << "\n" << r.err;
        EXPECT_TRUE(fs::exists(row.output)) << program << " " << row.args.front();
        fs::remove_all(row.output);
    }
}

// A file to read that cannot be reached is named with the real reason, in
// the words the writers use: a link that leads nowhere, or into a folder
// that does not exist, was "no such patch file"; a folder that may not be
// looked into and a file that may not be read were both "cannot read
// '<path>': Permission denied". Run as a user (nobody, when the test runs
// as the superuser, whom nothing refuses).
TEST(ToolsInputFiles, AFileThatCannotBeReadNamesTheRealReason) {
    ZT_Test::ScopedHome home;
    ZT_Test::TempDir logs;
    ZT_Test::TempDir files;
    const std::string d = files.path().string();
    fs::create_symlink("nowhere.vpt", files.path() / "dangling.vpt");
    fs::create_symlink("missing/x.vpt", files.path() / "astray.vpt");
    const fs::path closed = ZT_Test::writeFile(files.path() / "closed/x.vpt", "#ZT=Pulsemire\n");
    const fs::path secret = ZT_Test::writeFile(files.path() / "secret.vpt", "#ZT=Pulsemire\n");
    fs::create_directories(files.path() / "wav");
    ::chmod(files.path().c_str(), 0755);
    ::chmod((files.path() / "wav").c_str(), 0777);
    ::chmod(secret.c_str(), 0);
    ::chmod(closed.parent_path().c_str(), 0);
    const struct {
        std::string patch, says;
    } rows[] = {
        {d + "/dangling.vpt", "cannot read '" + d + "/dangling.vpt': it leads to '" + d +
                                  "/nowhere.vpt', which does not exist"},
        {d + "/astray.vpt", "cannot read '" + d + "/astray.vpt': it leads to '" + d +
                                "/missing/x.vpt', whose folder '" + d + "/missing' does not exist"},
        {closed.string(), "cannot read '" + closed.string() +
                              "': you may not look into the folder '" + d + "/closed'"},
        {secret.string(), "cannot read '" + secret.string() + "': you may not read this file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.patch);
        const std::vector<std::string> argv = ZT_Test::asAUser(
            {ZT_RENDER_PROGRAM, "--patch", row.patch, "--seconds", "0.1", "-o", d + "/wav/x.wav"});
        if (argv.empty()) GTEST_SKIP() << "setpriv (util-linux) is not installed";
        const InputFilesRun r = inputFilesRun(logs.path(), argv);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err, "pulsemire-render: " + row.says + "\n");
    }
    ::chmod(closed.parent_path().c_str(), 0755);
    EXPECT_EQ(ZT_Test::namesIn(files.path() / "wav"), std::vector<std::string>{});
}
