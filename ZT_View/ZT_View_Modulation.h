// ZT_View_Modulation: the description of the engine's modulation matrices
// that the view interface builds for the modulation views (the modulation
// table, the modulation assigners): one record per module whose short name
// is "MM" followed by digits and that has the parameters "Source", "Via"
// and "Dest1", with the number of its destination slots ("Dest1",
// "Dest2", ... in a row).
//
// Thread contract: main (GUI) thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ZT_IParameterProvider;
class ZT_View_Interface;

namespace ZT_View_Modulation {

struct ModMatrix {
    ZT_IParameterProvider* provider = nullptr;  // the view interface to ask
    std::string moduleName;                     // the module's short name
    int32_t numDestinations = 0;
};

struct Interface {
    ZT_View_Interface* owner = nullptr;
    std::vector<ModMatrix> matrices;
};

}  // namespace ZT_View_Modulation
