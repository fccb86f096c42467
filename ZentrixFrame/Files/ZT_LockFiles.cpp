/*
 * Turns the fields of a lock attempt's result into one sentence for the user, testing the refused
 * file type first, then the open error, then the lock error, so the earliest obstacle is named.
 */
#include "ZentrixFrame/Files/ZT_LockFiles.h"

#include <cstring>

#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/ZT_Strings.h"

namespace ZT_STD {

std::string lockFileProblem(const std::string& path, const ZT_Platform::LockFileResult& result) {
    const std::string named = quotedFileName(path);
    if (result.refusedType != 0)
        return named + " is " + fileKindName(result.refusedType) + ", not a regular file";
    if (result.openError != 0)
        return named + " cannot be made or opened: " + std::strerror(result.openError);
    if (result.lockError != 0)
        return named + " cannot be locked: " + std::strerror(result.lockError);
    return {};
}

}  // namespace ZT_STD
