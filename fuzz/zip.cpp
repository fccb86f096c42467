// ZIP packages (".vorn-soundset", ".zip"): the file read through the ZIP
// reader (directory, "config.json" into the reader's values), judged by the
// archive limits (confined entry paths, member count and total size, free
// space), every member read back with its size and CRC-32 checks, and then
// the whole package verified as the verify job does before a pack.
//
// Bounded work: a ZIP directory may declare members of up to the reader's
// 1 GiB entry limit, and the reader reserves a member's declared size (up
// to 16 MiB) and clears 1 MiB steps ahead of the bytes inflated: slow
// under the sanitizers, not wrong (a 3.7 KB package whose config.json
// declared 4 MB took 0.3 s). The target reads members with a 256 KiB limit
// of its own, and hands the package to the verify job (which reads with
// the reader's default limit) only when the declared sizes add up to at
// most 256 KiB; a member that inflates beyond its declared size is refused
// by the reader as soon as it does.
#include "ZT_Files/Archive/ZT_ArchiveLimits.h"
#include "ZT_Files/Archive/ZT_ArchiveProgress.h"
#include "ZT_Files/Archive/ZT_SoundsetJobs.h"
#include "ZT_Files/Archive/ZT_VerifyThreadContext.h"
#include "ZT_Files/Archive/ZT_ZipArchiveReader.h"
#include "fuzz/ZT_FuzzSupport.h"
#include "fuzz/ZT_FuzzTarget.h"

#include <boost/filesystem/path.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fuzz_zip {

constexpr std::uint64_t kMemberLimit = std::uint64_t(256) << 10;
constexpr std::uint64_t kVerifyLimit = std::uint64_t(256) << 10;

// Reads every member; answers whether the package is small enough to verify.
bool readPackage(const boost::filesystem::path& path) {
    ZT_FileArchive::ZIP::Reader reader;
    reader.setEntryByteLimit(kMemberLimit);
    if (!reader.load(path)) return false;
    const boost::filesystem::path target =
        boost::filesystem::path(ZT_Fuzz::scratchHome()) / "target";
    // Plenty of room, asked of no file system: the answer must not depend on
    // the machine.
    const std::string refusal = ZT_FileArchive::checkPackage(
        reader, target, {}, [](const boost::filesystem::path&) -> std::optional<std::uint64_t> {
            return std::uint64_t(1) << 40;
        });
    std::uint64_t declared = 0;
    const std::vector<ZT_FileArchive::Entry> entries = reader.getEntries();
    for (const ZT_FileArchive::Entry& entry : entries) {
        declared += entry.size;
        if (entry.isFolder || entry.isLink) continue;
        const std::optional<ZT_FileArchive::Buffer> bytes = reader.loadEntry(entry.path);
        (void)bytes;
    }
    reader.close();
    (void)refusal;
    return declared <= kVerifyLimit;
}

}  // namespace fuzz_zip

ZT_FUZZ_TARGET(zip) {
    const boost::filesystem::path path = ZT_Fuzz::writeInput("fuzz.vorn-soundset", data, size);
    if (!fuzz_zip::readPackage(path)) return 0;
    auto context = std::make_shared<ZT_FileArchive::VerifyThreadContext>();
    context->makerName = "Vorn";
    context->productName = "Pulsemire";
    context->alternativeName = "Pulsemire";
    context->isSynth = true;
    auto progress = std::make_shared<ZT_FileArchive::SharedProgress>();
    ZT_FileArchive::verifyArchive({path}, 1, progress, context);
    if (!progress->isFinished()) __builtin_trap();
    return 0;
}
