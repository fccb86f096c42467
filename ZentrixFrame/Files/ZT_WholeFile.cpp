#include "ZentrixFrame/Files/ZT_WholeFile.h"

#include <boost/filesystem/operations.hpp>
#include <fstream>
#include <iterator>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ZT_STD {

namespace {

bool fail(std::string* error, const char* what, int code) {
    if (error) *error = std::string(what) + ": " + std::strerror(code);
    return false;
}

}  // namespace

bool readWholeFile(const boost::filesystem::path& path, std::string& out) {
    out.clear();
    boost::system::error_code ec;
    if (!boost::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path.string(), std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        out.clear();
        return false;
    }
    return true;
}

bool replaceFile(const boost::filesystem::path& path, std::string_view bytes, std::string* error) {
    const std::string target = path.string();
    static std::atomic<unsigned> serial{0};
    const std::string temporary = target + "." + std::to_string(::getpid()) + "." +
                                  std::to_string(serial.fetch_add(1)) + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(error, "open", errno);
    size_t done = 0;
    int code = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            code = errno;
            break;
        }
        done += size_t(n);
    }
    // Without the flush a crash soon after the rename could leave the new
    // name pointing at blocks that never reached the disk.
    if (code == 0 && ::fsync(fd) != 0) code = errno;
    if (::close(fd) != 0 && code == 0) code = errno;
    if (code == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) code = errno;
    if (code != 0) {
        ::unlink(temporary.c_str());
        return fail(error, "write", code);
    }
    return true;
}

}  // namespace ZT_STD
