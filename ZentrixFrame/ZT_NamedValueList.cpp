/*
 * Keeps a process-wide registry of pointers to named value lists, entered by their constructor,
 * and finds one by list name and product. Registration order decides between duplicates, as the
 * search runs from the first entry.
 */
#include "ZentrixFrame/ZT_NamedValueList.h"

#include <cstring>
#include <vector>

namespace {

// Built on first use, so that lists registered by static initialisers of
// any translation unit find it constructed.
std::vector<const ZT_NamedValueList*>& registry() {
    static std::vector<const ZT_NamedValueList*> lists;
    return lists;
}

bool isEmpty(const char* text) {
    return !text || !*text;
}

}  // namespace

ZT_NamedValueList::ZT_NamedValueList(const char* listName, const char* productName,
                                     const ZT_NamedValueEntry* entries, int32_t count)
    : m_name(listName ? listName : ""),
      m_product(productName ? productName : ""),
      m_entries(entries),
      m_count(entries && count > 0 ? count : 0) {
    registry().push_back(this);
}

const ZT_NamedValueList* findNamedValueList(const char* listName, const char* productName) {
    if (isEmpty(listName)) return nullptr;
    const ZT_NamedValueList* common = nullptr;
    for (const ZT_NamedValueList* list : registry()) {
        if (std::strcmp(list->getName(), listName) != 0) continue;
        if (!isEmpty(productName) && std::strcmp(list->getProduct(), productName) == 0) return list;
        // Only remembered, since an exact product match further on still wins: with the common
        // list first and the product's list second, the second is answered.
        if (!common && isEmpty(list->getProduct())) common = list;
    }
    return common;
}
