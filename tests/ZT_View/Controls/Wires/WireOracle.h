// Runs tests/ZT_View/Controls/oracles/wire_oracle.py on a list of
// commands (one answer line each): the Python transcriptions of the wire
// shader and the wire id hash.
#pragma once

#include "tests/support/TestSupport.h"

#include <cstdio>
#include <string>
#include <vector>

namespace ZT_WireTest {

inline std::vector<std::string> askWireOracle(const std::vector<std::string>& commands) {
    ZT_Test::TempDir dir;
    std::string input;
    for (const std::string& c : commands) input += c + "\n";
    const auto in = ZT_Test::writeFile(dir.path() / "commands.txt", input);
    const std::string script =
        (ZT_Test::sourceDir() / "tests/ZT_View/Controls/oracles/wire_oracle.py").string();
    std::vector<std::string> answers;
    FILE* pipe = popen(("/usr/bin/python3 '" + script + "' < '" + in.string() + "'").c_str(), "r");
    if (pipe == nullptr) return answers;
    std::string line;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        line += buffer;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            answers.push_back(line);
            line.clear();
        }
    }
    pclose(pipe);
    return answers;
}

}  // namespace ZT_WireTest
