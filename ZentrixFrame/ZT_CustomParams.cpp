#include "ZentrixFrame/ZT_CustomParams.h"

#include <algorithm>
#include <new>

#include "ZentrixFrame/ZT_Memory.h"

CustomParamTable::CustomParamTable(int32_t count)
    : ZT_Object(nullptr), m_count(std::max(count, 0)) {
    const size_t n = size_t(std::max(m_count, 1));
    m_entries = static_cast<Entry*>(ZT_TRACKED_ALLOC(sizeof(Entry) * n));
    for (size_t i = 0; i < n; ++i) new (&m_entries[i]) Entry{};
    m_entryIndex = static_cast<int32_t*>(ZT_TRACKED_ALLOC(sizeof(int32_t) * n));
    m_internalId = static_cast<int32_t*>(ZT_TRACKED_ALLOC(sizeof(int32_t) * n));
    std::fill(m_entryIndex, m_entryIndex + n, -1);
    std::fill(m_internalId, m_internalId + n, -1);
}

CustomParamTable::~CustomParamTable() {
    ZT_TRACKED_FREE(m_entries);
    ZT_TRACKED_FREE(m_entryIndex);
    ZT_TRACKED_FREE(m_internalId);
}

int32_t CustomParamTable::entryIndexOf(int32_t published) const {
    return published >= 0 && published < m_count ? m_entryIndex[published] : -1;
}

int32_t CustomParamTable::internalIdOf(int32_t published) const {
    return published >= 0 && published < m_count ? m_internalId[published] : -1;
}

bool CustomParamTable::assign(int32_t published, int32_t entry, int32_t id) {
    if (published < 0 || published >= m_count || entry < -1 || entry >= m_count) return false;
    m_entryIndex[published] = entry;
    m_internalId[published] = id;
    return true;
}
