// ZT_ArchiveReceiver: the Shift drops, verify-then-pack of soundset source
// folders and unpacking of soundset packages.
#include "ZT_View/ZT_ArchiveReceiver.h"

#include "ZT_Files/Archive/ZT_ArchiveLog.h"

void ZT_ArchiveReceiver::startVerifyAndPack(const std::vector<boost::filesystem::path>&) {
    ZT_FileArchive::detail::logText("ERROR[pack]: packing is not available in this build.");
}

void ZT_ArchiveReceiver::startUnpack(const std::vector<boost::filesystem::path>&) {
    ZT_FileArchive::detail::logText("ERROR[unpack]: unpacking is not available in this build.");
}
