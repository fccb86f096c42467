#include "ZT_View/ZT_OptionLists.h"

#include "Platform/ZT_ProcessLifetime.h"
#include "ZentrixFrame/ZT_MidiCCNames.h"
#include "ZentrixFrame/ZT_Strings.h"

namespace ZT_OptionLists {

const std::vector<Name>& getMidiControllerNames() {
    // Built on first use; kept for an editor's late teardown at exit.
    static const ZT_Platform::ProcessObject<std::vector<Name>> names([] {
        std::vector<Name> list;
        Name none{};
        ZT_STD::copyName(none.data(), "None");
        list.push_back(none);
        const ZT_MidiCCName* table = ZT_MidiCCNames::table();
        for (int32_t i = 0; i < ZT_MidiCCNames::kCount; ++i) {
            Name n{};
            ZT_STD::copyName(n.data(), table[i].name);
            list.push_back(n);
        }
        return list;
    }());
    return *names;
}

const char filterTypes[32][32] = {"Low Pass", "High Pass",    "Band Pass",     "Notch",
                                  "Peaking",  "Low Shelving", "High Shelving", "Bell",
                                  "Gain",     "LP6",          "HP6",           "Allpass"};
const char wireStyles[6][32] = {"eco", "fast", "glow", "fire", "wind", ""};
const char wireWidths[6][32] = {"thick", "slim", "line", "hair", "natural", ""};
const char wireTransparency[5][32] = {"solid", "see thru", "x-ray", "ghosted", ""};
const char handleShapes[3][32] = {"square", "circle", ""};

}  // namespace ZT_OptionLists
