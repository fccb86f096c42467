// ZT_EngineMeters: the meter values of one engine that the core module
// "PCore" shows as its display-only parameters (MidiLed, ChanMet, inVU,
// inPeak, outVU, outPeak) and packs into its "Levels" block.
//
// The render path writes them once per block; the parameter manager reads
// them as the parameters' storages and compares them for change reports.
//
// Thread contract: written on the audio thread inside render; read on the
// main thread by the editor without a lock (single float stores, so a read
// sees an old or a new value, never a torn one).
#pragma once

struct ZT_EngineMeters {
    float midiActivity = 0.0f;      // "MidiLed": 1 on every event, decays per block
    float channelMeterCode = 0.0f;  // "ChanMet": 0 to 9, from the channel layout
    float inputRMSLevel = 0.0f;     // "inVU", dB
    float inputPeakLevel = 0.0f;    // "inPeak", dB
    float outputRMSLevel = 0.0f;    // "outVU", dB
    float outputPeakLevel = 0.0f;   // "outPeak", dB
    float inputPeaks[16] = {};      // per channel, linear; 0 for a missing one
    float outputPeaks[16] = {};
};
