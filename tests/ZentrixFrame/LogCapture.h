// Sends the debug log into a file for the lifetime of the object: an
// isolated HOME with "Pulsemire.log" on its desktop, and the log's target
// decision forgotten so that the next message picks that file. The
// decision is forgotten again at the end, so no test depends on another.
#pragma once

#include "ZentrixFrame/ZT_Log.h"
#include "tests/support/TestSupport.h"

#include <fstream>

namespace ZT_Test {

class LogCapture {
public:
    LogCapture() : m_file(m_home.home() / "Desktop" / "Pulsemire.log") {
        boost::filesystem::create_directories(m_file.parent_path());
        std::ofstream(m_file.string()) << "";
        ZT_STD::detail::resetLogForTesting();
    }
    ~LogCapture() { ZT_STD::detail::resetLogForTesting(); }

    // Everything logged so far (the log flushes after every piece).
    std::string text() const { return readFile(m_file); }
    const ScopedHome& home() const { return m_home; }

private:
    ScopedHome m_home;
    boost::filesystem::path m_file;
};

}  // namespace ZT_Test
