/*
 * Fills the preset model: the tag setters append to or edit the sound info's lists, while the
 * state setters replace the buffer and its size together.
 */
#include "ZT_Files/NKS/NKS_Data.h"

#include "ZT_Files/NKS/ZT_Exception.h"

#include <cstring>

NKS_Data::NKS_Data() = default;

NKS_Data::~NKS_Data() = default;

void NKS_Data::setSoundInfoValue(MsgPackKeyValuePairDefinition* definition,
                                 const std::string& value) {
    soundInfo.setStringValue(definition, value);
}

void NKS_Data::addBankChainEntry(const std::string& entry) {
    if (soundInfo.bankChain.size() < 3) soundInfo.bankChain.push_back(entry);
}

void NKS_Data::setBankChainEntry(const std::string& entry, int index) {
    if (index > 2) throw IndexOutOfBoundsException("max index is 2");
    // With one entry held, index 0 replaces it, while index 2 appends and the entry lands at
    // position 1.
    if (index >= 0 && static_cast<size_t>(index) < soundInfo.bankChain.size()) {
        soundInfo.bankChain[static_cast<size_t>(index)] = entry;
    } else {
        soundInfo.bankChain.push_back(entry);
    }
}

void NKS_Data::addMode(const std::string& mode) {
    soundInfo.modes.push_back(mode);
}

void NKS_Data::addType(const std::string& type) {
    soundInfo.types.push_back({type});
}

void NKS_Data::addType(const std::string& type, const std::string& subtype) {
    soundInfo.types.push_back({type, subtype});
}

void NKS_Data::setPluginState(const void* bytes, uint64_t size) {
    // Copied before the old state goes, so that bytes from inside it work.
    auto state = std::make_unique_for_overwrite<uint8_t[]>(size);
    // With size 0 the copy is skipped, so `bytes` may then be null.
    if (size > 0) std::memcpy(state.get(), bytes, size);
    pluginState = std::move(state);
    pluginStateSize = size;
}

uint8_t* NKS_Data::allocatePluginState(uint64_t size) {
    // The old state is freed first, so both buffers never coexist; zeroing the size keeps the pair
    // consistent if the allocation throws. The returned pointer stays owned here.
    pluginState.reset();
    pluginStateSize = 0;
    pluginState = std::make_unique_for_overwrite<uint8_t[]>(size);
    pluginStateSize = size;
    return pluginState.get();
}
