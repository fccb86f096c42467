// A stand-in for the outside microtuning master library, loaded by the
// microtuning client's test in place of "libMTS.so". It exports the entry
// points the client calls, with a known retuning, plus a few FakeMTS_*
// controls through which the test steers it and reads what the client did.
//
// Linked twice from one object: complete, with FakeMtsMultiChannel.cpp, and
// partial, without it, lacking MTS_UseMultiChannelTuning, to show that a
// library missing one entry point is not used at all.
//
// The known retuning: key k of the main table sounds (k mod 12) x 10 cents
// above 12-TET; channel 3, the only channel the master tunes on its own,
// sounds 25 cents below 12-TET on every key.
#include <cmath>

namespace {

constexpr int kKeys = 128;
constexpr int kChannels = 16;

double g_main[kKeys];
double g_channels[kChannels][kKeys];
bool g_hasMaster = true;
int g_clients = 0;
int g_registrations = 0;

double equalTempered(int key, double cents) {
    return 440.0 * std::exp2((key - 69) / 12.0 + cents / 1200.0);
}

void fillTables() {
    for (int k = 0; k < kKeys; ++k) {
        g_main[k] = equalTempered(k, (k % 12) * 10.0);
        for (int c = 0; c < kChannels; ++c) g_channels[c][k] = equalTempered(k, -25.0);
    }
}

// Filled when the library is loaded, as a real master's shared tables are.
const bool g_filled = (fillTables(), true);

}  // namespace

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT void MTS_RegisterClient() {
    ++g_clients;
    ++g_registrations;
}
FAKE_EXPORT void MTS_DeregisterClient() {
    --g_clients;
}
FAKE_EXPORT bool MTS_HasMaster() {
    return g_hasMaster;
}
FAKE_EXPORT const double* MTS_GetTuningTable() {
    return g_main;
}
FAKE_EXPORT const double* MTS_GetMultiChannelTuningTable(char channel) {
    return channel >= 0 && channel < kChannels ? g_channels[static_cast<int>(channel)] : nullptr;
}

// Controls for the test.
FAKE_EXPORT void FakeMTS_SetHasMaster(bool connected) {
    g_hasMaster = connected;
}
FAKE_EXPORT int FakeMTS_Clients() {
    return g_clients;
}
FAKE_EXPORT int FakeMTS_Registrations() {
    return g_registrations;
}
// channel -1: the main table.
FAKE_EXPORT void FakeMTS_SetFrequency(int channel, int key, double hz) {
    (channel < 0 ? g_main : g_channels[channel])[key] = hz;
}
FAKE_EXPORT void FakeMTS_Reset() {
    fillTables();
    g_hasMaster = true;
}
