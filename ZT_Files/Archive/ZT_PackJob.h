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
// - files read at the commit: a folder's larger files are not read when
//   they are added but while libzip commits them, in chunks with pread
//   (ZT_FileArchive::Writer::addFileReadAtCommit): they hold neither memory
//   nor an open file meanwhile, but each makes the next commit longer;
// - bytes: everything held in memory stays below this;
// - a folder's files below `copyFilesBelow` bytes (and every member of a
//   ZIP source) are read into memory at once: for a preset of a few KB
//   that costs less than reading it in the commit.
//
// No file is ever mapped: a file another program cuts while it is packed
// fails its package (read at the commit) or packs as read, never a SIGBUS.
//
// Thread contract: as the job (ZT_SoundsetJobs.h).
#pragma once

#include "ZT_Files/Archive/ZT_SoundsetJobs.h"

#include <cstdint>
#include <limits>

namespace ZT_FileArchive {

struct PackCommitPolicy {
    std::uint64_t maxFilesReadAtCommit = 100;
    std::uint64_t maxHeldBytes = std::numeric_limits<std::uint64_t>::max();
    // A folder's files below this size are read into memory when added.
    std::uint64_t copyFilesBelow = 0;
};

// A commit after every 100 files, whatever their size: the first policy,
// kept for comparison in the benchmark.
inline constexpr PackCommitPolicy kCommitEvery100Files{
    100, std::numeric_limits<std::uint64_t>::max(), 0};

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

// The pack job for one folder or package `source`, into the package
// `archive` named as it is (no extension added): the command line's
// "pack FOLDER NAME". Its place is walked, written and renamed into as the
// job's own packages are.
void packInto(Type type, const boost::filesystem::path& source,
              const boost::filesystem::path& archive, Verbose verbose,
              const std::shared_ptr<Progress>& progress,
              const std::shared_ptr<PackThreadContext>& context);

}  // namespace ZT_FileArchive
