// An IBStream over a byte vector in memory: what a host hands to getState
// and setState, and what a plug-in uses to build or parse a state before it
// talks to the host's stream. It can also offer IStreamAttributes (a file
// name and an attribute list), as hosts do when they restore a project or a
// preset file.
//
// Reads past the end deliver what is there and report the count (0 at the
// end) with kResultOk, as the common host streams do: callers check
// numBytesRead. The operations are virtual so that tests can derive streams
// that fail or lie.
//
// Thread contract: main thread (state calls); not for the audio thread,
// since writing grows the vector.
#pragma once

#include "Platform/VST3/ZT_Vst3Message.h"

#include <string>
#include <vector>

namespace ZT_Vst3 {

class MemoryStream : public Object {
public:
    explicit MemoryStream(std::vector<uint8> bytes = {}, bool offerAttributes = false);
    ~MemoryStream() override;
    IBStream* face() { return &m_stream; }

    // IBStream. A negative count or a null buffer with a count answers
    // kInvalidArgument; seeking before the start answers kInvalidArgument
    // and leaves the position.
    virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead);
    virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten);
    virtual tresult seek(int64 pos, int32 mode, int64* result);
    virtual tresult tell(int64* pos);

    // IStreamAttributes (offered only when constructed with offerAttributes).
    tresult getFileName(TChar* name);
    IAttributeList* getAttributes() { return m_attributes->face(); }

    AttributeList& attributes() { return *m_attributes; }
    void setFileName(std::string_view utf8);
    const std::vector<uint8>& bytes() const { return m_bytes; }
    int64 position() const { return m_pos; }
    void rewind() { m_pos = 0; }

private:
    std::vector<uint8> m_bytes;
    int64 m_pos = 0;
    std::u16string m_fileName;
    AttributeList* m_attributes;
    Face<IBStream> m_stream;
    Face<IStreamAttributes> m_streamAttributes;
};

}  // namespace ZT_Vst3
