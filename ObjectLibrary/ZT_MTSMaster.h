// The outside microtuning master library ("libMTS.so") as the microtuning
// client sees it: loaded at run time, every entry point the client calls
// resolved by name, and the master's tuning tables taken once at load.
//
// The library belongs to another party and may be missing, old or broken.
// It is used only when it loads and every entry point below resolves;
// otherwise this object is unavailable, nothing of the library is called
// and the client plays untuned. A missing library is normal and not
// reported; a library that loads but lacks an entry point logs one line.
//
// Where it is looked for, in this order (the first that loads with every
// entry point wins):
//   "/usr/local/lib/libMTS.so"  where the master installs itself on Linux
//   "libMTS.so"                 the dynamic linker's search: LD_LIBRARY_PATH,
//                               the ld.so cache, /lib, /usr/lib
// (The macOS bundle's "/Library/Application Support/MTS-ESP/libMTS.dylib"
// has no Linux counterpart and is not tried.)
//
// Thread contract: construction and destruction load and unload the library
// and belong on the main thread; shared() does so once per process, on its
// first call, under the language's guard for local statics. The queries
// (hasMaster, useMultiChannelTuning, the tables) call into the master and
// may run on any thread, the audio thread included, as the master's
// interface is made for: they take no lock of ours and allocate nothing.
#pragma once

#include "Platform/ZT_DynamicLibrary.h"

#include <initializer_list>

class ZT_MTSMaster {
public:
    static constexpr int kKeys = 128;
    static constexpr int kChannels = 16;

    // The process-wide master, looked for in the places above on the first
    // call and kept until the process ends (or the plug-in is unloaded).
    static ZT_MTSMaster& shared();

    // Looks in `places` (paths or bare file names, as dlopen takes them),
    // in order. Tests and tools use it to load a particular library.
    explicit ZT_MTSMaster(std::initializer_list<const char*> places);
    ~ZT_MTSMaster() = default;
    ZT_MTSMaster(const ZT_MTSMaster&) = delete;
    ZT_MTSMaster& operator=(const ZT_MTSMaster&) = delete;

    // The library is loaded and every entry point resolved.
    bool isAvailable() const { return m_library.isLoaded(); }

    // The master's entry points; each does nothing (or answers false or
    // nullptr) when the library is unavailable.
    void registerClient();
    void deregisterClient();
    bool hasMaster();
    bool useMultiChannelTuning(int channel);  // channel 0..15; false outside

    // The tuning tables the master handed out at load: 128 frequencies in Hz
    // for keys 0..127, owned by the master, which may rewrite them at any
    // time. nullptr when the master gave none.
    const double* tuningTable() const { return m_table; }
    const double* channelTuningTable(int channel) const;  // channel 0..15

private:
    bool load(const char* place);

    ZT_Platform::DynamicLibrary m_library;
    void (*m_registerClient)() = nullptr;
    void (*m_deregisterClient)() = nullptr;
    bool (*m_hasMaster)() = nullptr;
    bool (*m_useMultiChannelTuning)(char) = nullptr;
    const double* m_table = nullptr;
    const double* m_channelTables[kChannels] = {};
};
