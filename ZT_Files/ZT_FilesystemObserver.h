// Watching folders for what users do to them outside the program: items
// created, removed, modified, renamed within a folder or moved to another,
// delivered in batches that begin with beginEvents and end with
// endEvents(inconclusive). An inconclusive batch held changes that could not
// be told apart (an overflow of the kernel's queue, a rename that cannot be
// paired, a permission change); the listener is expected to rescan.
//
// FSEventObserver takes its events from a FileEventStream (inotify) on a run
// loop, by default the main run loop, and also follows symbolic links inside
// the watched folders: it watches each link's target and reports its events
// under the link's path, the one the caller asked for.
//
// The stream reports changes made by this program too (inotify does not tell
// who made a change), whatever reportOwnEvents says; listeners must take an
// event for a change they made themselves in their stride.
//
// Thread contract: everything (observe, stop, restart, listener changes,
// destruction, delivery) on the owner thread of the observer's run loop, the
// main thread. No locks. A listener may add or remove listeners, or destroy
// the observer, from inside a delivery; only the listeners present at a
// delivery step are called, and a destroyed observer delivers nothing more.
#pragma once

#include "Platform/ZT_RunLoop.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ZT_Platform {
class FileEventStream;
}

namespace ZT_FilesystemObserver {

enum class ItemKind : int { File = 0, Directory = 1 };

// The platform's event flags by name, in ascending bit order, joined by
// ", ". Unknown bits are left out and logged ("ERROR: flags {:#b} contain
// unmapped flags {:#x}").
std::string flagsToText(std::uint32_t flags);

class Listener {
public:
    virtual void fileCreated(const std::string& path, ItemKind kind) = 0;
    virtual void fileRemoved(const std::string& path, ItemKind kind) = 0;
    virtual void fileModified(const std::string& path, ItemKind kind) = 0;
    virtual void fileRenamed(const std::string& oldPath, const std::string& newPath,
                             ItemKind kind) = 0;
    virtual void fileMoved(const std::string& oldPath, const std::string& newPath,
                           ItemKind kind) = 0;
    virtual void beginEvents() = 0;
    virtual void endEvents(bool inconclusive) = 0;

protected:
    // Listeners are never owned or deleted through this interface.
    ~Listener() = default;
};

class Observer {
public:
    virtual ~Observer() = default;
    // Starts watching `paths`, replacing what was watched before; true when
    // a stream was started.
    virtual bool observe(const std::vector<std::string>& paths) = 0;
    virtual bool observe(const std::string& path);
    // Stops watching; always true.
    virtual bool stop() = 0;
    // Appends a listener unless it is present already.
    virtual void addListener(Listener* listener);
    // Removes its first occurrence; unknown listeners are ignored.
    virtual void removeListener(Listener* listener);
    // observe() of the roots kept by the last observe().
    virtual bool restart() = 0;

protected:
    std::vector<Listener*> m_listeners;
};

class FSEventObserver : public Observer {
public:
    FSEventObserver(double latency, bool reportOwnEvents,
                    ZT_Platform::RunLoop& loop = ZT_Platform::RunLoop::main());
    ~FSEventObserver() override;

    using Observer::observe;
    bool observe(const std::vector<std::string>& paths) override;
    bool stop() override;
    bool restart() override;

    // One batch of the stream: classifies the events, pairs renames and
    // delivers the result to the listeners. Public so that a batch with given
    // flags can be replayed.
    void eventCallback(size_t count, const char* const* paths, const std::uint32_t* flags,
                       const std::uint64_t* ids);

    bool isRunning() const { return m_stream != nullptr; }
    // The watched paths that were existing folders at the last observe().
    const std::vector<std::string>& roots() const { return m_roots; }
    // (target, link path) of the symbolic links followed.
    const std::vector<std::pair<std::string, std::string>>& symbolicLinkMapping() const {
        return m_mapping;
    }

    const double latency;
    const bool reportOwnEvents;

private:
    struct Record;
    std::string mapPath(const std::string& path) const;
    ItemKind kindOf(const std::string& mappedPath, std::uint32_t flags) const;
    void deliver(const std::vector<Record>& records, bool inconclusive);

    ZT_Platform::RunLoop& m_loop;
    std::unique_ptr<ZT_Platform::FileEventStream> m_stream;
    std::vector<std::string> m_roots;
    std::vector<std::pair<std::string, std::string>> m_mapping;
    // Cleared at destruction, so a delivery in progress notices it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace ZT_FilesystemObserver
