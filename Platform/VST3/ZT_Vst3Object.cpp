/*
 * Implements shared ownership and interface lookup by identifier, on one atomic count and a small
 * table of faces. A successful lookup adds a reference, which the caller gives back through
 * release; the release that brings the count to zero deletes the object.
 */
#include "Platform/VST3/ZT_Vst3Object.h"

namespace ZT_Vst3 {

uint32 Object::release() {
    // fetch_sub returns the count from before the subtraction. Reading m_refs again instead would
    // be wrong, since another thread may have deleted the object by then.
    const uint32 left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

bool Object::tryAddRef() {
    uint32 n = m_refs.load(std::memory_order_relaxed);
    while (n != 0) {
        // A failed exchange reloads n, so the loop tests for zero again before it retries.
        if (m_refs.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) return true;
    }
    return false;
}

tresult Object::queryInterface(const char8* iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (iid == nullptr) return kInvalidArgument;
    FUnknown* found = nullptr;
    if (FUnknown::iid.matches(iid)) {
        found = unknown();
    } else {
        for (int i = 0; i < m_count && found == nullptr; ++i)
            if (m_faces[i].iid.matches(iid)) found = m_faces[i].face;
    }
    if (found == nullptr) return kNoInterface;
    addRef();
    *obj = found;
    return kResultOk;
}

void Object::addFace(const Uid& iid, FUnknown* face) {
    for (int i = 0; i < m_count; ++i)
        if (m_faces[i].iid == iid) return;
    if (m_count < kMaxFaces) m_faces[m_count++] = Entry{iid, face};
}

FUnknown* identityOf(FUnknown* any) {
    Ptr<FUnknown> id = Ptr<FUnknown>::query(any);
    return id.get();  // the reference goes with `id`; the pointer stays valid while `any` lives
}

}  // namespace ZT_Vst3
