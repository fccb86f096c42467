#include "ZT_Files/ZT_FileLock.h"

#include "Platform/ZT_LockFile.h"
#include "ZentrixFrame/ZT_Log.h"

ZT_FileLock::~ZT_FileLock() {
    ZT_Platform::unlockFile(m_descriptor);
}

bool ZT_FileLock::lock() {
    if (m_descriptor >= 0) return false;
    const ZT_Platform::LockFileResult r = ZT_Platform::tryLockFile(m_path.c_str());
    if (r.chmodError != 0)
        ZT_STD::printv("could not set privileges to file %s error %d\n", m_path.c_str(),
                       r.chmodError);
    m_descriptor = r.descriptor;
    return m_descriptor >= 0;
}
