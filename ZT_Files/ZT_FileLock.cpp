#include "ZT_Files/ZT_FileLock.h"

#include "Platform/ZT_LockFile.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Strings.h"

ZT_FileLock::~ZT_FileLock() {
    ZT_Platform::unlockFile(m_descriptor);
}

bool ZT_FileLock::lock() {
    if (m_descriptor >= 0) return false;
    const ZT_Platform::LockFileResult r = ZT_Platform::tryLockFile(m_path.c_str());
    if (r.chmodError != 0)
        ZT_STD::printv("could not set privileges to file %s error %d\n", m_path.c_str(),
                       r.chmodError);
    // Said once, not at every retry of the owner's timer.
    if (r.refusedType != 0 && r.refusedType != m_refusedType) {
        ZT_STD::printv("%s", ("Not locked: " + ZT_STD::quotedFileName(m_path) + " is " +
                              ZT_STD::fileKindName(r.refusedType) + ", not a regular file")
                                 .c_str());
    }
    m_refusedType = r.refusedType;
    m_descriptor = r.descriptor;
    return m_descriptor >= 0;
}
