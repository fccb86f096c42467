#include "ZentrixFrame/ZT_InstanceRecs.h"

#include "Platform/ZT_ProcessLifetime.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Memory.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

struct Records {
    ZT_InstanceRec at[ZT_InstanceRecs::kCount];
};

// Made on first use; destroyed last to first at process end (array
// elements are destroyed in reverse order), unless an engine is still
// alive then: its destructor releases its record later.
Records& records() {
    static ZT_Platform::ProcessObject<Records> records;
    return *records;
}

}  // namespace

void ZT_InstanceRec::clear() {
    // Only when no engine of the id is left (or at process end): no program
    // change can be reading the list.
    delete programs.exchange(nullptr);
    bankFolders.clear();
    publishedParams.reset();
}

namespace ZT_InstanceRecs {

ZT_InstanceRec* bind(int32_t pluginID) {
    ZT_AssertNotInRender();
    if (ZT_InstanceRec* record = find(pluginID)) {
        ++record->instanceCount;
        return record;
    }
    for (ZT_InstanceRec& record : records().at) {
        if (record.pluginID != 0) continue;
        record.pluginID = pluginID;
        record.instanceCount = 1;
        return &record;
    }
    return nullptr;
}

void release(ZT_InstanceRec* record) {
    ZT_AssertNotInRender();
    if (!record || record->instanceCount <= 0) return;
    if (--record->instanceCount > 0) return;
    ZT_STD::printv("ZT_InstanceRecs[ i ].preferences == NULL: %d", record->preferences ? 0 : 1);
    record->clear();
}

ZT_InstanceRec* find(int32_t pluginID) {
    if (pluginID == 0) return nullptr;
    for (ZT_InstanceRec& record : records().at) {
        if (record.pluginID == pluginID) return &record;
    }
    return nullptr;
}

ZT_InstanceRec& at(int index) {
    return records().at[index];
}

}  // namespace ZT_InstanceRecs
