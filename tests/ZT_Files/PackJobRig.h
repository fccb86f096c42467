// Running the unpack and pack jobs as the archive receiver does: on a job
// thread of their own, polled from the test thread, which answers their
// questions (through a scripted alert presenter) the way the main thread
// would. The progress records every text and percentage.
#pragma once

#include "ZT_Files/Archive/ZT_ArchiveProgress.h"
#include "ZT_Files/Archive/ZT_ArchiveThreadContext.h"
#include "tests/ZT_Files/ArchiveTestSupport.h"
#include "tests/ZT_Files/RecordingProgress.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace ZT_Test {

// Starts `body` on a job thread and polls `context` until the job has been
// joined; false when that took more than 30 s.
inline bool runPolledJob(const std::shared_ptr<ZT_FileArchive::ThreadContext>& context,
                         std::function<void()> body) {
    ZT_FileArchive::startJobThread(context, std::move(body));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!context->poll()) {
        if (std::chrono::steady_clock::now() > deadline) {
            context->cancelQuestion();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Every entry of a folder below `root`, as an archive names them ("a/" for
// a folder), sorted; names with an element beginning with "." left out.
inline std::vector<std::string> visibleArchiveNames(const boost::filesystem::path& root) {
    namespace fs = boost::filesystem;
    std::vector<std::string> names;
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
        if (it->path().filename().string().front() == '.') {
            it.disable_recursion_pending();
            continue;
        }
        const std::string rel = it->path().lexically_relative(root).string();
        names.push_back(fs::is_directory(it->symlink_status()) ? rel + "/" : rel);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The output lines of a program, sorted.
inline std::vector<std::string> sortedLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace ZT_Test
