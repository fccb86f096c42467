// Reads the binary data section of a patch text (format: ZT_PatchCodec.h)
// back into the chunk bytes.
//
// Patch texts come from anywhere (presets, host projects), so the decoder
// trusts nothing in them: every read stays inside the given text, the output
// never grows past the byte total its "$$$$" line declares (checked before
// every write, not afterwards), and a broken section gives a log line and no
// chunk source, while the text's parameter lines still apply.
//
// Every "$$$$" with at least 50 characters behind it starts a candidate; a
// later valid section replaces an earlier one. The whole search is linear in
// the text: the '?' and '=' look-ups and the checksum sums run on cursors
// that only move forward, and a "$$$$" followed by another "$$$$" before its
// body leaves that body to the later marker.
//
// Thread contract: the patch reader's thread. One decoder per reading level
// (nested reads use their own); its buffers only grow, and the decoded bytes
// stay valid until its next decode().
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ZT_PatchDecoder {
public:
    enum class Status {
        Decoded,          // a section was decoded: data() and size() hold it
        NoSection,        // no "$$$$" candidate at all
        BadByteTotal,     // "$$$$" not followed by a positive number
        ByteTotalTooBig,  // more than kMaxByteTotal
        NoBody,           // no '?' or no '=' behind the marker
        ChecksumMismatch,
        BadHeader,   // a group of 16 letters, too many references, or no '!'
        BadElement,  // a character where no element may stand
        Overrun,     // more bytes than the declared total
    };

    // Looks for data sections in text[0 .. length), which ends at its first
    // NUL if it has one. Returns Decoded when one decoded (the last valid one
    // wins), otherwise the failure of the last candidate tried, or NoSection.
    // Failures are logged.
    Status decode(const char* text, size_t length);

    // The decoded chunk bytes of the last successful decode(), or nullptr
    // and 0 after a decode() that found no valid section. Mutable: the chunk
    // lookup converts byte-reversed chunks in place.
    uint8_t* data() { return m_size > 0 ? m_bytes.data() : nullptr; }
    size_t size() const { return m_size; }

private:
    struct Text;
    Status decodeSection(Text& text, size_t marker);
    Status decodeBody(const Text& text, size_t start, size_t equals, size_t byteTotal);

    std::vector<uint8_t> m_bytes;  // the chunk source of the last valid section
    std::vector<uint8_t> m_spare;  // where a later candidate is decoded
    size_t m_size = 0;
    size_t m_spareSize = 0;
};
