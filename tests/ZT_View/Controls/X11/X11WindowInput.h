// Real input for the product editor's window tests: xdotool on a thread
// while the editor serves its window (as a host's loop would), and a click
// whose menu then takes keys once it holds the keyboard. Each waits on what
// the editor shows, never on time.
#pragma once

#include "ZT_View/X11/ZT_X11_ViewMan.h"
#include "tests/support/XTestSupport.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace ZT_ControlsTest {

// xdotool `args` while `vm` serves its window, until the tool is done and
// `done` holds (at most `seconds`).
inline void xdotoolServing(ZT_X11_ViewMan* vm, const std::vector<std::string>& args,
                           const std::function<bool()>& done = {}, double seconds = 20.0) {
    std::atomic<bool> finished{false};
    std::thread tool([&] {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        ZT_Test::runTool(argv, nullptr, seconds);
        finished = true;
    });
    vm->runFor(seconds, [&] { return finished.load() && (!done || done()); });
    tool.join();
}

// A click of `button` at window point (x, y); when it opens a menu (the
// count `menusShown` moves), `keys` once the menu holds the keyboard;
// until `done`.
inline void clickThenKeysServing(ZT_X11_ViewMan* vm, const std::string& windowId, int x, int y,
                                 int button, const std::vector<std::string>& keys,
                                 const std::atomic<int>& menusShown,
                                 const std::function<bool()>& done) {
    const int before = menusShown.load();
    std::atomic<bool> finished{false}, stop{false};
    std::thread tool([&] {
        ZT_Test::runTool({"xdotool", "mousemove", "--window", windowId, std::to_string(x),
                          std::to_string(y), "click", std::to_string(button)});
        while (menusShown.load() == before && !stop.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::vector<std::string> argv = {"xdotool", "key", "--delay", "40"};
        argv.insert(argv.end(), keys.begin(), keys.end());
        if (!stop.load()) ZT_Test::runTool(argv);
        finished = true;
    });
    vm->runFor(20.0, [&] { return finished.load() && done(); });
    stop = true;
    tool.join();
}

}  // namespace ZT_ControlsTest
