// The patch texts with numbers at and past the ends of their ranges that
// the fuzz target's replay keeps (fuzz/reproducers/patch_text/numbers-*):
// a modulation-source number near INT_MAX without a source table (which
// overflowed the patch reader's signed arithmetic), INT_MIN, 2^32, 1e400,
// -0, decimals beyond the float range, chunk and table counts beyond 32
// bits. The front ends' tests hand them to the real modules as a host
// would (VST 2.4 setChunk, VST3 setState).
//
// Header only: the VST 2.4 and VST3 front ends' programs share it.
#pragma once

#include <boost/filesystem.hpp>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestSupport.h"

namespace ZT_Test {

// (file name, text) of each, in name order.
inline std::vector<std::pair<std::string, std::string>> edgeNumberPatches() {
    namespace fs = boost::filesystem;
    std::vector<std::pair<std::string, std::string>> texts;
    const fs::path folder = sourceDir() / "fuzz" / "reproducers" / "patch_text";
    boost::system::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("numbers-", 0) == 0) texts.emplace_back(name, readFile(it->path()));
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

// The value a state text gives `parameter` in its section "#cm=`module`"
// ("" when there is none).
inline std::string patchValueOf(const std::string& text, const std::string& module,
                                const std::string& parameter) {
    const size_t section = text.find("#cm=" + module + "\n");
    if (section == std::string::npos) return "";
    const size_t next = text.find("#cm=", section + 4);
    const size_t at = text.find("\n" + parameter + "=", section);
    if (at == std::string::npos || at > next) return "";
    const size_t start = at + parameter.size() + 2;
    return text.substr(start, text.find('\n', start) - start);
}

}  // namespace ZT_Test
