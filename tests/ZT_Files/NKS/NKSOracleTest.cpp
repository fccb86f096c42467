// NKS files checked by an independent reader and writer: a few lines of
// Python with struct and python3-msgpack (Debian packages python3 and
// python3-msgpack). Skipped, with the reason, where they are missing.
#include <gtest/gtest.h>

#include "NKSTestSupport.h"
#include "ZT_Files/NKS/NKS_Data.h"
#include "ZT_Files/NKS/NKS_File.h"
#include "tests/support/TestSupport.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <sstream>

extern char** environ;

namespace {

// Debian's interpreter first: a python3 earlier on PATH (pyenv and the like)
// often lacks the Debian module.
std::optional<std::string> findPython() {
    if (access("/usr/bin/python3", X_OK) == 0) return std::string("/usr/bin/python3");
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::istringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/python3";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

// Runs the program with its arguments (no shell); returns its exit status,
// -1 when it could not run.
int run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

class NKSOracle : public testing::Test {
protected:
    void SetUp() override {
        python = findPython();
        if (!python) GTEST_SKIP() << "python3 not found: the independent NKS reader cannot run";
        if (run({*python, "-c", "import msgpack"}) != 0) {
            GTEST_SKIP() << "python3-msgpack is not installed for " << *python
                         << ": the independent NKS reader cannot run";
        }
        script = (ZT_Test::sourceDir() / "tests/ZT_Files/NKS/nks_oracle.py").string();
    }
    std::optional<std::string> python;
    std::string script;
    ZT_Test::TempDir dir;
};

}  // namespace

TEST_F(NKSOracle, ReadsTheContainerAndMapsWeWrite) {
    NKS_Data data;
    NKSTest::fillExample(data);
    const std::string nksf = (dir.path() / "Glass Pad.nksf").string();
    const std::string report = (dir.path() / "report.txt").string();
    NKS_File::writeFile(nksf, data);
    ASSERT_EQ(run({*python, script, "read", nksf, report}), 0);
    // Reviewed by eye: chunk order and sizes, pad bytes, keys in writing
    // order, the values, and nothing after each map.
    EXPECT_TRUE(ZT_Test::matchesGolden("ZT_Files/NKS/golden/GlassPad.oracle.txt",
                                       ZT_Test::readFile(report)));
}

TEST_F(NKSOracle, WeReadWhatItWrites) {
    const std::string nksf = (dir.path() / "Py Bass.nksf").string();
    ASSERT_EQ(run({*python, script, "write", nksf}), 0);
    NKS_Data data;
    NKS_File::readFile(nksf, data);
    namespace SI = NKS_Key::SoundInfo;
    namespace PA = NKS_Key::ParameterAssignment;
    EXPECT_EQ(data.soundInfo.findProperty(&SI::name)->stringValue, "Py Bass");
    EXPECT_EQ(data.soundInfo.findProperty(&SI::vendor)->stringValue, "Other Vendor");
    EXPECT_EQ(data.soundInfo.findProperty(&SI::author)->stringValue, "Py");
    EXPECT_EQ(data.soundInfo.bankChain, (std::vector<std::string>{"Pulsemire", "Py"}));
    EXPECT_EQ(data.soundInfo.types,
              (std::vector<std::vector<std::string>>{{"Bass", "Synth"}, {"Lead"}}));
    EXPECT_EQ(data.soundInfo.modes, std::vector<std::string>{"Dark"});
    ASSERT_EQ(data.controllerAssignments.pages.size(), 1u);
    const ParameterAssignmetChunk& slot = data.controllerAssignments.pages[0][0];
    EXPECT_EQ(slot.findProperty(&PA::id)->intValue, 5);
    EXPECT_EQ(slot.findProperty(&PA::section)->stringValue, "Amp");
    EXPECT_FALSE(slot.findProperty(&PA::vflag)->boolValue);
    EXPECT_EQ(data.pluginInfo.findProperty(&NKS_Key::PluginInfo::vstMagic)->intValue, 0x506d6972);
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(data.pluginState.get()), data.pluginStateSize),
        "#pgm=Py Bass\nstate");
}
