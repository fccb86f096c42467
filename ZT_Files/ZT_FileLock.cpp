/*
 * Both lock calls end in take, which asks the platform layer for a descriptor and keeps it as the
 * sign of ownership: zero or above means held, and the destructor passes it back.
 */
#include "ZT_Files/ZT_FileLock.h"

#include "Platform/ZT_LockFile.h"
#include "ZentrixFrame/Files/ZT_LockFiles.h"
#include "ZentrixFrame/ZT_Log.h"

ZT_FileLock::~ZT_FileLock() {
    ZT_Platform::unlockFile(m_descriptor);
}

bool ZT_FileLock::lock() {
    return take(std::chrono::milliseconds(0));
}

bool ZT_FileLock::lockWaiting(std::chrono::milliseconds patience) {
    return take(patience);
}

bool ZT_FileLock::take(std::chrono::milliseconds patience) {
    // Trying again while holding the lock would overwrite the descriptor that the destructor has
    // to release.
    if (m_descriptor >= 0) return false;
    const ZT_Platform::LockFileResult r = ZT_Platform::lockFileWaiting(m_path.c_str(), patience);
    if (r.chmodError != 0)
        ZT_STD::printv("could not set privileges to file %s error %d\n", m_path.c_str(),
                       r.chmodError);
    const std::string problem = ZT_STD::lockFileProblem(m_path, r);
    // Said once, not at every retry of the owner's timer.
    if (!problem.empty() && problem != m_problem)
        ZT_STD::printv("%s", ("Not locked: " + problem).c_str());
    // A try without a problem stores the empty text, so the same reason is logged again if it
    // returns later.
    m_problem = problem;
    m_descriptor = r.descriptor;
    return m_descriptor >= 0;
}
