/*
 * Writes and reads the sound info map, whose scalar keys live in the base class's properties and
 * whose three lists are members here. pack validates, then writes header, properties and lists;
 * unpackArray takes the lists back in by key.
 */
#include "ZT_Files/NKS/SoundInfoChunk.h"

#include "ZT_Files/NKS/MsgPackForms.h"
#include "ZT_Files/NKS/ZT_Exception.h"
#include "ZentrixFrame/ZT_Log.h"

#include <msgpack.hpp>

namespace {

// Reads an array of strings; any other element is msgpack-c's type error.
void appendStrings(const msgpack::object& array, std::vector<std::string>& to) {
    for (uint32_t i = 0; i < array.via.array.size; ++i) {
        to.push_back(array.via.array.ptr[i].as<std::string>());
    }
}

}  // namespace

SoundInfoChunk::SoundInfoChunk() : MsgPackChunk(&NKS_Key::SoundInfo::modes) {}

size_t SoundInfoChunk::pack(std::string& out) {
    doValidateState();
    const size_t start = out.size();
    // The header states the number of pairs up front, so this count must match what is written
    // below. Four properties with types but no modes give 4 + 1 + 1 + 0 = 6; the bank chain counts
    // in every case.
    const size_t entries =
        properties.size() + 1 + (types.empty() ? 0 : 1) + (modes.empty() ? 0 : 1);
    MsgPackForms::packMapHeader(out, entries);
    packProperties(out);
    MsgPackForms::packString(out, NKS_Key::SoundInfo::bankchain.getName());
    packStringArray(bankChain, out);
    if (!types.empty()) {
        MsgPackForms::packString(out, NKS_Key::SoundInfo::types.getName());
        MsgPackForms::packArrayHeader(out, types.size());
        for (const std::vector<std::string>& entry : types) packStringArray(entry, out);
    }
    if (!modes.empty()) {
        MsgPackForms::packString(out, NKS_Key::SoundInfo::modes.getName());
        packStringArray(modes, out);
    }
    // Counts only the bytes added here, as `out` may already hold data.
    return out.size() - start;
}

bool SoundInfoChunk::validate() {
    // front() is undefined on an empty vector, so empty() has to be tested first.
    if (bankChain.empty() || bankChain.front().empty()) {
        throw ValueNotSetException("bankChain has to have at least one entry\n");
    }
    return true;
}

MsgPackKeyValuePairDefinition* SoundInfoChunk::getSubChunkDefinition(const std::string&) {
    return nullptr;
}

bool SoundInfoChunk::unpackArray(const std::string& key, const msgpack::object& array) {
    // The lists are appended to, not replaced, so reading into a filled chunk adds to its entries.
    // The caller must pass an array object, since `via.array` is read without a type check.
    if (key == NKS_Key::SoundInfo::bankchain.getName()) {
        // Reading keeps every entry; only the setters stop at three.
        appendStrings(array, bankChain);
    } else if (key == NKS_Key::SoundInfo::modes.getName()) {
        appendStrings(array, modes);
    } else if (key == NKS_Key::SoundInfo::types.getName()) {
        for (uint32_t i = 0; i < array.via.array.size; ++i) {
            const msgpack::object& inner = array.via.array.ptr[i];
            // An entry is a type and an optional sub-type; an empty one has
            // no type and is refused like a non-string. Strings after the
            // second are ignored.
            if (inner.type != msgpack::type::ARRAY || inner.via.array.size == 0) {
                throw msgpack::type_error();
            }
            std::vector<std::string> entry;
            // ["Bass", "Sub", 7] yields {"Bass", "Sub"}: the loop stops before the third element,
            // so its type is not looked at either.
            for (uint32_t j = 0; j < inner.via.array.size && j < 2; ++j) {
                entry.push_back(inner.via.array.ptr[j].as<std::string>());
            }
            types.push_back(std::move(entry));
        }
    } else {
        ZT_STD::printv("Error: unexpected array, key %s", key.c_str());
        return false;
    }
    return true;
}
