/*
 * Keeps the numbered elements of one scope and converts their names to and from a dictionary.
 * Initialize must run before the count is changed, because new elements are made through the unit
 * it stores.
 */
#include "Platform/AudioUnit/AUScope.h"

#include "Platform/AudioUnit/AUBase.h"

#include <charconv>
#include <string>

namespace ZT_AU {

void AUScope::Initialize(AUBase* unit, AudioUnitScope scope, UInt32 numElements) {
    mUnit = unit;
    mScope = scope;
    // Drops the old elements even when the count stays the same, so each one is made afresh.
    mElements.clear();
    SetNumberOfElements(numElements);
}

void AUScope::SetNumberOfElements(UInt32 count) {
    mElements.reserve(count);
    while (mElements.size() > count) mElements.pop_back();
    // The current size is the next element's number: growing from 2 to 4 makes elements 2 and 3
    // and leaves 0 and 1 as they were.
    while (mElements.size() < count)
        mElements.push_back(mUnit->CreateElement(mScope, AudioUnitElement(mElements.size())));
}

AUIOElement* AUScope::GetIOElement(AudioUnitElement index) const {
    AUElement* element = GetElement(index);
    AUIOElement* io = element ? element->AsIOElement() : nullptr;
    if (!io) ComponentThrow(kAudioUnitErr_InvalidElement);
    return io;
}

ZT_CF::Ref<CFDictionaryRef> AUScope::CopyElementNames() const {
    ZT_CF::Ref<CFMutableDictionaryRef> names(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    for (size_t i = 0; i < mElements.size(); ++i) {
        if (!mElements[i]->HasName()) continue;
        auto key = ZT_CF::makeString(std::to_string(i));
        CFDictionarySetValue(names.get(), key.get(), mElements[i]->GetName());
    }
    // An empty result becomes NULL, which RestoreElementNames accepts and ignores.
    if (CFDictionaryGetCount(names.get()) == 0) return {};
    return ZT_CF::Ref<CFDictionaryRef>(names.release());
}

void AUScope::RestoreElementNames(CFDictionaryRef names) {
    if (!names) return;
    for (auto& [key, value] : names->entries()) {
        auto text = ZT_CF::cast<CFStringRef>(key);
        auto name = ZT_CF::cast<CFStringRef>(value);
        if (!text || !name) continue;
        const std::string& s = text->utf8();
        UInt32 index = 0;
        auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), index);
        // The whole key must be a decimal number that fits 32 bits: "12" passes, while "3x", "-1"
        // and "4294967296" are skipped. Elements not listed keep their present names.
        if (error != std::errc() || end != s.data() + s.size() || s.empty()) continue;
        if (AUElement* element = GetElement(index)) element->SetName(name);
    }
}

}  // namespace ZT_AU
