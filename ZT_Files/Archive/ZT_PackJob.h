// The pack job's commit policy, for the job itself, its tests and its
// benchmark (the job as the receiver starts it is `pack` in
// ZT_SoundsetJobs.h, which uses kPackCommitPolicy).
//
// libzip reads the bytes of an added member only when the archive is
// committed, so the job keeps every buffer it added alive until the next
// commit (flush or close). Each flush costs more than the bytes it adds:
// libzip writes the whole archive again (the members committed before are
// copied over), so committing every m of n files writes about n^2 / 2m
// members' bytes in all. The policy bounds what the job holds, and commits
// only when a bound is reached:
//
// - open files: a folder's files are memory maps, and each map keeps its
//   file open; a plug-in host may allow only 1,024 open files in all;
// - bytes: everything held (maps and copies) stays below this;
// - small mapped files are copied into memory and their map closed at
//   once, so they hold no file open (for a preset of a few KB the copy
//   costs less than the open and close of its map).
//
// Thread contract: as the job (ZT_SoundsetJobs.h).
#pragma once

#include "ZT_Files/Archive/ZT_SoundsetJobs.h"

#include <cstdint>
#include <limits>

namespace ZT_FileArchive {

struct PackCommitPolicy {
    std::uint64_t maxOpenFiles = 100;
    std::uint64_t maxHeldBytes = std::numeric_limits<std::uint64_t>::max();
    // Mapped files below this size are copied and their map closed.
    std::uint64_t copyFilesBelow = 0;
};

// A commit after every 100 files, whatever their size: the first policy,
// kept for comparison in the benchmark.
inline constexpr PackCommitPolicy kCommitEvery100Files{100, std::numeric_limits<std::uint64_t>::max(),
                                                       0};

// The job's policy (bench/bench_SoundsetPack.cpp measured it; figures in
// ZT_PackJob.cpp).
extern const PackCommitPolicy kPackCommitPolicy;

// `pack` with an explicit commit policy. With verbose 0 each commit is
// logged ("pack: committed {} files to '{}'.").
void packWithPolicy(Type type, const std::vector<boost::filesystem::path>& sources,
                    const std::optional<boost::filesystem::path>& destination, Verbose verbose,
                    const std::shared_ptr<Progress>& progress,
                    const std::shared_ptr<PackThreadContext>& context,
                    const PackCommitPolicy& policy);

}  // namespace ZT_FileArchive
