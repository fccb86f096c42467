// pulsemire-presets: the product's preset database and soundset packages
// from the command line (tools/Presets/ZT_PresetsTool.h has the commands).
#include <iostream>
#include <string>
#include <vector>

#include "tools/Presets/ZT_PresetsTool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return ZT_PresetsTool::run(args, std::cout, std::cerr);
}
