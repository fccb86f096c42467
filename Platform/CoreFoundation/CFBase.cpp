#include "Platform/CoreFoundation/CFBase.h"

namespace ZT_CF {

void Object::retain() const {
    if (m_immortal) return;
    m_refs.fetch_add(1, std::memory_order_relaxed);
}

void Object::release() const {
    if (m_immortal) return;
    // acq_rel: the thread that frees the object must see every write the
    // other owners made before they let go.
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

CFIndex Object::retainCount() const {
    return m_immortal ? CFIndex(0x7fffffff) : m_refs.load(std::memory_order_relaxed);
}

}  // namespace ZT_CF

CFTypeRef CFRetain(CFTypeRef object) {
    if (object) object->retain();
    return object;
}

void CFRelease(CFTypeRef object) {
    if (object) object->release();
}

CFIndex CFGetRetainCount(CFTypeRef object) {
    return object ? object->retainCount() : 0;
}

CFTypeID CFGetTypeID(CFTypeRef object) {
    return object ? object->typeID() : 0;
}

Boolean CFEqual(CFTypeRef a, CFTypeRef b) {
    if (a == b) return true;
    if (!a || !b || a->typeID() != b->typeID()) return false;
    return a->equals(*b);
}
