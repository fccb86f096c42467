// pulsemire-editor-shot: the editor over a real engine into a PNG file
// (tools/EditorShot/ZT_EditorShot.h has the command line).
#include <iostream>
#include <string>
#include <vector>

#include "tools/EditorShot/ZT_EditorShot.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return ZT_EditorShot::run(args, std::cout, std::cerr);
}
