/*
 * Serves reads and writes from one byte vector through a single cursor, which read, write and seek
 * move and tell reports. Arguments are checked before the cursor or the bytes change, so a refused
 * call leaves both as they were. The attribute list is a separate counted object, created with the
 * stream and released with it.
 */
#include "Platform/VST3/ZT_Vst3MemoryStream.h"

#include "Platform/VST3/ZT_Vst3String.h"

#include <algorithm>
#include <limits>

namespace ZT_Vst3 {

MemoryStream::MemoryStream(std::vector<uint8> bytes, bool offerAttributes)
    : m_bytes(std::move(bytes)),
      m_attributes(new AttributeList),
      m_stream(&Bind::kBStream<MemoryStream>, this),
      m_streamAttributes(&Bind::kStreamAttributes<MemoryStream>, this) {
    addFace(IBStream::iid, &m_stream);
    if (offerAttributes) addFace(IStreamAttributes::iid, &m_streamAttributes);
}

MemoryStream::~MemoryStream() {
    m_attributes->release();
}

tresult MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
    if (numBytesRead) *numBytesRead = 0;
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0)) return kInvalidArgument;
    const int64 size = static_cast<int64>(m_bytes.size());
    // A seek may leave the cursor past the end, making size - m_pos negative; the clamp turns that
    // into 0. With 10 bytes, cursor 8 and a request for 4, n is 2.
    const int64 n = std::max<int64>(0, std::min<int64>(numBytes, size - m_pos));
    if (n > 0) std::memcpy(buffer, m_bytes.data() + m_pos, static_cast<std::size_t>(n));
    m_pos += n;
    if (numBytesRead) *numBytesRead = static_cast<int32>(n);
    return kResultOk;
}

tresult MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
    if (numBytesWritten) *numBytesWritten = 0;
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0)) return kInvalidArgument;
    const int64 end = m_pos + numBytes;
    if (end > std::numeric_limits<int32>::max()) return kOutOfMemory;
    // Growing from a cursor past the end zero-fills the gap: 4 bytes, cursor 10 and a write of 2
    // give 12 bytes, with 4 to 9 zero.
    if (end > static_cast<int64>(m_bytes.size())) m_bytes.resize(static_cast<std::size_t>(end));
    if (numBytes > 0)
        std::memcpy(m_bytes.data() + m_pos, buffer, static_cast<std::size_t>(numBytes));
    m_pos = end;
    if (numBytesWritten) *numBytesWritten = numBytes;
    return kResultOk;
}

tresult MemoryStream::seek(int64 pos, int32 mode, int64* result) {
    int64 base = 0;
    switch (mode) {
        case kIBSeekSet:
            base = 0;
            break;
        case kIBSeekCur:
            base = m_pos;
            break;
        case kIBSeekEnd:
            base = static_cast<int64>(m_bytes.size());
            break;
        default:
            return kInvalidArgument;
    }
    // Comparing against the bounds first keeps base + pos from overflowing on an extreme pos. With
    // base 10, -10 is accepted and -11 refused.
    if (pos < -base || pos > std::numeric_limits<int32>::max() - base) return kInvalidArgument;
    m_pos = base + pos;
    if (result) *result = m_pos;
    return kResultOk;
}

tresult MemoryStream::tell(int64* pos) {
    if (pos == nullptr) return kInvalidArgument;
    *pos = m_pos;
    return kResultOk;
}

tresult MemoryStream::getFileName(TChar* name) {
    if (name == nullptr) return kInvalidArgument;
    if (m_fileName.empty()) return kResultFalse;
    // The limit counts UTF-16 units including the NUL, so name needs room for 128.
    copyUtf16(std::u16string_view(m_fileName), name, 128);
    return kResultOk;
}

void MemoryStream::setFileName(std::string_view utf8) {
    m_fileName = toUtf16(utf8);
}

}  // namespace ZT_Vst3
