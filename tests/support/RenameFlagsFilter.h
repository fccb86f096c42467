// A kernel that does not understand renameat2's flags, stood in for by a
// seccomp filter on one thread of the test: every renameat2 on that thread
// fails with the error number given (ENOSYS: a kernel before 3.15;
// EINVAL: a file system that takes no flags), while plain renames go
// through. The filter lives and dies with the thread; the test's other
// threads never see it.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace ZT_Test {

// Runs `work` on a thread of its own whose renameat2 calls fail with
// `answer`. Empty when it ran, else why the filter could not be set (for
// GTEST_SKIP).
inline std::string withRenameFlagsAnswered(int answer, const std::function<void()>& work) {
#if defined(__x86_64__)
    constexpr std::uint32_t arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t arch = AUDIT_ARCH_AARCH64;
#else
    return "no seccomp filter for this machine's system calls";
#endif
    std::string problem;
    std::thread filtered([&] {
        sock_filter program[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (std::uint32_t(answer) & 0xFFFF)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        const sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]),
                                program};
        // Both are set on this thread only (no SECCOMP_FILTER_FLAG_TSYNC).
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) != 0) {
            problem = "seccomp filter refused (errno " + std::to_string(errno) + ")";
            return;
        }
        work();
    });
    filtered.join();
    return problem;
}

}  // namespace ZT_Test
