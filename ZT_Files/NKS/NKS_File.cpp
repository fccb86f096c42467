#include "ZT_Files/NKS/NKS_File.h"

#include "ZT_Files/NKS/NKS_Data.h"
#include "ZT_Files/NKS/ZT_Exception.h"

#include <RIFF.h>

#include <cstring>
#include <memory>

namespace {

// A chunk ID as libgig holds it: the four bytes in file order, read as a
// little-endian word.
constexpr uint32_t riffId(const char (&id)[5]) {
    return uint32_t(uint8_t(id[0])) | uint32_t(uint8_t(id[1])) << 8 |
           uint32_t(uint8_t(id[2])) << 16 | uint32_t(uint8_t(id[3])) << 24;
}

constexpr uint32_t formNIKS = riffId("NIKS");
constexpr uint64_t versionWordSize = 4;

uint32_t readLittleEndian32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

void writeLittleEndian32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The four chunks, in the order they are read and written.
struct ChunkRole {
    uint32_t id;
    const char* name;
};
constexpr ChunkRole soundInfoRole{riffId("NISI"), "NISI"};
constexpr ChunkRole controllerRole{riffId("NICA"), "NICA"};
constexpr ChunkRole pluginInfoRole{riffId("PLID"), "PLID"};
constexpr ChunkRole pluginStateRole{riffId("PCHK"), "PCHK"};

RIFF::Chunk* findChunk(RIFF::File& riff, const ChunkRole& role) {
    RIFF::Chunk* chunk = riff.GetSubChunk(role.id);
    if (chunk == nullptr) {
        throw FormatException(formatMessage("Broken NKS file (missing %s chunk)", role.name));
    }
    return chunk;
}

// The body of a chunk read from a file, released when it goes.
class LoadedBody {
public:
    LoadedBody(RIFF::File& riff, const ChunkRole& role) : chunk(findChunk(riff, role)) {
        size = chunk->GetSize();
        // A body that claims more than the file holds would be allocated at
        // the claimed size by libgig and read short.
        const uint64_t start = chunk->GetFilePos() - chunk->GetPos();
        const uint64_t fileSize = riff.GetCurrentFileSize();
        if (size > fileSize || start > fileSize - size) {
            throw FormatException(formatMessage("Broken NKS file (truncated %s chunk)", role.name));
        }
        if (size < versionWordSize) {
            throw FormatException(formatMessage("Broken NKS file (%s chunk too short)", role.name));
        }
        bytes = static_cast<const uint8_t*>(chunk->LoadChunkData());
        if (bytes == nullptr) {
            throw FormatException(formatMessage("Broken NKS file (truncated %s chunk)", role.name));
        }
    }
    ~LoadedBody() { chunk->ReleaseChunkData(); }
    LoadedBody(const LoadedBody&) = delete;
    LoadedBody& operator=(const LoadedBody&) = delete;

    uint32_t version() const { return readLittleEndian32(bytes); }
    const uint8_t* payload() const { return bytes + versionWordSize; }
    uint64_t payloadSize() const { return size - versionWordSize; }

private:
    RIFF::Chunk* chunk;
    const uint8_t* bytes = nullptr;
    uint64_t size = 0;
};

// Sizes the chunk to the version word and `n` bytes, and fills it.
void fillChunk(RIFF::File& riff, const ChunkRole& role, uint32_t version, const void* bytes,
               uint64_t n) {
    RIFF::Chunk* chunk = findChunk(riff, role);
    chunk->Resize(versionWordSize + n);
    auto* body = static_cast<uint8_t*>(chunk->LoadChunkData());
    writeLittleEndian32(body, version);
    if (n > 0) std::memcpy(body + versionWordSize, bytes, n);
}

// Calls fn(role, chunk, version field) for "NISI", "NICA" and "PLID", in
// that order.
template <typename Fn>
void forEachMapChunk(NKS_File& file, Fn fn) {
    fn(soundInfoRole, file.data->soundInfo, file.soundInfoVersion);
    fn(controllerRole, file.data->controllerAssignments, file.controllerAssignmentVersion);
    fn(pluginInfoRole, file.data->pluginInfo, file.pluginInfoVersion);
}

}  // namespace

NKS_File::NKS_File(RIFF::File* riff, NKS_Data* data) : riff(riff), data(data) {
    if (data == nullptr) throw NullPointerException("NULL pointer reference to NKS_Data object");
    if (riff == nullptr) throw NullPointerException("NULL pointer reference to RIFF::File object");
    if (riff->GetListType() != formNIKS) throw FormatException("Not a NKS file");
}

NKS_File::~NKS_File() = default;

void NKS_File::readChunks() {
    try {
        readAll();
    } catch (const RIFF::Exception& e) {
        throw FormatException(e.Message);
    }
}

void NKS_File::readAll() {
    // libgig lists the chunks up to the RIFF size the header announces; that
    // must lie inside the file (12 bytes of RIFF header and form type come
    // before the chunks).
    if (!riff->IsNew() && uint64_t(riff->GetSize()) + 12 > riff->GetCurrentFileSize()) {
        throw FormatException("Broken NKS file (truncated)");
    }
    forEachMapChunk(*this, [this](const ChunkRole& role, MsgPackChunk& chunk, uint32_t& version) {
        LoadedBody body(*riff, role);
        version = body.version();
        chunk.unpack(body.payload(), body.payloadSize());
    });
    LoadedBody state(*riff, pluginStateRole);
    pluginStateVersion = state.version();
    data->setPluginState(state.payload(), state.payloadSize());
}

void NKS_File::writeChunks(const std::string& path) {
    try {
        writeAll(path);
    } catch (const RIFF::Exception& e) {
        throw ZT_Exception(e.Message);
    }
}

void NKS_File::writeAll(const std::string& path) {
    for (const ChunkRole* role :
         {&soundInfoRole, &controllerRole, &pluginInfoRole, &pluginStateRole}) {
        if (riff->GetSubChunk(role->id) == nullptr) riff->AddSubChunk(role->id, versionWordSize);
    }
    forEachMapChunk(*this, [this](const ChunkRole& role, MsgPackChunk& chunk, uint32_t& version) {
        std::string stream;
        chunk.pack(stream);
        fillChunk(*riff, role, version, stream.data(), stream.size());
    });
    fillChunk(*riff, pluginStateRole, pluginStateVersion, data->pluginState.get(),
              data->pluginStateSize);
    riff->Save(path);
}

void NKS_File::readFile(const std::string& path, NKS_Data& data) {
    std::unique_ptr<RIFF::File> riff;
    try {
        riff = std::make_unique<RIFF::File>(path);
    } catch (const RIFF::Exception& e) {
        throw FormatException(e.Message);
    }
    NKS_File file(riff.get(), &data);
    file.readChunks();
}

void NKS_File::writeFile(const std::string& path, NKS_Data& data) {
    RIFF::File riff(formNIKS);
    NKS_File file(&riff, &data);
    file.writeChunks(path);
}
