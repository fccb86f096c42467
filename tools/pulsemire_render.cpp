// pulsemire-render: renders MIDI through the instrument into a WAV file
// (tools/Render/ZT_RenderJob.h has the command line).
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tools/Render/ZT_RenderJob.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return ZT_Render::run(args, std::cout, std::cerr, STDERR_FILENO);
}
