// Reference counting and interface lookup for the objects of ours that hosts
// or plug-ins see, and a smart pointer for the interfaces they hand us.
//
// An Object owns one or more faces: a Face<I> is what an interface pointer to
// the object points at (the table pointer the interface expects) followed by
// the way back to the C++ object. queryInterface answers the registered
// faces in registration order; the first face also stands for FUnknown, so
// asking any face for FUnknown gives the same pointer (hosts compare those to
// learn whether component and controller are one object).
//
// Thread contract: addRef, release and queryInterface on any thread (the
// count is atomic; faces are registered in constructors only). An object is
// created with one reference, which belongs to its creator.
#pragma once

#include "Platform/VST3/ZT_Vst3Interfaces.h"

#include <atomic>
#include <utility>

namespace ZT_Vst3 {

template <class I>
struct Face : I {
    Face(const void* table, void* owner_) : owner(owner_) {
        this->vtbl = static_cast<const FUnknown::Vtbl*>(table);
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    void* owner;
};

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32 addRef() { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }
    // Deletes the object when the last reference goes.
    uint32 release();
    // Adds a reference unless the count already reached zero (the object is
    // being destroyed); for process-wide objects handed out again.
    bool tryAddRef();
    tresult queryInterface(const char8* iid, void** obj);
    uint32 refCount() const { return m_refs.load(std::memory_order_relaxed); }

    // The face that stands for FUnknown (the first registered), or null.
    FUnknown* unknown() const { return m_count > 0 ? m_faces[0].face : nullptr; }

protected:
    Object() = default;
    virtual ~Object() = default;

    // Registers `face` as the answer to `iid`. Constructors only; at most
    // kMaxFaces registrations, an identifier registered twice keeps its first.
    void addFace(const Uid& iid, FUnknown* face);

private:
    static constexpr int kMaxFaces = 16;
    struct Entry {
        Uid iid;
        FUnknown* face;
    };
    std::atomic<uint32> m_refs{1};
    Entry m_faces[kMaxFaces] = {};
    int m_count = 0;
};

// Holds one reference to an interface of another object (the host's or a
// plug-in's) and releases it on destruction.
template <class I>
class Ptr {
public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}
    ~Ptr() { reset(); }
    Ptr(const Ptr& o) : m_p(o.m_p) {
        if (m_p) m_p->addRef();
    }
    Ptr(Ptr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    Ptr& operator=(Ptr o) noexcept {
        std::swap(m_p, o.m_p);
        return *this;
    }

    // Takes over a reference the caller already owns (a created instance,
    // an answer of queryInterface).
    static Ptr adopt(I* p) {
        Ptr r;
        r.m_p = p;
        return r;
    }
    // Adds a reference of its own.
    static Ptr share(I* p) {
        if (p) p->addRef();
        return adopt(p);
    }
    // Asks `from` for interface I; null when it has none (or is null).
    template <class J>
    static Ptr query(J* from) {
        if (from == nullptr) return {};
        void* obj = nullptr;
        if (from->queryInterface(I::iid.data(), &obj) != kResultOk || obj == nullptr) return {};
        return adopt(static_cast<I*>(obj));
    }

    void reset() {
        if (I* p = std::exchange(m_p, nullptr)) p->release();
    }
    I* release_ownership() { return std::exchange(m_p, nullptr); }
    I* get() const { return m_p; }
    I* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    friend bool operator==(const Ptr& a, const Ptr& b) { return a.m_p == b.m_p; }

private:
    I* m_p = nullptr;
};

// The FUnknown identity of any interface pointer (null when it has none):
// equal identities mean one object.
FUnknown* identityOf(FUnknown* any);

}  // namespace ZT_Vst3
