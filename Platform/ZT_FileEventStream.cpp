/*
 * Turns inotify events below a set of root paths into batches of paths, flags and ids, handed to a
 * callback from a run-loop timer. start watches the roots that exist and adds the timer; each tick
 * calls Impl::poll, which passes the kernel's events to handle, looks again for missing roots and
 * takes the pending batch once it is due. handle keeps watchPath in step with the folders and
 * merges changes by path through addPending. Nothing here locks, so start, stop and the ticks
 * belong on one thread.
 */
#include "Platform/ZT_FileEventStream.h"

#include "Platform/ZT_Inotify.h"

#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <deque>
#include <limits>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

namespace fs = boost::filesystem;

namespace ZT_Platform {

namespace {
// IN_CLOSE_WRITE is left out on purpose: it also fires for files opened for
// writing and closed unchanged, and IN_MODIFY already reports every write.
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM |
                                     IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_EXCL_UNLINK;

std::string joinPath(const std::string& base, std::string_view name) {
    std::string p = base;
    // The root "/" already ends in a slash: "/" and "tmp" give "/tmp", not "//tmp".
    if (p.empty() || p.back() != '/') p += '/';
    p.append(name);
    return p;
}

bool isBelow(const std::string& path, const std::string& folder) {
    if (path == folder) return true;
    if (folder == "/") return !path.empty() && path.front() == '/';
    // The slash test keeps siblings apart: "/a/bc" starts with "/a/b" but has 'c' at index 4, so
    // it is not below it.
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// Kind flag of an item that may still exist; `isDirHint` is the kernel's
// IN_ISDIR for items that are gone.
std::uint32_t kindOf(const std::string& path, bool isDirHint) {
    struct stat st;
    // lstat describes a link itself, not its target, so a link to a folder is never taken for a
    // folder to descend into.
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) return FileEventFlag::ItemIsSymlink;
        if (S_ISDIR(st.st_mode)) return FileEventFlag::ItemIsDir;
        return FileEventFlag::ItemIsFile;
    }
    return isDirHint ? FileEventFlag::ItemIsDir : FileEventFlag::ItemIsFile;
}

// Strips trailing slashes so that rootAt can compare paths exactly: "/tmp//" becomes "/tmp", while
// "/" stays.
std::string normalisedRoot(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}
}  // namespace

struct FileEventStream::Impl {
    struct Root {
        std::string path;
        bool watched = false;
        // Needed once the root is gone, when its kind can no longer be looked up.
        bool isDir = false;  // what it was when it was last found
    };
    struct Pending {
        std::string path;
        std::uint32_t flags;
    };

    std::vector<Root> roots;
    double latency;
    std::uint32_t createFlags;
    Callback callback;

    RunLoop* loop = nullptr;
    // 0 while the stream is stopped; isRunning and stop go by this.
    RunLoop::TimerId timer = 0;
    bool pollingIdle = false;  // the timer at kIdlePollSeconds
    std::unique_ptr<Inotify> inotify;
    // Watch descriptor to the path its events are reported under.
    std::unordered_map<int, std::string> watchPath;

    std::vector<Pending> pending;
    // Path to its position in pending; the two are filled and emptied together, or the positions
    // would point at wrong entries.
    std::unordered_map<std::string, size_t> pendingIndex;
    double firstPendingAt = 0;
    double lastDeliveryAt = -std::numeric_limits<double>::infinity();
    std::uint64_t nextEventId = 1;

    void addPending(const std::string& path, std::uint32_t flags) {
        auto it = pendingIndex.find(path);
        if (it != pendingIndex.end()) {
            // One entry per path and batch: a file created and then written keeps its first
            // position and carries both flags.
            pending[it->second].flags |= flags;
            return;
        }
        // Only the first entry of a batch sets the time, so a steady flow of events cannot put off
        // the delivery.
        if (pending.empty()) firstPendingAt = loop->now();
        pendingIndex.emplace(path, pending.size());
        pending.push_back({path, flags});
    }

    Root* rootAt(const std::string& path) {
        for (Root& r : roots)
            if (r.path == path) return &r;
        return nullptr;
    }

    // Watches `top` and every real folder below it (links are not followed
    // below the top). With `reportContent`, everything found below `top` is
    // reported as created.
    void watchTree(const std::string& top, bool reportContent) {
        // Breadth-first walk; only the top may be a plain file or a link, as the folders below are
        // watched with IN_ONLYDIR and IN_DONT_FOLLOW.
        std::deque<std::string> queue{top};
        std::unordered_set<int> visited;
        bool isTop = true;
        while (!queue.empty()) {
            const std::string dir = std::move(queue.front());
            queue.pop_front();
            const std::uint32_t mask =
                isTop ? kWatchMask : kWatchMask | IN_DONT_FOLLOW | IN_ONLYDIR;
            isTop = false;
            // The watch comes before the listing: an item created in between raises an event even
            // if the listing misses it, and addPending merges the two if both see it.
            const int wd = inotify->addWatch(dir.c_str(), mask);
            if (wd < 0) {
                // The user's limit of watches is reached: changes below this folder will go
                // unseen, so the client is told to scan it itself. On other errors, such as a
                // folder already gone, the walk just goes on.
                if (wd == -ENOSPC)
                    addPending(dir, FileEventFlag::MustScanSubDirs | FileEventFlag::UserDropped);
                continue;
            }
            // A descriptor seen before in this walk means the same folder under a second path;
            // going on would list it twice.
            if (!visited.insert(wd).second) continue;
            // The kernel hands out one watch per folder: a folder already
            // watched under an older name now reports under this one.
            watchPath[wd] = dir;

            boost::system::error_code ec;
            if (!fs::is_directory(fs::status(dir, ec))) continue;
            for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
                const std::string child = it->path().string();
                const fs::file_status st = it->symlink_status(ec);
                if (ec) {
                    // The loop's condition tests ec, so an error left by one vanished item would
                    // end the whole listing.
                    ec.clear();
                    continue;
                }
                if (reportContent) {
                    const std::uint32_t kind = fs::is_symlink(st)     ? FileEventFlag::ItemIsSymlink
                                               : fs::is_directory(st) ? FileEventFlag::ItemIsDir
                                                                      : FileEventFlag::ItemIsFile;
                    addPending(child, FileEventFlag::ItemCreated | kind);
                }
                if (fs::is_directory(st)) queue.push_back(child);
            }
        }
    }

    void unwatchTree(const std::string& top) {
        for (auto it = watchPath.begin(); it != watchPath.end();) {
            if (isBelow(it->second, top)) {
                inotify->removeWatch(it->first);
                it = watchPath.erase(it);
            } else {
                ++it;
            }
        }
    }

    void watchRootIfPresent(Root& root, bool reportAppearance) {
        struct stat st;
        // stat follows links, so a root may be a link to a folder. A missing root stays unwatched
        // and is tried again at each poll.
        if (::stat(root.path.c_str(), &st) != 0) return;
        root.watched = true;
        root.isDir = S_ISDIR(st.st_mode);
        if (reportAppearance)
            addPending(root.path,
                       FileEventFlag::ItemCreated |
                           (root.isDir ? FileEventFlag::ItemIsDir : FileEventFlag::ItemIsFile));
        watchTree(root.path, reportAppearance);
    }

    void handle(const Inotify::Event& e) {
        using namespace FileEventFlag;
        // Tested before the lookup because an overflow belongs to no watch. Events were lost, so
        // the roots are walked again to watch folders whose creation went unseen.
        if (e.mask & IN_Q_OVERFLOW) {
            for (Root& r : roots) {
                addPending(r.path, MustScanSubDirs | KernelDropped);
                if (r.watched) watchTree(r.path, false);
            }
            return;
        }
        auto found = watchPath.find(e.watch);
        if (found == watchPath.end()) return;  // a watch we already dropped
        // A copy, since the erasures below would leave a reference dangling.
        const std::string base = found->second;

        // The kernel has dropped this watch itself, for instance after the folder was deleted. A
        // root marked unwatched is looked for again by poll.
        if (e.mask & IN_IGNORED) {
            watchPath.erase(found);
            if (Root* r = rootAt(base)) r->watched = false;
            return;
        }
        if (e.mask & IN_UNMOUNT) {
            addPending(base, Unmount);
            return;
        }

        const bool isDir = (e.mask & IN_ISDIR) != 0;
        if (e.name.empty()) {
            // Events of a watched item itself: its parent reports them,
            // except for the roots, whose parents are not watched.
            Root* root = rootAt(base);
            if (!root) return;
            if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                const std::uint32_t what = (e.mask & IN_DELETE_SELF) ? ItemRemoved : ItemRenamed;
                addPending(base, what | (root->isDir ? ItemIsDir : ItemIsFile));
                // Watches follow a moved folder to its new place; kept, they would report changes
                // there under the old path.
                unwatchTree(base);
                root->watched = false;
            } else if (e.mask & IN_MODIFY) {
                addPending(base, ItemModified | kindOf(base, false));
            } else if (e.mask & IN_ATTRIB) {
                addPending(base, ItemInodeMetaMod | kindOf(base, false));
            }
            return;
        }

        const std::string path = joinPath(base, e.name);
        if (e.mask & IN_CREATE) {
            const std::uint32_t kind = kindOf(path, isDir);
            addPending(path, ItemCreated | kind);
            // Content may arrive before the watch does: after "mkdir -p a/b/c" perhaps only a
            // raises an event, and the walk reports b and c.
            if (kind == ItemIsDir) watchTree(path, true);
        } else if (e.mask & IN_DELETE) {
            addPending(path, ItemRemoved | (isDir ? ItemIsDir : ItemIsFile));
        } else if (e.mask & IN_MOVED_FROM) {
            addPending(path, ItemRenamed | (isDir ? ItemIsDir : ItemIsFile));
            // The two halves of a move are handled separately: the old path loses its watches
            // here, and IN_MOVED_TO sets new ones if the target is watched too.
            if (isDir) unwatchTree(path);
        } else if (e.mask & IN_MOVED_TO) {
            const std::uint32_t kind = kindOf(path, isDir);
            addPending(path, ItemRenamed | kind);
            // The folder's content moved along unchanged, so it is watched but not reported as
            // created.
            if (kind == ItemIsDir) watchTree(path, false);
        } else if (e.mask & IN_MODIFY) {
            addPending(path, ItemModified | kindOf(path, isDir));
        } else if (e.mask & IN_ATTRIB) {
            addPending(path, ItemInodeMetaMod | kindOf(path, isDir));
        }
    }

    double dueAt() const {
        // With a latency of 2 s and a first event at 10 s, the batch is due at 12 s. NoDefer makes
        // it 10 s if the last delivery was at 5 s, but 11 s if it was at 9 s. The initial minus
        // infinity lets the first batch go at once.
        if (createFlags & FileEventStreamFlag::NoDefer)
            return std::max(firstPendingAt, lastDeliveryAt + latency);
        return firstPendingAt + latency;
    }

    // Returns the batch to deliver, or an empty one when none is due.
    std::vector<Pending> poll() {
        const int read = inotify->drain([this](const Inotify::Event& e) { handle(e); });
        // Nothing came and nothing waits: the next read in
        // kIdlePollSeconds; events bring the short interval back.
        const bool idle = read == 0 && pending.empty();
        if (idle != pollingIdle) {
            pollingIdle = idle;
            loop->setTimerInterval(
                timer, idle ? FileEventStream::kIdlePollSeconds : FileEventStream::kPollSeconds);
        }
        // Comes after the drain, so a root deleted and already recreated is picked up in the same
        // poll.
        for (Root& r : roots)
            if (!r.watched) watchRootIfPresent(r, true);
        std::vector<Pending> batch;
        const double now = loop->now();
        // 1 µs of slack against rounding of the seconds arithmetic.
        if (pending.empty() || now + 1e-6 < dueAt()) return batch;
        batch.swap(pending);
        pendingIndex.clear();
        lastDeliveryAt = now;
        return batch;
    }
};

FileEventStream::FileEventStream(std::vector<std::string> paths, double latencySeconds,
                                 std::uint32_t createFlags, Callback callback)
    : m(std::make_unique<Impl>()) {
    for (std::string& p : paths) m->roots.push_back({normalisedRoot(std::move(p)), false});
    // Negative values and NaN both fail the comparison and become 0.
    m->latency = latencySeconds > 0 ? latencySeconds : 0;
    m->createFlags = createFlags;
    m->callback = std::move(callback);
}

FileEventStream::~FileEventStream() {
    stop();
}

bool FileEventStream::start(RunLoop& loop) {
    // A restart begins without the old timer, watches and undelivered events; if inotify cannot be
    // opened, the stream stays stopped.
    stop();
    auto inotify = std::make_unique<Inotify>();
    if (!inotify->isOpen()) return false;
    m->inotify = std::move(inotify);
    // Set before the roots are watched, because addPending reads the loop's clock. The loop is not
    // owned and must outlive the running stream.
    m->loop = &loop;
    m->pollingIdle = false;
    // What exists at the start is watched without being reported.
    for (Impl::Root& r : m->roots) m->watchRootIfPresent(r, false);
    m->timer = loop.addTimer(kPollSeconds, kPollSeconds, [this] {
        std::vector<Impl::Pending> batch = m->poll();
        if (batch.empty()) return;
        std::vector<const char*> paths;
        std::vector<std::uint32_t> flags;
        std::vector<std::uint64_t> ids;
        for (const Impl::Pending& p : batch) {
            // These pointers refer into batch, so the callback can use them only until it returns.
            paths.push_back(p.path.c_str());
            flags.push_back(p.flags);
            // Ids go on counting across stop and start.
            ids.push_back(m->nextEventId++);
        }
        // The callback may destroy this stream: call a copy, and touch
        // nothing of ours afterwards.
        Callback callback = m->callback;
        callback(batch.size(), paths.data(), flags.data(), ids.data());
    });
    return true;
}

void FileEventStream::stop() {
    // The timer goes first, as its tick uses the inotify object released below. With no timer the
    // rest is harmless, so stop may be called repeatedly.
    if (m->timer != 0) m->loop->removeTimer(m->timer);
    m->timer = 0;
    m->inotify.reset();
    m->watchPath.clear();
    m->pending.clear();
    m->pendingIndex.clear();
    // The roots themselves are kept for a later start.
    for (Impl::Root& r : m->roots) r.watched = false;
}

bool FileEventStream::isRunning() const {
    return m->timer != 0;
}

size_t FileEventStream::watchCount() const {
    return m->watchPath.size();
}

}  // namespace ZT_Platform
