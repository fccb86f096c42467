// A small owner of one inotify instance: non-blocking, close-on-exec, with
// watches by path and a drain of the queued events.
//
// Thread contract: one thread at a time (the file event stream uses it on the
// main run loop only).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace ZT_Platform {

class Inotify {
public:
    struct Event {
        int watch;  // -1 for IN_Q_OVERFLOW
        std::uint32_t mask;
        std::uint32_t cookie;
        std::string_view name;  // empty for events of the watched item itself
    };

    Inotify();  // check isOpen()
    ~Inotify();
    Inotify(const Inotify&) = delete;
    Inotify& operator=(const Inotify&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    // The watch descriptor, or -errno (ENOSPC: the user's watch limit).
    int addWatch(const char* path, std::uint32_t mask);
    void removeWatch(int watch);
    // Reads every event queued now and hands each to `sink`; returns the
    // number of events. Never blocks.
    int drain(const std::function<void(const Event&)>& sink);

private:
    int m_fd = -1;
};

}  // namespace ZT_Platform
