// The elements of one scope of a unit (global, input, output or group).
//
// Thread contract: main thread, except the element lookups, which the
// render thread uses too (the element count only changes while the unit is
// not initialised).
#pragma once

#include "Platform/AudioUnit/AUElement.h"
#include "Platform/CoreFoundation/CFDictionary.h"

#include <memory>
#include <vector>

namespace ZT_AU {

class AUScope {
public:
    AUScope() = default;
    AUScope(const AUScope&) = delete;
    AUScope& operator=(const AUScope&) = delete;

    void Initialize(AUBase* unit, AudioUnitScope scope, UInt32 numElements);
    AudioUnitScope GetScope() const { return mScope; }

    UInt32 GetNumberOfElements() const { return UInt32(mElements.size()); }
    // Grows with new elements (made by the unit's CreateElement) or drops the last ones.
    void SetNumberOfElements(UInt32 count);

    // NULL when there is no such element.
    AUElement* GetElement(AudioUnitElement index) const {
        return index < mElements.size() ? mElements[index].get() : nullptr;
    }
    // Throws -10877 when there is no such element or it is no bus.
    AUIOElement* GetIOElement(AudioUnitElement index) const;

    // Element names as a dictionary from element numbers ("%u") to names;
    // NULL when no element has a name.
    ZT_CF::Ref<CFDictionaryRef> CopyElementNames() const;
    // Names the elements that `names` (as written by CopyElementNames)
    // lists; entries for elements the scope does not have, with keys that
    // are no element number, or with values that are no string, are skipped.
    void RestoreElementNames(CFDictionaryRef names);

private:
    AUBase* mUnit = nullptr;
    AudioUnitScope mScope = kAudioUnitScope_Global;
    std::vector<std::unique_ptr<AUElement>> mElements;
};

}  // namespace ZT_AU
