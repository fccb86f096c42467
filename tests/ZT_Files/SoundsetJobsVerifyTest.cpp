// The verify job: a table of small soundsets, each written as a ZIP file by
// python3's zipfile (entries in the order listed, so a report is the same on
// every file system), whose reports equal the golden texts in
// tests/ZT_Files/golden/verify/ (ZT_UPDATE_GOLDENS=1 rewrites them); the
// version texts of "config.json"; the pairing of one product group; and
// what only a folder source does (an empty read of a missing "config.json",
// ".DS_Store" left out).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>
#include <nlohmann/json.hpp>

#include "ZT_Files/Archive/ZT_SoundsetJobs.h"
#include "ZT_Files/Archive/ZT_VerifyArchive.h"
#include "tests/ZT_Files/SoundsetFixture.h"
#include "tests/ZT_Files/VerifyReportText.h"
#include "tests/support/TestSupport.h"

using namespace ZT_FileArchive;
namespace fs = boost::filesystem;

namespace {

using Members = std::vector<ZT_Test::SoundsetMember>;

struct VerifyJobOutcome {
    bool passed = false;
    std::shared_ptr<VerifyThreadContext> context;
    std::shared_ptr<SharedProgress> progress;
};

// Runs the job on a thread of its own, as the receiver does (the job names
// its thread).
VerifyJobOutcome verifyJobRun(const std::vector<fs::path>& paths,
                              std::map<std::string, std::string> shortNames = {}) {
    VerifyJobOutcome out;
    out.context = std::make_shared<VerifyThreadContext>();
    out.context->makerName = "Vorn";
    out.context->productName = "Pulsemire";
    out.context->alternativeName = "Pulsemire";
    out.context->isSynth = true;
    out.context->moduleShortNames = std::move(shortNames);
    out.progress = std::make_shared<SharedProgress>();
    std::thread job([&] { out.passed = verifyArchive(paths, 1, out.progress, out.context); });
    job.join();
    return out;
}

std::string verifyPatch(const std::string& product, const std::string& module,
                        const std::string& author, const std::string& bank) {
    std::string meta = "/*@Meta\n";
    if (!author.empty()) meta += "Author:\n'" + author + "'\n";
    if (!bank.empty()) meta += "Bank:\n'" + bank + "'\n";
    return meta + "*/\n#ZT=" + product + "\n#cm=" + module + "\nCcOp=100\n";
}

std::string verifyPreset(const std::string& author = "A. Uthor", const std::string& bank = "Deep") {
    return verifyPatch("Pulsemire", "main", author, bank);
}

// NKS files carry their patch text plainly inside; the type scan reads the
// header keys from the bytes.
std::string verifyNks(const std::string& product = "Pulsemire") {
    return "RIFF\x10\0\0\0NIKSNISI" + verifyPatch(product, "main", "A. Uthor", "Deep");
}

nlohmann::json verifyConfig() {
    return {{"type", "vorn-soundset"},        {"manufacturer", "Vorn"},
            {"main_product", "Pulsemire"},    {"sub_product", "Pulsemire"},
            {"min_product_version", "1.2.3"}, {"title", "Deep Set"},
            {"author", "A. Uthor"},           {"revision", 3}};
}

Members verifyMembers(const std::string& config, Members content) {
    content.insert(content.begin(), {"config.json", config});
    return content;
}

// Presets with their NKS presets and previews, documentation, a tuning, a
// wavetable and a module preset, all where they belong.
Members verifyCleanContent() {
    return {
        {"Presets/Pulsemire/Bass/Deep.vpt", verifyPreset()},
        {"Presets/Pulsemire/Pads/Warm.vpt", verifyPreset("B. Author", "Pads")},
        {"Presets/Pulsemire/Empty", "", true},
        {"NKS Presets/Pulsemire/Bass/Deep.nksf", verifyNks()},
        {"NKS Presets/Pulsemire/Pads/Warm.nksf", verifyNks()},
        {"NKS Previews/Pulsemire/Bass/Deep.nksf.ogg", "OggS"},
        {"NKS Previews/Pulsemire/Pads/Warm.nksf.ogg", "OggS"},
        {"Modules/LFO/Slow.vpt", verifyPatch("Pulsemire", "LFO", "", "")},
        {"Documentation/Manual.pdf", "%PDF"},
        {"Documentation/Read Me.txt", "read me"},
        {"Tunefiles/Just.tun", "just"},
        {"Wavetables/Deep Set/Saw.wav", "RIFF"},
    };
}

struct VerifyCase {
    const char* name;  // the golden's and the package's name
    Members members;
    bool passes;
};

std::vector<VerifyCase> verifyCases() {
    const std::string clean = verifyConfig().dump();
    nlohmann::json missing = verifyConfig();
    missing.erase("title");
    missing.erase("main_product");
    missing["manufacturer"] = 7;
    missing["revision"] = 5.0;
    missing["sub_product"] = {"Pulsemire"};
    missing["description"] = "Dark basses";
    nlohmann::json version = verifyConfig();
    version["min_product_version"] = "1.2.3.4";
    return {
        {"clean", verifyMembers(clean, verifyCleanContent()), true},
        // Nothing of the file is read; the entries are still walked and,
        // without sub-products, no product folder is supported.
        {"broken-config",
         verifyMembers(
             R"({"type": "vorn-soundset", "sub_product": )",
             {{"Presets/Pulsemire/Bass/Deep.vpt", verifyPreset()}, {"Tunefiles/Just.tun", "just"}}),
         false},
        // No title: the wavetables' folder is named after the package file.
        {"missing-key",
         verifyMembers(missing.dump(), {{"Presets/Pulsemire/Bass/Deep.vpt", verifyPreset()},
                                        {"Wavetables/Deep Set/Saw.wav", "RIFF"},
                                        {"Wavetables/missing-key.vorn-soundset/Saw.vrm", "vrm"}}),
         false},
        {"layout",
         verifyMembers(clean, {{".DS_Store", "junk"},
                               {"Samples/Kick.wav", "RIFF"},
                               {"Tunefiles/readme.md", "md"},
                               {"Documentation/Manual.doc", "doc"},
                               {"Wavetables/Saw.wav", "RIFF"},
                               {"Wavetables/Other/Saw.wav", "RIFF"},
                               {"Wavetables/Deep Set/Saw.mp3", "mp3"},
                               {"Presets/Deep.vpt", verifyPreset()},
                               {"Presets/Pulsemire/Deep.vpt", verifyPreset()},
                               {"Presets/Other/Bass/Deep.vpt", verifyPreset()},
                               {"Presets/Pulsemire/Bass/notes.txt", "notes"},
                               {"NKS Presets/Pulsemire/Bass/Deep.nksfx", verifyNks()},
                               {"NKS Presets/Pulsemire/Bass/Deep.txt", "text"},
                               {"NKS Previews/Pulsemire/Bass/Deep.wav", "RIFF"},
                               {"NKS Previews/Pulsemire/Bass/Deep.ogg", "OggS"},
                               {"NKS Previews/Other/Bass/Deep.nksf.ogg", "OggS"}}),
         false},
        {"product-module-mismatch",
         verifyMembers(clean,
                       {{"Presets/Pulsemire/Bass/Alien.vpt",
                         verifyPatch("Otherproduct", "main", "A. Uthor", "Deep")},
                        {"Presets/Pulsemire/Bass/Wobble.vpt",
                         verifyPatch("Pulsemire", "LFO", "A. Uthor", "Deep")},
                        {"Modules/LFO/Env.vpt", verifyPatch("Pulsemire", "Env", "", "")},
                        {"Modules/Chorus/Wide.vpt", verifyPatch("Pulsemire", "Chorus", "", "")},
                        {"NKS Presets/Pulsemire/Bass/Alien.nksf", verifyNks("Otherproduct")}}),
         false},
        // Also: one name in two banks, and two names that are one after
        // their last two extensions are taken off.
        {"preset-meta",
         verifyMembers(clean,
                       {{"Presets/Pulsemire/Bass/Nameless.vpt", verifyPreset("", "Deep")},
                        {"Presets/Pulsemire/Bass/Bankless.vpt", verifyPreset("A. Uthor", "")},
                        {"Presets/Pulsemire/Bass/Lead.vpt", verifyPreset()},
                        {"Presets/Pulsemire/Keys/Lead.vpt", verifyPreset()},
                        {"Presets/Pulsemire/Bass/Lead 1.5.vpt", verifyPreset()},
                        {"Presets/Pulsemire/Keys/Lead 1.7.vpt", verifyPreset()}}),
         false},
        {"nks-pairing",
         verifyMembers(clean, {{"Presets/Pulsemire/Bass/Foo.vpt", verifyPreset()},
                               {"NKS Presets/Pulsemire/Bass/Foo.nksf", verifyNks()},
                               {"Presets/Pulsemire/Pads/Warm.vpt", verifyPreset()},
                               {"NKS Presets/Pulsemire/Keys/Lone.nksf", verifyNks()},
                               {"NKS Previews/Pulsemire/Keys/Lone.nksf.ogg", "OggS"},
                               {"NKS Previews/Pulsemire/Leads/Orphan.nksf.ogg", "OggS"}}),
         false},
        {"nks-previews-without-nks-presets",
         verifyMembers(clean, {{"Presets/Pulsemire/Bass/Foo.vpt", verifyPreset()},
                               {"NKS Previews/Pulsemire/Bass/Foo.nksf.ogg", "OggS"}}),
         false},
        // A version the install could not test is a problem, not a pass.
        {"version-of-four-parts", verifyMembers(version.dump(), verifyCleanContent()), false},
    };
}

}  // namespace

TEST(SoundsetJobsVerify, ReportsOfTheFixtureTableEqualTheirGoldens) {
    ZT_REQUIRE_PROGRAM("python3");
    ZT_Test::TempDir dir;
    for (const VerifyCase& c : verifyCases()) {
        SCOPED_TRACE(c.name);
        const fs::path package = dir.path() / (std::string(c.name) + ".vorn-soundset");
        ASSERT_TRUE(ZT_Test::makeZip(package, ZT_Test::zipSpec(c.members)));
        const VerifyJobOutcome run = verifyJobRun({package}, {{"LFO", "LFO"}});
        EXPECT_EQ(run.passed, c.passes);
        ASSERT_EQ(run.context->records.size(), 1u);
        EXPECT_EQ(run.context->state(), ThreadContext::Finished);
        EXPECT_TRUE(run.progress->isFinished());
        EXPECT_EQ(run.progress->getProgress(), 100.0f);
        // The report names the package by its full path, which differs per run.
        std::string report = ZT_Test::verifyReportText(run.context->records[0]);
        for (size_t at; (at = report.find(package.string())) != std::string::npos;)
            report.replace(at, package.string().size(), package.filename().string());
        EXPECT_TRUE(ZT_Test::matchesGolden(std::string("ZT_Files/golden/verify/") + c.name + ".txt",
                                           report))
            << report;
    }
}

// Several paths: one record each, in order, and one failing path fails the
// job without stopping the others. No path at all passes.
TEST(SoundsetJobsVerify, EveryPathGetsItsRecordAndNoPathPasses) {
    ZT_Test::TempDir dir;
    ZT_Test::writeSoundsetFolder(
        dir.path() / "Good",
        verifyMembers(verifyConfig().dump(), {{"Tunefiles/Just.tun", "just"}}));
    const fs::path missing = dir.path() / "Gone";
    const fs::path text = dir.path() / "notes.txt";
    ZT_Test::writeSoundsetFolder(dir.path(), {{"notes.txt", "x"}});
    const VerifyJobOutcome run = verifyJobRun({dir.path() / "Good", missing, text});
    EXPECT_FALSE(run.passed);
    ASSERT_EQ(run.context->records.size(), 3u);
    EXPECT_TRUE(run.context->records[0].problems.empty());
    EXPECT_EQ(run.context->records[1].problems,
              std::vector<std::string>{"'" + missing.string() + "' does not exist."});
    EXPECT_EQ(run.context->records[2].problems,
              std::vector<std::string>{"'" + text.string() +
                                       "' is neither a folder nor a package (.vorn-soundset, "
                                       ".vorn-locale or .zip)."});
    EXPECT_EQ(run.progress->getTotal(), 3);
    EXPECT_EQ(run.progress->getCurrent(), 3);

    const VerifyJobOutcome none = verifyJobRun({});
    EXPECT_TRUE(none.passed);
    EXPECT_TRUE(none.context->records.empty());
    EXPECT_EQ(none.progress->getTotal(), 0);
    EXPECT_EQ(none.context->state(), ThreadContext::Finished);

    // A verify that a pack follows leaves the finishing to the pack.
    auto context = std::make_shared<VerifyThreadContext>();
    context->standalone = 0;
    auto progress = std::make_shared<SharedProgress>();
    std::thread job([&] { verifyArchive({dir.path() / "Good"}, 1, progress, context); });
    job.join();
    EXPECT_EQ(context->state(), ThreadContext::Running);
    EXPECT_FALSE(progress->isFinished());
}

// A folder source: a missing "config.json" is missing, as in a package
// (the folder reader's zero bytes once made it "found" and then
// "malformed"); an empty one is there and malformed; ".DS_Store" is left
// out, and a path ending in '/' is verified like the folder itself.
TEST(SoundsetJobsVerify, FolderSourcesTellAMissingConfigFromAMalformedOneAndSkipDSStore) {
    ZT_Test::TempDir dir;
    ZT_Test::writeSoundsetFolder(dir.path() / "Set",
                                 {{".DS_Store", "junk"}, {"Tunefiles/Just.tun", "just"}});
    const VerifyJobOutcome run = verifyJobRun({dir.path() / "Set/"});
    ASSERT_EQ(run.context->records.size(), 1u);
    const VerifyRecord& record = run.context->records[0];
    EXPECT_EQ(record.problems, (std::vector<std::string>{"config: file 'config.json' not found",
                                                         "soundset has no key 'sub_product'."}));
    EXPECT_EQ(record.manifest, (std::vector<std::string>{"tunefile: 'Tunefiles/Just.tun'"}));
    EXPECT_EQ(verifyLogPath(record), (dir.path() / "Set.vorn-soundset-log.txt").string());

    ZT_Test::writeFile(dir.path() / "Set/config.json", "");
    const VerifyJobOutcome empty = verifyJobRun({dir.path() / "Set"});
    ASSERT_EQ(empty.context->records.size(), 1u);
    const VerifyRecord& malformed = empty.context->records[0];
    ASSERT_FALSE(malformed.problems.empty());
    EXPECT_EQ(malformed.problems[0].rfind("config: file malformed: '", 0), 0u)
        << malformed.problems[0];
    ASSERT_FALSE(malformed.manifest.empty());
    EXPECT_EQ(malformed.manifest[0], "'config.json' found.");
}

// The version rule, with the mend: a text that passes the form but that the
// install's compatibility test cannot read is an invalid value.
TEST(SoundsetJobsVerify, VersionAndRevisionTexts) {
    const std::string format = "has not the correct format of 'x', 'x.x' or 'x.x.x'";
    const std::string invalid = "has invalid string value";
    struct Case {
        nlohmann::json value;
        std::string expected;  // a part of the one text; "" for the manifest line
    };
    const Case cases[] = {
        {"1", ""},
        {"1.2", ""},
        {"12.0.3", ""},
        {"01.02", ""},
        {"65535.255.255", ""},
        {"", format},
        {".1", format},
        {"1..2", format},
        {"1.", format},
        {"1.2.3.4", format},
        {"1.2b", invalid},
        {"1.x", invalid},
        {"99999999999", invalid},
        {"1.256", invalid},
        {"65536", invalid},
        {3, "is not of type string"},
    };
    for (const Case& c : cases) {
        VerifyRecord record;
        checkProductVersion({{"min_product_version", c.value}}, record);
        if (c.expected.empty()) {
            EXPECT_TRUE(record.problems.empty()) << c.value;
            EXPECT_EQ(record.manifest,
                      std::vector<std::string>{"config: key 'min_product_version' has value '" +
                                               c.value.get<std::string>() + "'."});
        } else {
            ASSERT_EQ(record.problems.size(), 1u) << c.value;
            EXPECT_NE(record.problems[0].find(c.expected), std::string::npos)
                << c.value << ": " << record.problems[0];
        }
    }
    VerifyRecord absent;
    checkProductVersion(nlohmann::json::array(), absent);
    EXPECT_EQ(absent.problems,
              std::vector<std::string>{"config: missing key 'min_product_version'."});

    // "revision": a JSON integer only.
    const std::pair<const char*, bool> revisions[] = {
        {"5", true}, {"-5", true}, {"5.0", false}, {"\"5\"", false}};
    for (const auto& [text, passes] : revisions) {
        nlohmann::json config = verifyConfig();
        config["revision"] = nlohmann::json::parse(text);
        const std::string bytes = config.dump();
        VerifyRecord record;
        const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.data());
        checkConfigText(first, first + bytes.size(), record);
        EXPECT_EQ(record.problems.empty(), passes) << text;
        if (!passes) {
            EXPECT_EQ(record.problems,
                      std::vector<std::string>{"config: key 'revision' is not of type integer."});
        }
    }
}

// The pairing step alone, with two products (only one product of this build
// has a definition, so the job itself never fills two).
TEST(SoundsetJobsVerify, PairingNamesProductsWithoutPreviews) {
    const ContentTable presets = {{"P", {"Bass/Foo"}}};
    const ContentTable nks = {{"P", {"Bass/Foo"}}, {"Q", {"Bass/Foo"}}, {"R", {"Bass/Foo"}}};
    VerifyRecord two;
    checkNKSContent(two, presets, nks, {{"P", {"Bass/Foo"}}}, {"P"});
    EXPECT_EQ(two.problems, std::vector<std::string>{"products Q, R have no NKS previews"});
    VerifyRecord one;
    checkNKSContent(one, presets, {{"P", {"Bass/Foo"}}, {"Q", {"A"}}}, {{"P", {"Bass/Foo"}}},
                    {"P"});
    EXPECT_EQ(one.problems, std::vector<std::string>{"product Q has no NKS previews"});
    // Presets and NKS presets pair by file name, whatever their banks.
    VerifyRecord banks;
    checkNKSContent(banks, {{"P", {"Bass/Foo"}}}, {{"P", {"Other/Foo"}}}, {}, {"P"});
    EXPECT_TRUE(banks.problems.empty());

    const std::pair<const char*, const char*> keys[] = {
        {"Presets/Pulsemire/Bass/Foo.vpt", "Bass/Foo"},
        {"NKS Previews/Pulsemire/Bass/Foo.nksf.ogg", "Bass/Foo"},
        {"Presets/Pulsemire/Bass/Foo 1.5.vpt", "Bass/Foo 1"},
        {"Presets/Pulsemire/Foo.vpt", "Foo"}};
    for (const auto& [entry, key] : keys)
        EXPECT_EQ(relativeContentPath(entry).string(), key) << entry;
}
