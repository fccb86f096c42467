// A shared library loaded at run time (dlopen), closed with the object.
//
// For outside code that may or may not be installed: a library that cannot
// be loaded gives an empty handle and the loader's reason, never an
// exception. Symbols are looked up one by one and may be missing; callers
// check every address before they use it.
//
// Thread contract: open() and the destructor run the dynamic loader (file
// access, allocation, the loader's lock) and belong on the main thread,
// never on the audio thread. symbol() also takes the loader's lock: resolve
// what you need once, after open(). A handle is not shared between threads
// while it is being moved or destroyed.
#pragma once

#include <string>

namespace ZT_Platform {

class DynamicLibrary {
public:
    DynamicLibrary() = default;  // nothing loaded

    // Loads `path`, resolving all of its own undefined symbols now and
    // keeping its symbols out of the global namespace. A path with a '/' is
    // opened as given; a bare file name is searched by the dynamic linker
    // (LD_LIBRARY_PATH, the ld.so cache, then /lib and /usr/lib). When it
    // cannot be loaded the result is empty and error() tells why.
    static DynamicLibrary open(const char* path);

    ~DynamicLibrary();
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    bool isLoaded() const { return m_handle != nullptr; }
    // The loader's message for the last failed open() or symbol(); empty
    // when there was none.
    const std::string& error() const { return m_error; }

    // Address of the exported symbol `name`, or nullptr when there is no
    // such symbol (or nothing is loaded).
    void* symbol(const char* name);

    // symbol() as a function pointer of type F (F is a pointer type).
    template <typename F>
    F function(const char* name) {
        return reinterpret_cast<F>(symbol(name));
    }

private:
    void close();

    void* m_handle = nullptr;
    std::string m_error;
};

}  // namespace ZT_Platform
