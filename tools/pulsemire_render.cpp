// pulsemire-render: renders MIDI through the instrument into a WAV file
// (tools/Render/ZT_RenderJob.h has the command line).
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "tools/Render/ZT_RenderJob.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    ZT_Render::catchInterrupts();
    const int code = ZT_Render::run(args, std::cout, std::cerr, STDERR_FILENO);
    // A render a signal stopped (its output cleaned up) ends by that signal,
    // as the shell and a calling script expect of Ctrl-C.
    if (const int stopSignal = ZT_Render::interruptSignal();
        stopSignal != 0 && code == 128 + stopSignal) {
        std::cout.flush();
        std::signal(stopSignal, SIG_DFL);
        std::raise(stopSignal);
    }
    return code;
}
