// The fuzz targets (fuzz/) without a fuzzing engine: each target's entry
// gets every file of its seed corpus (fuzz/corpus/<target>) and of its
// saved reproducers (fuzz/reproducers/<target>: inputs that once crashed
// or hung a reader, kept once the reader was mended) under ASan and UBSan.
// A fault that comes back fails here; so does a target whose corpus went
// missing.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/ZT_FuzzSupport.h"
#include "fuzz/ZT_FuzzTarget.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = boost::filesystem;

std::vector<fs::path> replayFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    boost::system::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (fs::is_regular_file(it->path())) files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

// The registered targets by name (the test's parameter, and its name).
std::vector<std::string> fuzzTargetNames() {
    std::vector<std::string> names;
    for (const ZT_Fuzz::Target& target : ZT_Fuzz::registeredTargets()) names.push_back(target.name);
    std::sort(names.begin(), names.end());
    return names;
}

const ZT_Fuzz::Target& fuzzTargetNamed(const std::string& name) {
    for (const ZT_Fuzz::Target& target : ZT_Fuzz::registeredTargets())
        if (target.name == name) return target;
    throw std::logic_error("no fuzz target " + name);
}

class FuzzReplay : public testing::TestWithParam<std::string> {};

TEST_P(FuzzReplay, CorpusAndReproducersPassTheReader) {
    const ZT_Fuzz::Target& target = fuzzTargetNamed(GetParam());
    ZT_Fuzz::scratchHome();  // as the fuzz build's programs run them
    const fs::path fuzz = ZT_Test::sourceDir() / "fuzz";
    const std::vector<fs::path> corpus = replayFiles(fuzz / "corpus" / target.name);
    ASSERT_FALSE(corpus.empty()) << "no seeds in fuzz/corpus/" << target.name;
    std::vector<fs::path> files = corpus;
    for (const fs::path& file : replayFiles(fuzz / "reproducers" / target.name))
        files.push_back(file);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::string bytes = ZT_Test::readFile(file);
        // A crash ends the program here with the sanitizer's report; the
        // trace above names the file in a failure that returns.
        EXPECT_EQ(target.entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(fuzzTargetNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
