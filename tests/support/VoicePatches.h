// Settings of the product's patch that the voice-engine tests and
// benchmarks play, made through the audio manager as a host makes them.
//
// Header only: the Instrument and tools test programs and the benchmarks
// share it.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "ZentrixFrame/ZT_AudioMan.h"

namespace ZT_Test {

// Sets module's parameter (short names) to a plain value; a name the
// product does not have stops the program (a fixture out of date).
inline void setPlain(ZT_AudioMan& am, const char* module, const char* parameter, float value) {
    ZT_parameter* r = am.findParameter(module, parameter);
    if (!r) {
        std::fprintf(stderr, "no parameter %s %s\n", module, parameter);
        std::abort();
    }
    am.setParameterValue(r->ParamID, false, value);
}

// Every input of the engine's units reads a moving source: phase, frequency,
// phase-distortion, volume and fractal modulation of both oscillators, the
// tap-map tables, ring-modulating mixers on a sequencer lane, the filter's
// cutoff and resonance modulated, a lag on a sequencer lane, every utility
// and both CV outputs in use, vibrato, and the delay fed back.
inline void worstCaseModulation(ZT_AudioMan& am) {
    for (const char* osc : {"Osc1", "Osc2"}) {
        setPlain(am, osc, "PMSrc", 9);  // Osc2
        setPlain(am, osc, "PMDpt", 30);
        setPlain(am, osc, "FMSrc", 52);  // LFO1 Tri
        setPlain(am, osc, "FMDpt", 10);
        setPlain(am, osc, "PDSrc", 32);  // ADSR1
        setPlain(am, osc, "PDVal", 40);
        setPlain(am, osc, "PDDpt", 30);
        setPlain(am, osc, "PDWv2", 6);
        setPlain(am, osc, "VMSc", 33);
        setPlain(am, osc, "VMDpt", 20);
        setPlain(am, osc, "FType", 2);
        setPlain(am, osc, "FVal", 1.5f);
        setPlain(am, osc, "FSrc", 24);  // Lag1A
        setPlain(am, osc, "FDpt", 0.5f);
    }
    setPlain(am, "PhsIV", "Map1", 1);
    setPlain(am, "PhsIV", "Map2", 1);
    for (const char* multi : {"Multi1", "Multi2"}) {
        setPlain(am, multi, "In1A", 8);
        setPlain(am, multi, "In1B", 9);
        setPlain(am, multi, "InRM", 28);  // Seq4
        setPlain(am, multi, "In2A", 12);
        setPlain(am, multi, "In2B", 2);  // pink
        setPlain(am, multi, "Gain12", 70);
        setPlain(am, multi, "Gain34", 40);
    }
    setPlain(am, "Filt1", "FMSrc", 16);
    setPlain(am, "Filt1", "FBSrc", 17);
    setPlain(am, "Filt1", "FMSrc1", 52);
    setPlain(am, "Filt1", "FMDpt1", 20);
    setPlain(am, "Filt1", "FMSrc2", 33);
    setPlain(am, "Filt1", "FMDpt2", 30);
    setPlain(am, "Filt1", "Res", 70);
    setPlain(am, "Filt1", "ResSrc", 29);  // Seq8
    setPlain(am, "Filt1", "ResDpt", 20);
    setPlain(am, "Lag1", "Input", 16);
    setPlain(am, "Lag1", "Input2", 30);  // Seq12
    setPlain(am, "Lag1", "Attack", 3);
    setPlain(am, "Lag1", "Release", 5);
    setPlain(am, "PhsIV", "OutSrc1", 12);
    setPlain(am, "PhsIV", "Out1B", 8);
    setPlain(am, "PhsIV", "OutSrc2", 13);
    setPlain(am, "PhsIV", "Out2B", 9);
    setPlain(am, "PhsIV", "CVSrc1", 24);
    setPlain(am, "PhsIV", "CVSrc2", 25);
    setPlain(am, "PhsIV", "InvSrc1", 16);
    setPlain(am, "PhsIV", "RecSrc1", 17);
    setPlain(am, "PhsIV", "Qtz1S", 12);
    setPlain(am, "PhsIV", "SHSrc1", 3);
    setPlain(am, "PhsIV", "SHTrg1", 52);
    setPlain(am, "PhsIV", "VtoD", 20);
    setPlain(am, "Delay1", "FeedB", 60);
    setPlain(am, "Delay1", "CVol", 50);
}

// The worst case without its feedback loops: every input still reads a
// moving source, but none reads back what its own unit feeds (Osc2's phase
// modulation from the LFO instead of Osc2 itself, the mixers' second pair
// from the LFO instead of the filter, the lag from an envelope instead of
// the mixer). A loop through the phase modulation, the fractal shaper or
// the wave's edges turns a difference of one rounding into another
// trajectory within a few samples; without loops it stays a rounding.
inline void everyInputModulatedWithoutFeedback(ZT_AudioMan& am) {
    worstCaseModulation(am);
    setPlain(am, "Osc2", "PMSrc", 52);   // LFO1 Tri
    setPlain(am, "Multi1", "In2A", 56);  // LFO1 Sqr
    setPlain(am, "Multi2", "In2A", 56);
    setPlain(am, "Lag1", "Input", 33);  // ADSR2
}

}  // namespace ZT_Test
