// Stand-ins for the desktop's opener and for gdbus, put first on PATH
// for the life of the object, so that a test sees the argument vectors a
// reveal in the file manager starts (and that no shell ever reads them).
#pragma once

#include "tests/support/TestSupport.h"

#include <algorithm>
#include <boost/filesystem.hpp>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ZT_Test {

// Stand-ins for the opener and for gdbus in a folder put first on PATH.
// Each appends one line per call in one write, so that concurrent calls
// cannot interleave: the opener "xdg-open|<argument count>|<first
// argument>", gdbus "gdbus|<argument count>|<method>|<argument 9>|<argument
// 10>" for the call it is asked to make; gdbus answers the bus's lists of
// names with FileManager1 among them only while `offered` exists.
struct RevealStandIns {
    RevealStandIns() : oldPath(std::getenv("PATH") ? std::getenv("PATH") : "") {
        const std::string log = calls.string(), flag = offered.string();
        const boost::filesystem::path opener = bin.write(
            "xdg-open", "#!/bin/sh\nprintf 'xdg-open|%s|%s\\n' \"$#\" \"$1\" >> '" + log + "'\n");
        const boost::filesystem::path bus = bin.write(
            "gdbus",
            "#!/bin/sh\n"
            "case \"$8\" in\n"
            "org.freedesktop.DBus.List*)\n"
            "  if [ -e '" +
                flag +
                "' ]; then\n"
                "    echo \"(['org.freedesktop.DBus', 'org.freedesktop.FileManager1'],)\"\n"
                "  else echo \"(['org.freedesktop.DBus'],)\"; fi;;\n"
                "*) printf 'gdbus|%s|%s|%s|%s\\n' \"$#\" \"$8\" \"$9\" \"${10}\" >> '" +
                log +
                "';;\n"
                "esac\n");
        boost::filesystem::permissions(opener, boost::filesystem::perms(0755));
        boost::filesystem::permissions(bus, boost::filesystem::perms(0755));
        setenv("PATH", (bin.path().string() + ":" + oldPath).c_str(), 1);
    }
    ~RevealStandIns() { setenv("PATH", oldPath.c_str(), 1); }

    // The calls so far, sorted (they run concurrently), once `count` came.
    std::vector<std::string> sortedCalls(size_t count) {
        std::vector<std::string> lines;
        waitUntil([&] {
            lines.clear();
            std::istringstream in(readFile(calls));
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            return lines.size() >= count;
        });
        std::sort(lines.begin(), lines.end());
        boost::filesystem::remove(calls);
        return lines;
    }

    TempDir bin;
    const boost::filesystem::path calls = bin.path() / "calls.log";
    const boost::filesystem::path offered = bin.path() / "file-manager-offered";
    const std::string oldPath;
};

}  // namespace ZT_Test
