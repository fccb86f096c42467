#include "Platform/ZT_Inotify.h"

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace ZT_Platform {

Inotify::Inotify() : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

Inotify::~Inotify() {
    if (m_fd >= 0) ::close(m_fd);
}

int Inotify::addWatch(const char* path, std::uint32_t mask) {
    if (m_fd < 0) return -EBADF;
    const int wd = ::inotify_add_watch(m_fd, path, mask);
    return wd >= 0 ? wd : -errno;
}

void Inotify::removeWatch(int watch) {
    if (m_fd >= 0) ::inotify_rm_watch(m_fd, watch);
}

int Inotify::drain(const std::function<void(const Event&)>& sink) {
    if (m_fd < 0) return 0;
    // Room for many events per read; an event is at most
    // sizeof(inotify_event) + NAME_MAX + 1 bytes.
    alignas(inotify_event) char buffer[64 * 1024];
    int count = 0;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            break;  // EAGAIN: the queue is empty
        }
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            inotify_event header;
            std::memcpy(&header, buffer + at, sizeof header);
            const char* name = buffer + at + sizeof header;
            Event e{header.wd, header.mask, header.cookie,
                    header.len ? std::string_view(name, ::strnlen(name, header.len))
                               : std::string_view()};
            sink(e);
            ++count;
            at += sizeof(inotify_event) + header.len;
        }
    }
    return count;
}

}  // namespace ZT_Platform
