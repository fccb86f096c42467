// dlopen-backed shared libraries; see the header.
#include "Platform/ZT_DynamicLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace ZT_Platform {

namespace {
std::string loaderError(const char* fallback) {
    const char* e = dlerror();
    return e ? std::string(e) : std::string(fallback);
}
}  // namespace

DynamicLibrary DynamicLibrary::open(const char* path) {
    DynamicLibrary library;
    if (path == nullptr || *path == '\0') {
        library.m_error = "no library name";
        return library;
    }
    dlerror();  // forget an earlier message
    library.m_handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library.m_handle == nullptr) library.m_error = loaderError("cannot load library");
    return library;
}

DynamicLibrary::~DynamicLibrary() {
    close();
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_error(std::move(other.m_error)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        close();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_error = std::move(other.m_error);
    }
    return *this;
}

void* DynamicLibrary::symbol(const char* name) {
    if (m_handle == nullptr || name == nullptr) return nullptr;
    dlerror();
    void* address = dlsym(m_handle, name);
    // A symbol may legitimately sit at address 0 (dlsym's manual says to
    // tell that case apart by dlerror); for callers that is as unusable as
    // a missing one, so both answer nullptr, with the reason kept.
    if (address == nullptr) m_error = loaderError("symbol has address 0");
    return address;
}

void DynamicLibrary::close() {
    if (m_handle != nullptr) dlclose(m_handle);
    m_handle = nullptr;
}

}  // namespace ZT_Platform
