// The entry point only the complete stand-in master exports (see
// FakeMtsMaster.cpp): channel 3 is the one channel it tunes on its own.
extern "C" __attribute__((visibility("default"))) bool MTS_UseMultiChannelTuning(char channel) {
    return channel == 3;
}
