#include "ZT_Files/ZT_FilesystemObserver.h"

#include "Platform/ZT_FileEventStream.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <deque>
#include <fmt/format.h>

namespace fs = boost::filesystem;

namespace ZT_FilesystemObserver {

namespace {
void logWatch(const std::string& text) {
    ZT_STD::printv("%s", text.c_str());
}

struct LinkRecord {
    std::string path;
    bool isSymlink;
    fs::path canonical;
    bool seen;
};

// The symbolic links below `paths` whose targets lie outside what was read
// before them, breadth first. Each folder is read once, whatever number of
// names lead to it, which also ends cycles. Throws on any file-system error.
std::vector<LinkRecord> collectSymbolicLinks(const std::vector<std::string>& paths) {
    std::deque<std::string> queue;
    for (const std::string& p : paths)
        if (fs::is_directory(p)) queue.push_back(p);
    std::vector<LinkRecord> records;
    while (!queue.empty()) {
        const std::string p = std::move(queue.front());
        queue.pop_front();
        LinkRecord r{p, fs::is_symlink(fs::symlink_status(p)), fs::canonical(p), false};
        for (const LinkRecord& earlier : records)
            if (earlier.canonical == r.canonical) r.seen = true;
        if (!r.seen)
            for (const fs::directory_entry& e : fs::directory_iterator(p))
                if (fs::is_directory(e.status())) queue.push_back(e.path().string());
        records.push_back(std::move(r));
    }
    std::vector<LinkRecord> kept;
    for (LinkRecord& r : records)
        if (r.isSymlink && !r.seen) kept.push_back(std::move(r));
    return kept;
}
}  // namespace

bool Observer::observe(const std::string& path) {
    return observe(std::vector<std::string>{path});
}

void Observer::addListener(Listener* listener) {
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void Observer::removeListener(Listener* listener) {
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end()) m_listeners.erase(it);
}

FSEventObserver::FSEventObserver(double latency, bool reportOwnEvents, ZT_Platform::RunLoop& loop)
    : latency(latency), reportOwnEvents(reportOwnEvents), m_loop(loop) {}

FSEventObserver::~FSEventObserver() {
    *m_alive = false;
    stop();
}

bool FSEventObserver::observe(const std::vector<std::string>& paths) {
    std::vector<std::string> roots;
    for (const std::string& p : paths) {
        boost::system::error_code ec;
        const fs::file_status st = fs::status(p, ec);
        if (ec && st.type() != fs::file_not_found) {
            logWatch(fmt::format("error during filterForDirs for path '{}': {}", p, ec.message()));
            continue;
        }
        if (fs::is_directory(st)) roots.push_back(p);
    }
    m_roots = std::move(roots);
    stop();
    m_mapping.clear();

    std::vector<LinkRecord> links;
    try {
        links = collectSymbolicLinks(paths);
    } catch (const std::exception& e) {
        logWatch(fmt::format("Error collecting sym links: {}", e.what()));
        return false;
    }

    std::vector<std::string> watch;
    for (const std::string& p : paths) {
        const bool isKeptLink = std::any_of(links.begin(), links.end(),
                                            [&](const LinkRecord& r) { return r.path == p; });
        if (!isKeptLink) watch.push_back(p);
    }
    for (const LinkRecord& r : links) {
        watch.push_back(r.canonical.string());
        m_mapping.emplace_back(r.canonical.string(), r.path);
    }
    if (watch.empty()) return false;

    using namespace ZT_Platform::FileEventStreamFlag;
    const std::uint32_t flags = NoDefer | FileEvents | (reportOwnEvents ? 0 : IgnoreSelf);
    auto stream = std::make_unique<ZT_Platform::FileEventStream>(
        std::move(watch), latency, flags,
        [this](size_t n, const char* const* p, const std::uint32_t* f, const std::uint64_t* ids) {
            eventCallback(n, p, f, ids);
        });
    if (!stream->start(m_loop)) {
        logWatch("ERROR: could not start watching the file system (inotify unavailable)");
        return false;
    }
    m_stream = std::move(stream);
    return true;
}

bool FSEventObserver::stop() {
    m_stream.reset();
    return true;
}

bool FSEventObserver::restart() {
    const std::vector<std::string> roots = m_roots;
    return observe(roots);
}

std::string FSEventObserver::mapPath(const std::string& path) const {
    for (const auto& [target, link] : m_mapping) {
        // The target must be a whole leading part of the path: /a/b maps
        // /a/b/x but not /a/bc/x.
        if (path.compare(0, target.size(), target) != 0) continue;
        if (path.size() != target.size() && path[target.size()] != '/' && target.back() != '/')
            continue;
        fs::path mapped(link);
        mapped /= path.substr(target.size());
        return mapped.string();
    }
    return path;
}

}  // namespace ZT_FilesystemObserver
