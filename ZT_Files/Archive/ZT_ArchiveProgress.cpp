/*
 * Publishes status texts by appending to the deque first and storing the pointer second, starting
 * with one empty text so the pointer is never null.
 */
#include "ZT_Files/Archive/ZT_ArchiveProgress.h"

namespace ZT_FileArchive {

SharedProgress::SharedProgress() : m_messages(1) {
    m_newest.store(m_messages.back().c_str());
}

void SharedProgress::addMessage(const std::string& message) {
    if (message == m_newest.load(std::memory_order_relaxed)) return;
    m_messages.push_back(message);
    m_newest.store(m_messages.back().c_str(), std::memory_order_release);
}

}  // namespace ZT_FileArchive
