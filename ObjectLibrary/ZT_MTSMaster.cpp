// The outside microtuning master library; see the header.
#include "ObjectLibrary/ZT_MTSMaster.h"

#include "Platform/ZT_ProcessLifetime.h"
#include "ZentrixFrame/ZT_Log.h"

namespace {

// The master's exported interface (C linkage; note and channel numbers are
// 8-bit). Only what the client calls is declared.
using VoidFn = void (*)();
using BoolFn = bool (*)();
using TableFn = const double* (*)();
using ChannelTableFn = const double* (*)(char channel);
using ChannelBoolFn = bool (*)(char channel);

}  // namespace

ZT_MTSMaster& ZT_MTSMaster::shared() {
    // Voice circuits deregister through it when they go, which a host may
    // make happen after static destruction began: the master (and the
    // library it holds) stays while an engine does.
    static ZT_Platform::ProcessObject<ZT_MTSMaster> master{
        std::initializer_list<const char*>{"/usr/local/lib/libMTS.so", "libMTS.so"}};
    return *master;
}

ZT_MTSMaster::ZT_MTSMaster(std::initializer_list<const char*> places) {
    for (const char* place : places) {
        if (load(place)) return;
    }
}

bool ZT_MTSMaster::load(const char* place) {
    ZT_Platform::DynamicLibrary library = ZT_Platform::DynamicLibrary::open(place);
    if (!library.isLoaded()) return false;  // not installed there: normal

    const auto registerClient = library.function<VoidFn>("MTS_RegisterClient");
    const auto deregisterClient = library.function<VoidFn>("MTS_DeregisterClient");
    const auto hasMaster = library.function<BoolFn>("MTS_HasMaster");
    const auto getTuningTable = library.function<TableFn>("MTS_GetTuningTable");
    const auto getChannelTable = library.function<ChannelTableFn>("MTS_GetMultiChannelTuningTable");
    const auto useMultiChannel = library.function<ChannelBoolFn>("MTS_UseMultiChannelTuning");
    const char* missing = !registerClient     ? "MTS_RegisterClient"
                          : !deregisterClient ? "MTS_DeregisterClient"
                          : !hasMaster        ? "MTS_HasMaster"
                          : !getTuningTable   ? "MTS_GetTuningTable"
                          : !getChannelTable  ? "MTS_GetMultiChannelTuningTable"
                          : !useMultiChannel  ? "MTS_UseMultiChannelTuning"
                                              : nullptr;
    if (missing) {
        ZT_STD::printv("WARNING: tuning master library %s lacks %s, microtuning is off", place,
                       missing);
        return false;  // the library is closed again with `library`
    }

    m_registerClient = registerClient;
    m_deregisterClient = deregisterClient;
    m_hasMaster = hasMaster;
    m_useMultiChannelTuning = useMultiChannel;
    m_table = getTuningTable();
    for (int channel = 0; channel < kChannels; ++channel)
        m_channelTables[channel] = getChannelTable(static_cast<char>(channel));
    m_library = std::move(library);
    return true;
}

void ZT_MTSMaster::registerClient() {
    if (isAvailable()) m_registerClient();
}

void ZT_MTSMaster::deregisterClient() {
    if (isAvailable()) m_deregisterClient();
}

bool ZT_MTSMaster::hasMaster() {
    return isAvailable() && m_hasMaster();
}

bool ZT_MTSMaster::useMultiChannelTuning(int channel) {
    if (!isAvailable() || channel < 0 || channel >= kChannels) return false;
    return m_useMultiChannelTuning(static_cast<char>(channel));
}

const double* ZT_MTSMaster::channelTuningTable(int channel) const {
    if (channel < 0 || channel >= kChannels) return nullptr;
    return m_channelTables[channel];
}
