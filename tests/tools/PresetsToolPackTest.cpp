// pulsemire-presets pack: a folder that passes its verify becomes a package
// beside it (or under a name given) that unzip accepts, and its path is
// printed; a folder that fails its verify is refused unless --force; a
// source that cannot be packed, or whose package exists, exits with 1 and a
// line naming it, and an existing package is kept; what a package leaves
// out (links, FIFOs) is named on standard error.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <boost/filesystem.hpp>
#include <string>
#include <vector>

#include "tests/ZT_Files/SoundsetFixture.h"
#include "tests/support/TestSupport.h"

namespace fs = boost::filesystem;

namespace {

ZT_Test::ProgramRun runPresetsToolPack(const ZT_Test::ScopedHome& home,
                                       std::vector<std::string> args) {
    args.insert(args.begin(), {ZT_PRESETS_PROGRAM, "pack"});
    return ZT_Test::runProgramWithOutput(args, {}, home.home() / "pack-output.txt", 60);
}

// A configuration that passes the verify: the product's own names.
std::string packToolConfig(const std::string& title) {
    return R"({"type": "vorn-soundset", "manufacturer": "Vorn", "main_product": "Pulsemire",
  "sub_product": "Pulsemire", "min_product_version": "1.0", "title": ")" +
           title + R"(", "revision": 1})";
}

}  // namespace

TEST(SoundsetJobsPackTool, PacksVerifiedSourcesBesideThemselvesOrSaysWhyNot) {
    ZT_REQUIRE_PROGRAM("unzip");
    ZT_Test::ScopedHome home;
    const fs::path good = home.home() / "Good";
    ZT_Test::writeSoundsetFolder(good, {{"config.json", packToolConfig("Good")},
                                        {"Tunefiles/Just.tun", "just"},
                                        {".DS_Store", "junk"}});
    const fs::path package = home.home() / "Good.vorn-soundset";
    ZT_Test::ProgramRun run = runPresetsToolPack(home, {good.string()});
    ASSERT_EQ(run.status, 0) << run.output;
    // The package's final path, not the work folder's.
    EXPECT_EQ(run.output, package.string() + "\n");
    std::string output;
    EXPECT_EQ(
        ZT_Test::runCapturing({ZT_Test::findProgram("unzip"), "-t", package.string()}, output), 0)
        << output;
    const std::string packed = ZT_Test::readFile(package);

    // A folder without "config.json" fails its verify: refused, with its
    // problems and the layout a soundset needs, unless --force.
    const fs::path pads = home.home() / "Pads";
    ZT_Test::writeFile(pads / "Presets/S/Warm.vpt", "warm");
    run = runPresetsToolPack(home, {pads.string()});
    EXPECT_EQ(run.status, 1) << run.output;
    for (const char* says :
         {": not packed, it fails its verify", "config: file 'config.json' not found",
          "Presets/Pulsemire/<folder>/<name>.vpt"})
        EXPECT_NE(run.output.find(says), std::string::npos) << says << "\n" << run.output;
    EXPECT_FALSE(fs::exists(home.home() / "Pads.vorn-soundset"));
    run = runPresetsToolPack(home, {"--force", pads.string()});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::exists(home.home() / "Pads.vorn-soundset"));

    // An existing package is kept; a source that is not there, or is no
    // folder or package, fails in one line that says so, with --force too,
    // which could not help it (and is not offered).
    const std::string missing = (home.home() / "missing").string();
    const std::string notes = ZT_Test::writeFile(home.home() / "notes.txt", "x").string();
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "--force" : "without --force");
        std::vector<std::string> args = {good.string(), missing, notes};
        if (force) args.insert(args.begin(), "--force");
        run = runPresetsToolPack(home, args);
        EXPECT_EQ(run.status, 1) << run.output;
        for (const std::string& says :
             {"pulsemire-presets: '" + good.string() + "': '" + package.string() +
                  "' exists already\n",
              "pulsemire-presets: '" + missing + "': not packed, it does not exist\n",
              "pulsemire-presets: '" + notes +
                  "': not packed, it is neither a folder nor a package (.vorn-soundset, "
                  ".vorn-locale or .zip)\n"})
            EXPECT_NE(run.output.find(says), std::string::npos) << says << "\n" << run.output;
        EXPECT_EQ(run.output.find("--force"), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(home.home() / "missing.vorn-soundset"));
        EXPECT_FALSE(fs::exists(home.home() / "notes.vorn-soundset"));
    }
    EXPECT_EQ(ZT_Test::readFile(package), packed);
}

TEST(SoundsetJobsPackTool, PacksAFolderIntoANamedPackageAndKeepsAnExistingOne) {
    ZT_REQUIRE_PROGRAM("unzip");
    ZT_Test::ScopedHome home;
    const fs::path pads = home.home() / "Pads";
    ZT_Test::writeFile(pads / "Presets/S/Warm.vpt", "warm");
    const fs::path named = home.home() / "out.vorn-soundset";

    ZT_Test::ProgramRun run =
        runPresetsToolPack(home, {"--force", pads.string() + "/", named.string()});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, named.string() + "\n");
    std::string output;
    EXPECT_EQ(ZT_Test::runCapturing({ZT_Test::findProgram("unzip"), "-t", named.string()}, output),
              0)
        << output;
    EXPECT_FALSE(fs::exists(home.home() / "Pads.vorn-soundset"));
    // Nothing is left beside it: the work folder is gone.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(home.home()))
        entries += e.path().filename().string().starts_with(".pulsemire-pack") ? 1 : 0;
    EXPECT_EQ(entries, 0);

    const std::string packed = ZT_Test::readFile(named);
    ZT_Test::writeFile(pads / "Presets/S/Cold.vpt", "cold");
    run = runPresetsToolPack(home, {"--force", pads.string(), named.string()});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("'" + named.string() + "': exists already"), std::string::npos)
        << run.output;
    EXPECT_EQ(ZT_Test::readFile(named), packed);
}

// A link (which could name any file of the system) and a FIFO are not
// packed: the package is made without them, and standard error names each,
// whichever form of the command packs it.
TEST(SoundsetJobsPackTool, NamesWhatThePackageLeavesOutOnStandardError) {
    ZT_REQUIRE_PROGRAM("unzip");
    ZT_Test::ScopedHome home;
    const fs::path set = home.home() / "Linked";
    ZT_Test::writeSoundsetFolder(
        set, {{"config.json", packToolConfig("Linked")}, {"Tunefiles/Just.tun", "just"}});
    fs::create_symlink("/etc/hostname", set / "Tunefiles/Host.tun");
    ASSERT_EQ(::mkfifo((set / "Tunefiles/Pipe.tun").c_str(), 0644), 0);
    const fs::path errors = home.home() / "pack-errors.txt";
    const struct {
        std::vector<std::string> args;
        fs::path package;
    } forms[] = {
        {{ZT_PRESETS_PROGRAM, "pack", set.string()}, home.home() / "Linked.vorn-soundset"},
        {{ZT_PRESETS_PROGRAM, "pack", set.string(), (home.home() / "Named.vorn-soundset").string()},
         home.home() / "Named.vorn-soundset"},
    };
    for (const auto& form : forms) {
        const ZT_Test::ProgramRun run = ZT_Test::runProgramWithOutput(
            form.args, {}, home.home() / "pack-output.txt", 60, &errors);
        ASSERT_EQ(run.status, 0) << run.output << run.errors;
        EXPECT_EQ(run.output, form.package.string() + "\n");
        EXPECT_EQ(run.errors.rfind("pulsemire-presets: '" + set.string() + "': left out ", 0), 0u)
            << run.errors;
        EXPECT_NE(run.errors.find("'Tunefiles/Host.tun' (a link)"), std::string::npos)
            << run.errors;
        EXPECT_NE(run.errors.find("'Tunefiles/Pipe.tun' (not a regular file)"), std::string::npos)
            << run.errors;
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
        std::string listing;
        ASSERT_EQ(ZT_Test::runCapturing(
                      {ZT_Test::findProgram("unzip"), "-l", form.package.string()}, listing),
                  0);
        EXPECT_NE(listing.find("Tunefiles/Just.tun"), std::string::npos) << listing;
        EXPECT_EQ(listing.find("Host.tun"), std::string::npos) << listing;
        EXPECT_EQ(listing.find("Pipe.tun"), std::string::npos) << listing;
    }
}

// A member whose name holds a backslash passed verify and pack, and came
// back from the package as another name: "Pads/Glass\Pad.vpt" unpacked as
// the folder Glass holding Pad.vpt (a ZIP reader takes a backslash for a
// Windows packer's separator). Verify names each such file or folder once,
// and pack refuses the source, --force or not, in either form; no package
// is made.
TEST(SoundsetJobsPackTool, ANameWithABackslashIsRefusedByVerifyAndPack) {
    ZT_Test::ScopedHome home;
    const fs::path set = home.home() / "Glass";
    const std::string preset = ZT_Test::readFile(
        std::string(ZT_STAGED_SHARE) + "/Audio/Presets/Vorn/Pulsemire/Factory/Bass/Acid Line.vpt");
    ZT_Test::writeSoundsetFolder(set, {{"config.json", packToolConfig("Glass")},
                                       {"Presets/Pulsemire/Pads/Glass\\Pad.vpt", preset},
                                       {"Presets/Pulsemire/Glass\\Bank/Warm.vpt", preset}});
    const std::string says =
        " has a backslash in its name, which a package gives back as a "
        "folder separator";
    ZT_Test::ProgramRun run = ZT_Test::runProgramWithOutput(
        {ZT_PRESETS_PROGRAM, "verify", set.string()}, {}, home.home() / "verify-output.txt", 60);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("reported 2 problem(s):\n\n"), std::string::npos) << run.output;
    for (const char* member :
         {"Presets/Pulsemire/Pads/Glass\\Pad.vpt", "Presets/Pulsemire/Glass\\Bank"})
        EXPECT_NE(run.output.find("'" + std::string(member) + "'" + says + ".\n"),
                  std::string::npos)
            << member << "\n"
            << run.output;

    run = runPresetsToolPack(home, {set.string()});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(": not packed, it fails its verify (2 problems"), std::string::npos)
        << run.output;
    const fs::path named = home.home() / "Named.vorn-soundset";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--force", set.string()},
          std::vector<std::string>{"--force", set.string(), named.string()}}) {
        SCOPED_TRACE(args.back());
        run = runPresetsToolPack(home, args);
        EXPECT_EQ(run.status, 1) << run.output;
        // The progress names the package being made.
        const std::string package = args.size() == 3 ? "Named" : "Glass";
        EXPECT_EQ(run.output.rfind("pulsemire-presets: '" + set.string() + "': packing '" +
                                       package + "' failed: 'Presets/Pulsemire/",
                                   0),
                  0u)
            << run.output;
        EXPECT_NE(run.output.find(says), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
    }
    EXPECT_FALSE(fs::exists(home.home() / "Glass.vorn-soundset"));
    EXPECT_FALSE(fs::exists(named));
}
