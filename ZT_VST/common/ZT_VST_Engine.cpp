/*
 * Finds an engine's controller pages by dynamic_cast; for an engine without the source interface,
 * `pages` is left as passed, not cleared.
 */
#include "ZT_VST/common/ZT_VST_Engine.h"

#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_ControllerLayout.h"

void ZT_VST_getControllerLayout(ZT_AudioMan& engine, int32_t pageKind, int32_t slotsPerPage,
                                std::vector<ZT_ControllerLayoutPage>& pages) {
    if (auto* source = dynamic_cast<ZT_VST_ControllerLayoutSource*>(&engine))
        source->getControllerLayout(pageKind, slotsPerPage, pages);
}
