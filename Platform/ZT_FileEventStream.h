// A file-system event stream on inotify: our stand-in for the platform's
// event streams that the file-system observer was designed around. It watches
// folder trees and reports per-item events with the platform's flag bits,
// coalesced per path and delivered in batches on a run loop.
//
// How the inotify events become flags:
//   IN_CREATE        ItemCreated   (a new folder is watched at once, and what
//                                   it already holds is reported as created,
//                                   so "mkdir -p a/b/c" or a copied tree
//                                   loses nothing to the race)
//   IN_DELETE        ItemRemoved
//   IN_MODIFY        ItemModified
//   IN_ATTRIB        ItemInodeMetaMod
//   IN_MOVED_FROM/TO ItemRenamed   (once for the old, once for the new path;
//                                   folders moved in are watched, folders
//                                   moved out are no longer)
//   a watched root deleted or moved away: ItemRemoved / ItemRenamed on the
//                                   root; a missing root is looked for at
//                                   every poll and reported as ItemCreated
//                                   when it appears
//   IN_Q_OVERFLOW    MustScanSubDirs | KernelDropped on every root, and the
//                    trees are walked again for folders whose watch was lost
//   watch limit hit  MustScanSubDirs | UserDropped on the folder left out
//   IN_UNMOUNT       Unmount
// plus ItemIsFile, ItemIsDir or ItemIsSymlink (from lstat at the time the
// event is read, or from IN_ISDIR when the item is gone). Symbolic links
// inside a tree are not followed, as on the platform; the observer watches
// link targets itself.
//
// Batching: events are read from the kernel every kPollSeconds while they
// come or wait for their delivery, and every kIdlePollSeconds after a read
// that found nothing with nothing waiting (a missing root is looked for as
// often). Flags of the same path are OR-ed within a batch (a file created
// and removed inside one batch carries both flags), paths keep the order of
// their first event. A batch is delivered `latency` seconds after its first
// event; with NoDefer, at once when the last delivery is at least `latency`
// ago, else `latency` after the last delivery.
//
// IgnoreSelf cannot be honoured: inotify does not say which process made a
// change, so the stream reports the program's own changes too.
//
// Thread contract: construct anywhere; start, stop and destroy on the owner
// thread of the run loop given to start(). The callback runs on that thread
// and may stop or destroy the stream.
#pragma once

#include "Platform/ZT_RunLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ZT_Platform {

// The platform's event flag bits.
namespace FileEventFlag {
inline constexpr std::uint32_t MustScanSubDirs = 0x1;
inline constexpr std::uint32_t UserDropped = 0x2;
inline constexpr std::uint32_t KernelDropped = 0x4;
inline constexpr std::uint32_t EventIdsWrapped = 0x8;
inline constexpr std::uint32_t HistoryDone = 0x10;
inline constexpr std::uint32_t RootChanged = 0x20;
inline constexpr std::uint32_t Mount = 0x40;
inline constexpr std::uint32_t Unmount = 0x80;
inline constexpr std::uint32_t ItemCreated = 0x100;
inline constexpr std::uint32_t ItemRemoved = 0x200;
inline constexpr std::uint32_t ItemInodeMetaMod = 0x400;
inline constexpr std::uint32_t ItemRenamed = 0x800;
inline constexpr std::uint32_t ItemModified = 0x1000;
inline constexpr std::uint32_t ItemFinderInfoMod = 0x2000;
inline constexpr std::uint32_t ItemChangeOwner = 0x4000;
inline constexpr std::uint32_t ItemXattrMod = 0x8000;
inline constexpr std::uint32_t ItemIsFile = 0x10000;
inline constexpr std::uint32_t ItemIsDir = 0x20000;
inline constexpr std::uint32_t ItemIsSymlink = 0x40000;
inline constexpr std::uint32_t ItemIsOwnEvent = 0x80000;
inline constexpr std::uint32_t ItemIsHardLink = 0x100000;
inline constexpr std::uint32_t ItemIsLastHardLink = 0x200000;
inline constexpr std::uint32_t ItemCloned = 0x400000;
}  // namespace FileEventFlag

// The platform's stream creation flags.
namespace FileEventStreamFlag {
inline constexpr std::uint32_t NoDefer = 0x2;
inline constexpr std::uint32_t WatchRoot = 0x4;
inline constexpr std::uint32_t IgnoreSelf = 0x8;
inline constexpr std::uint32_t FileEvents = 0x10;
}  // namespace FileEventStreamFlag

class FileEventStream {
public:
    // One batch: `count` events, each a UTF-8 path, its flags and its id.
    using Callback = std::function<void(size_t count, const char* const* paths,
                                        const std::uint32_t* flags, const std::uint64_t* ids)>;

    static constexpr double kPollSeconds = 0.05;
    // Each stream read its queue 20 times a second whenever the loop ran
    // (an open editor's frame timer runs it), most often finding nothing;
    // a first event now waits at most this long to be read, against the
    // second of latency the preset folders' streams give their batches.
    static constexpr double kIdlePollSeconds = 0.25;

    FileEventStream(std::vector<std::string> paths, double latencySeconds,
                    std::uint32_t createFlags, Callback callback);
    ~FileEventStream();
    FileEventStream(const FileEventStream&) = delete;
    FileEventStream& operator=(const FileEventStream&) = delete;

    // Watches the paths from now on; false when inotify is not available.
    bool start(RunLoop& loop);
    void stop();
    bool isRunning() const;
    // Number of inotify watches held (for tests and diagnostics).
    size_t watchCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace ZT_Platform
