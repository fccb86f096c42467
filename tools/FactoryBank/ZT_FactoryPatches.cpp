// The factory bank's value tables: what each patch sets over the built-in
// default patch, module by module ("<module> <short>=<value> ...;"), with its
// description, tags and the note its check render plays.
//
// Reading the values (the voice engine is a wiring of internal sources,
// Instrument/Velmora_Osc.h):
//   sources   2 pink noise, 3 white noise, 8/9 oscillator 1/2, 12 low-pass,
//             13 high-pass, 16 mixer 1, 24 lag 1, 28..31 sequencer lanes
//             Seq4..Seq16, 32/33 envelope 1/2, 44 band-pass, 52/56/58 LFO
//             triangle/square/random, 54 quantiser, 55 sample-and-hold;
//   pitch     Trsp 0 plays concert pitch (the default patch's -12 an octave
//             below); FMRes 2 with FMDpt d moves the pitch by d/12 octaves
//             per unit of its source, so FMDpt 50 makes a sequencer value of
//             2 one semitone;
//   filter    Cutoff c self-oscillates at 440 * 2^((c - 81) / 12) Hz; FMDpt1
//             and FMDpt2 add semitones per unit of their sources; Res 50 is
//             the edge of self-oscillation;
//   envelopes a knob k gives T = 2000 (k/100)^3; attack takes 0.0044 T s,
//             a full decay or release about 0.01 T s (k 30: 0.27 s);
//   mixing    VCA1 (left source) and VCA2 (right source) scale and pan each
//             voice; the delay's SVol/CVol 0 make a patch dry.
// The check renders (tests/tools) play each patch's note and measure it.
#include "tools/FactoryBank/ZT_FactoryBank.h"

namespace Pulsemire::FactoryBank {

namespace {

// Step values of the sequencer's 16 steps in one snapshot.
#define ZT_STEPS(s, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v16)      \
    " V" #s "_1=" #v1 " V" #s "_2=" #v2 " V" #s "_3=" #v3 " V" #s "_4=" #v4 " V" #s "_5=" #v5   \
    " V" #s "_6=" #v6 " V" #s "_7=" #v7 " V" #s "_8=" #v8 " V" #s "_9=" #v9 " V" #s "_10=" #v10 \
    " V" #s "_11=" #v11 " V" #s "_12=" #v12 " V" #s "_13=" #v13 " V" #s "_14=" #v14 " V" #s     \
    "_15=" #v15 " V" #s "_16=" #v16

// A sequencer pattern played by oscillator 1's pitch (FMDpt 50: 2 per
// semitone) and articulated by envelope 2, which LFO 1 triggers on every
// sixteenth; the key restarts both.
#define ZT_STEP_VOICE                                                                     \
    "Osc1 FMSrc=31 FMRes=2 FMDpt=50 Vol=0 VMSc=33 VMDpt=100; LFO1 Sync=2 Rate=0 Trig=1; " \
    "ENV2 Trig=2 Atk=1 Sus=0 Rel=10; Seq1 Time=0 Div=1 gate=2 Mul4=1;"

// The bank's groups, one function each; patches() joins them in the
// order of the files.

// The basses.
std::vector<Patch> factoryBasses() {
    return {
        {"Bass", "Deep Sub",
         "A nearly pure sine an octave below the keys, legato, with a soft start. Sits under "
         "everything; best below middle C.",
         "Bass:Sub Bass", "Mono, Legato", "Dark, Soft, Clean",
         "VCC Mode=2 Trsp=-12; Osc1 PDVal=12; ENV1 Atk=6 Sus=100 Rel=18; "
         "Delay1 SVol=0 CVol=0; VCA1 Vol=55",
         48, 1.0, 0.6},
        {"Bass", "Round Saw Bass",
         "A saw through the low-pass filter, which a short envelope opens at every note. Key "
         "follow keeps high notes as round as low ones.",
         "Bass:Synth Bass", "Mono, Legato", "Dark, Fat",
         "VCC Mode=2 Trsp=0; PhsIV OutSrc1=12; "
         "Filt1 FMSrc=8 Cutoff=62 Res=18 KeyFol=40 FMSrc1=33 FMDpt1=34; "
         "ENV2 Atk=1 Dec=30 Sus=20 Rel=20; ENV1 Atk=2 Rel=16; Delay1 SVol=0 CVol=0; VCA1 Vol=55",
         36, 1.0, 0.6},
        {"Bass", "Acid Line",
         "A square wave into a resonant filter with a snappy envelope, and glide between "
         "overlapping notes: play legato for slides.",
         "Bass:Acid Bass", "Mono, Glide", "Bright, Hard",
         "VCC Mode=2 Trsp=0 Porta=18; Osc1 PDWv1=1 PDVal=85; PhsIV OutSrc1=12; "
         "Filt1 FMSrc=8 Cutoff=55 Res=42 KeyFol=30 FMSrc1=33 FMDpt1=52; "
         "ENV2 Atk=1 Dec=28 Sus=0 Rel=20; ENV1 Atk=1 Rel=12; Delay1 SVol=12 CVol=0 FeedB=25; "
         "VCA1 Vol=50",
         36, 1.0, 0.6},
        {"Bass", "Pluck Bass",
         "Two saws an octave apart, plucked: the filter and the level both fall away after the "
         "attack. Up to four notes at once.",
         "Bass:Plucked Bass", "Poly, Velocity", "Bright, Hard",
         "VCC Voices=2 Trsp=0; Osc1 Tune=12 Vol=35; Osc2 PDVal=100 Vol=50; "
         "Multi1 In1A=8 In1B=9; PhsIV OutSrc1=12; "
         "Filt1 FMSrc=16 Cutoff=58 Res=22 KeyFol=35 FMSrc1=33 FMDpt1=48; "
         "ENV2 Atk=1 Dec=22 Sus=0 Rel=18 Vel=40; ENV1 Atk=1 Dec=36 Sus=0 Rel=20; "
         "Delay1 SVol=0 CVol=0; VCA1 Vol=60",
         36, 1.0, 0.6},
        {"Bass", "Growl Bass",
         "Two saws a few cents apart, driven into a resonant filter that an eighth-note LFO "
         "keeps moving. Grows with every held note.",
         "Bass:Growl Bass", "Mono, Legato, Tempo-synced", "Dirty, Moving, Fat",
         "VCC Mode=2 Trsp=0; Osc2 PDVal=100 Fine=14; Multi1 In1A=8 In1B=9; PhsIV OutSrc1=12; "
         "Filt1 FMSrc=16 FMDpt=10 Cutoff=64 Res=30 KeyFol=30 FMSrc2=52 FMDpt2=16; "
         "LFO1 Sync=3 Rate=0 Trig=1; ENV1 Atk=2 Rel=14; Delay1 SVol=0 CVol=0; VCA1 Vol=45",
         36, 1.5, 0.6},
        {"Bass", "FM Bass",
         "A sine whose phase is pushed by a second sine at the same pitch; the push fades over "
         "the first half second, leaving a rounder tone.",
         "Bass:Synth Bass", "Mono", "Hard, Clean",
         "VCC Mode=1 Trsp=0; Osc1 PDVal=0 PMSrc=9 PMDpt=45 PMRes=2; "
         "Osc2 PDVal=0 Vol=0 VMSc=33 VMDpt=100; "
         "ENV2 Atk=1 Dec=34 Sus=15 Rel=20; ENV1 Atk=1 Dec=60 Sus=70 Rel=14; "
         "Delay1 SVol=0 CVol=0; VCA1 Vol=50",
         36, 1.0, 0.6},
    };
}

// The leads.
std::vector<Patch> factoryLeads() {
    return {
        {"Lead", "Solo Saw Lead",
         "Two slightly detuned saws for solos, legato with a short glide. The mod wheel brings in "
         "vibrato.",
         "Lead:Mono Lead", "Mono, Legato, Glide, Mod Wheel", "Bright, Fat",
         "VCC Mode=2 Trsp=0 Porta=8; Osc2 PDVal=100 Fine=8; Multi1 In1A=8 In1B=9; "
         "PhsIV OutSrc1=12 VtoD=30; Filt1 FMSrc=16 Cutoff=104 Res=10 KeyFol=50 FMSrc1=33 "
         "FMDpt1=14; "
         "ENV2 Atk=1 Dec=40 Sus=40 Rel=25; ENV1 Atk=2 Rel=20; LFO1 Sync=-2 Rate=2.5 DMS1=1 "
         "DMD1=100; "
         "Delay1 SVol=18 CVol=8 FeedB=30; VCA1 Vol=38",
         72, 1.0, 0.6},
        {"Lead", "Sync Scream",
         "The fractal shaper folds the saw like a hard-synced oscillator; the second envelope "
         "sweeps it down after every attack.",
         "Lead:Sync Lead, Lead:Screaming Lead", "Mono, Legato", "Bright, Hard, Dirty",
         "VCC Mode=2 Trsp=0 Porta=5; Osc1 FType=1 FVal=1 FSrc=33 FDpt=2.5; "
         "ENV2 Atk=1 Dec=45 Sus=25 Rel=30; ENV1 Atk=2 Rel=18; "
         "Delay1 SVol=16 CVol=8 FeedB=30; VCA1 Vol=32",
         72, 1.0, 0.6},
        {"Lead", "Soft Sine Lead",
         "A gentle, nearly sine lead with a slow start and vibrato that waits a moment before it "
         "sets in.",
         "Lead:Soft Lead", "Mono, Legato, Glide", "Soft, Clean",
         "VCC Mode=2 Trsp=0 Porta=6; Osc1 PDVal=22; PhsIV VtoD=22; "
         "LFO1 Sync=-2 Rate=2.4 Dly=45; ENV1 Atk=18 Rel=26; Delay1 SVol=22 CVol=10 FeedB=35; "
         "VCA1 Vol=45",
         72, 1.5, 0.8},
        {"Lead", "Square Poly Lead",
         "Two square waves a few cents apart with a filter that opens on each note: a lead for "
         "chords and lines alike.",
         "Lead:Poly Lead", "Poly", "Bright",
         "VCC Trsp=0; Osc1 PDWv1=1 PDVal=80; Osc2 PDWv1=1 PDVal=80 Fine=-6; "
         "Multi1 In1A=8 In1B=9; PhsIV OutSrc1=12; "
         "Filt1 FMSrc=16 Cutoff=88 Res=14 KeyFol=50 FMSrc1=33 FMDpt1=24; "
         "ENV2 Atk=1 Dec=36 Sus=30 Rel=25; ENV1 Atk=2 Rel=22; Delay1 SVol=20 CVol=8; VCA1 Vol=32",
         72, 1.0, 0.6},
        {"Lead", "Wide Lead",
         "Two saws a few cents apart, one on each side of the stereo field: a wide, thick "
         "single-note lead.",
         "Lead:Mono Lead", "Mono, Legato, Stereo", "Fat, Bright",
         "VCC Mode=2 Trsp=0 Porta=4; Osc2 PDVal=100 Fine=12; PhsIV OutSrc1=8 OutSrc2=9; "
         "VCA1 Vol=30 PanDpt=-70; VCA2 Vol=30 PanDpt=70 VCA=1; ENV1 Atk=2 Rel=20; "
         "Delay1 SVol=16 CVol=6",
         72, 1.0, 0.6},
        {"Lead", "Hollow Pulse Lead",
         "A double-pulse wave whose shape the LFO slowly bends, for a hollow, moving tone.",
         "Lead:Poly Lead", "Poly", "Moving, Thin",
         "VCC Trsp=0; Osc1 PDWv1=3 PDVal=70 PDSrc=52 PDDpt=25; LFO1 Sync=-2 Rate=0; "
         "PhsIV OutSrc1=12; Filt1 FMSrc=8 Cutoff=100 Res=10 KeyFol=40; "
         "ENV1 Atk=3 Rel=22; Delay1 SVol=20 CVol=8; VCA1 Vol=38",
         72, 1.5, 0.6},
    };
}

// The pads.
std::vector<Patch> factoryPads() {
    return {
        {"Pad", "Warm Strings",
         "Two detuned saws through a mellow filter, slow to rise and to fade, with a touch of "
         "vibrato: an ensemble of synthetic strings.",
         "Pad:String Pad", "Poly, Long Release", "Soft, Fat",
         "VCC Voices=5 Trsp=0; Osc2 PDVal=100 Fine=9; Multi1 In1A=8 In1B=9; "
         "PhsIV OutSrc1=12 VtoD=6; Filt1 FMSrc=16 Cutoff=92 Res=5 KeyFol=30; "
         "ENV1 Atk=45 Dec=60 Sus=90 Rel=45; Delay1 SVol=25 CVol=12 FeedB=40; VCA1 Vol=30",
         60, 2.0, 1.5},
        {"Pad", "Glass Pad",
         "A sine with a faint second sine two octaves up bending its phase: clear and bright, "
         "with a slow swell.",
         "Pad:Bright Pad", "Poly, Long Release", "Bright, Clean",
         "VCC Voices=5 Trsp=0; Osc1 PDVal=0 PMSrc=9 PMDpt=14 PMRes=2; Osc2 PDVal=0 Tune=24 Vol=40; "
         "ENV1 Atk=35 Dec=60 Sus=85 Rel=45; Delay1 SVol=28 CVol=12 FeedB=45; VCA1 Vol=36",
         60, 2.0, 1.5},
        {"Pad", "Dark Evolving Pad",
         "Low saws under a closed filter that a very slow LFO opens and closes: a dark bed that "
         "never stands still.",
         "Pad:Dark Pad, Pad:Evolving Pad", "Poly, Long Release", "Dark, Moving",
         "VCC Voices=5 Trsp=0; Osc2 PDVal=100 Fine=7; Multi1 In1A=8 In1B=9; PhsIV OutSrc1=12; "
         "Filt1 FMSrc=16 Cutoff=70 Res=20 KeyFol=20 FMSrc2=52 FMDpt2=18; LFO1 Sync=-1 Rate=1; "
         "ENV1 Atk=55 Dec=60 Sus=100 Rel=55; Delay1 SVol=25 CVol=12 FeedB=45; VCA1 Vol=34",
         48, 2.0, 1.5},
        {"Pad", "Morph Pad",
         "The snapshot sequencer morphs through eight shapes of the wave, one every two bars, so "
         "the tone keeps changing under a held chord.",
         "Pad:Evolving Pad", "Poly, Sequenced, Tempo-synced, Long Release", "Moving, Soft",
         "VCC Voices=5 Trsp=0; Osc1 PDVal=20 PDSrc=31 PDDpt=70; PhsIV OutSrc1=12; "
         "Filt1 FMSrc=8 Cutoff=100 Res=8 KeyFol=30; "
         "Seq1 Time=2 Div=1 gate=0 SnMD=1" ZT_STEPS(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                    0) ZT_STEPS(2, 40, 40, 40, 40, 40, 40, 40, 40,
                                                                40, 40, 40, 40, 40, 40, 40, 40)
             ZT_STEPS(3, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90) ZT_STEPS(
                 4, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60,
                 60) ZT_STEPS(5, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20)
                 ZT_STEPS(6, 75, 75, 75, 75, 75, 75, 75, 75, 75, 75, 75, 75, 75, 75, 75, 75)
                     ZT_STEPS(7, 35, 35, 35, 35, 35, 35, 35, 35, 35, 35, 35, 35, 35, 35, 35, 35)
                         ZT_STEPS(8, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100,
                                  100, 100, 100, 100) "; ENV1 Atk=40 Dec=60 Sus=90 Rel=45; Delay1 "
                                                      "SVol=25 CVol=10 FeedB=40; VCA1 Vol=42",
         60, 3.0, 1.5},
        {"Pad", "Breath Pad",
         "Pink noise through a resonant band-pass tuned to the key, over a soft sine: an airy "
         "pad with a breathy top.",
         "Pad:Warm Pad", "Poly, Long Release", "Soft, Moving",
         "VCC Voices=5 Trsp=0; Osc1 PDVal=0 Vol=30; Filt1 FMSrc=2 FBSrc=8 Cutoff=14 Res=40 "
         "KeyFol=100; "
         "PhsIV OutSrc1=44; ENV1 Atk=40 Dec=60 Sus=90 Rel=45; Delay1 SVol=25 CVol=10 FeedB=40; "
         "VCA1 Vol=35",
         60, 2.0, 1.5},
        {"Pad", "Sweep Pad",
         "Saws behind a filter that the second envelope opens over a few seconds: every chord "
         "blooms.",
         "Pad:Warm Pad", "Poly, Long Release", "Moving, Soft",
         "VCC Voices=5 Trsp=0; Osc2 PDVal=100 Fine=-7; Multi1 In1A=8 In1B=9; PhsIV OutSrc1=12; "
         "Filt1 FMSrc=16 Cutoff=58 Res=16 KeyFol=20 FMSrc1=33 FMDpt1=44; "
         "ENV2 Atk=62 Dec=70 Sus=70 Rel=50; ENV1 Atk=20 Dec=60 Sus=95 Rel=45; "
         "Delay1 SVol=25 CVol=10 FeedB=40; VCA1 Vol=32",
         60, 3.0, 1.5},
    };
}

// The keys.
std::vector<Patch> factoryKeys() {
    return {
        {"Keys", "Electric Tines",
         "A sine struck by a bright overtone that dies away fast, like a tine; velocity sets how "
         "hard it strikes.",
         "Keys:Electric Keys", "Poly, Velocity", "Clean, Bright",
         "VCC Voices=4 Trsp=0; Osc1 PDVal=0 PMSrc=9 PMDpt=30 PMRes=2; "
         "Osc2 PDVal=0 TMode=1 Tune=13 Vol=0 VMSc=33 VMDpt=100; "
         "ENV2 Atk=1 Dec=18 Sus=0 Rel=10 Vel=70; ENV1 Atk=1 Dec=55 Sus=30 Rel=22 Vel=40; "
         "Delay1 SVol=14 CVol=6; VCA1 Vol=45",
         60, 1.5, 0.8},
        {"Keys", "Drawbar Organ",
         "Sines at the key and an octave above, switched on and off without a fade, with a "
         "quick vibrato.",
         "Keys:Organ", "Poly", "Clean, Static",
         "VCC Voices=5 Trsp=0; Osc1 PDVal=0 Vol=50; Osc2 PDVal=0 Tune=12 Vol=35; "
         "Multi1 In1A=8 In1B=9; PhsIV OutSrc1=16 VtoD=5; LFO1 Sync=-2 Rate=2.7; "
         "ENV1 Atk=1 Dec=50 Sus=100 Rel=6; Delay1 SVol=10 CVol=0; VCA1 Vol=40",
         60, 1.0, 0.5},
        {"Keys", "Bell Tower",
         "Two sines at an inharmonic ratio of 3.5: a bell whose bright strike fades into a long, "
         "pure ring.",
         "Keys:Bell", "Poly, Long Release", "Bright, Clean",
         "VCC Voices=5 Trsp=0; Osc1 PDVal=0 PMSrc=9 PMDpt=40 PMRes=2; "
         "Osc2 PDVal=0 FineTy=3 Fine=3.5 Vol=10 VMSc=33 VMDpt=90; "
         "ENV2 Atk=1 Dec=55 Sus=0 Rel=40 Vel=50; ENV1 Atk=1 Dec=68 Sus=0 Rel=55; "
         "Delay1 SVol=22 CVol=10 FeedB=40; VCA1 Vol=45",
         72, 2.0, 1.5},
        {"Keys", "Marimba Wood",
         "A short, woody strike: a sine with a brief overtone at four times its pitch.",
         "Keys:Mallet", "Poly, Velocity", "Soft, Clean",
         "VCC Voices=5 Trsp=0; Osc1 PDVal=0 PMSrc=9 PMDpt=25 PMRes=2; "
         "Osc2 PDVal=0 TMode=1 Tune=3 Vol=0 VMSc=33 VMDpt=100; "
         "ENV2 Atk=1 Dec=13 Sus=0 Rel=8; ENV1 Atk=1 Dec=34 Sus=0 Rel=26 Vel=50; "
         "Delay1 SVol=12 CVol=6; VCA1 Vol=55",
         72, 1.0, 0.6},
        {"Keys", "Clav Pluck",
         "A bright double-pulse wave through a band-pass filter that snaps shut: funky and "
         "percussive.",
         "Keys:Clav", "Poly, Velocity", "Bright, Hard, Thin",
         "VCC Voices=4 Trsp=0; Osc1 PDWv1=3 PDVal=90; PhsIV OutSrc1=44; "
         "Filt1 FMSrc=8 FMDpt=12 Cutoff=80 Res=20 KeyFol=60 FMSrc1=33 FMDpt1=30; "
         "ENV2 Atk=1 Dec=22 Sus=10 Rel=10; ENV1 Atk=1 Dec=30 Sus=15 Rel=8 Vel=50; "
         "Delay1 SVol=0 CVol=0; VCA1 Vol=70",
         60, 1.0, 0.5},
        {"Keys", "Soft Keys",
         "A half-saw through a gently closing filter: a mellow, velocity-sensitive electric "
         "piano for chords.",
         "Keys:Electric Keys", "Poly, Velocity", "Soft",
         "VCC Voices=5 Trsp=0; Osc1 PDWv1=4 PDVal=50; PhsIV OutSrc1=12; "
         "Filt1 FMSrc=8 Cutoff=86 Res=6 KeyFol=40 FMSrc1=33 FMDpt1=20; "
         "ENV2 Atk=1 Dec=40 Sus=20 Rel=25 Vel=40; ENV1 Atk=1 Dec=52 Sus=40 Rel=28 Vel=50; "
         "Delay1 SVol=16 CVol=8; VCA1 Vol=50",
         60, 1.5, 0.8},
    };
}

// The plucks.
std::vector<Patch> factoryPlucks() {
    return {
        {"Pluck", "Short Pluck",
         "Detuned saws snapped shut by the filter, with a tempo echo: for fast melodic lines.",
         "Pluck:Short Pluck", "Poly, Tempo-synced", "Bright, Hard",
         "VCC Voices=4 Trsp=0; Osc2 PDVal=100 Fine=10; Multi1 In1A=8 In1B=9; PhsIV OutSrc1=12; "
         "Filt1 FMSrc=16 Cutoff=60 Res=20 KeyFol=40 FMSrc1=33 FMDpt1=55; "
         "ENV2 Atk=1 Dec=20 Sus=0 Rel=15; ENV1 Atk=1 Dec=30 Sus=0 Rel=25; "
         "Delay1 SVol=28 CVol=12 FeedB=40; VCA1 Vol=45",
         67, 0.6, 1.0},
        {"Pluck", "Harp Pluck", "A soft half-saw pluck that rings out, for harp-like arpeggios.",
         "Pluck:Soft Pluck", "Poly, Long Release", "Soft, Clean",
         "VCC Voices=5 Trsp=0; Osc1 PDWv1=4 PDVal=60; PhsIV OutSrc1=12; "
         "Filt1 FMSrc=8 Cutoff=80 Res=8 KeyFol=60 FMSrc1=33 FMDpt1=20; "
         "ENV2 Atk=1 Dec=30 Sus=0 Rel=30; ENV1 Atk=1 Dec=48 Sus=0 Rel=42; "
         "Delay1 SVol=22 CVol=10 FeedB=35; VCA1 Vol=50",
         67, 1.0, 1.0},
        {"Pluck", "Metal Pluck", "A sine struck by an inharmonic partner: a short, metallic plink.",
         "Pluck:Metallic Pluck", "Poly", "Bright, Hard",
         "VCC Voices=4 Trsp=0; Osc1 PDVal=0 PMSrc=9 PMDpt=45 PMRes=2; "
         "Osc2 PDVal=0 FineTy=3 Fine=2.76 Vol=0 VMSc=33 VMDpt=100; "
         "ENV2 Atk=1 Dec=24 Sus=0 Rel=15; ENV1 Atk=1 Dec=32 Sus=0 Rel=28; "
         "Delay1 SVol=20 CVol=10 FeedB=35; VCA1 Vol=45",
         67, 0.8, 0.8},
    };
}

// The brass.
std::vector<Patch> factoryBrass() {
    return {
        {"Brass", "Synth Brass",
         "Detuned saws whose filter swells open with each chord and settles: punchy synthetic "
         "brass.",
         "Brass:Synth Brass", "Poly", "Bright, Fat",
         "VCC Voices=5 Trsp=0; Osc2 PDVal=100 Fine=7; Multi1 In1A=8 In1B=9; PhsIV OutSrc1=12; "
         "Filt1 FMSrc=16 Cutoff=72 Res=8 KeyFol=40 FMSrc1=33 FMDpt1=32; "
         "ENV2 Atk=14 Dec=40 Sus=55 Rel=22; ENV1 Atk=6 Dec=50 Sus=85 Rel=20; "
         "Delay1 SVol=16 CVol=8; VCA1 Vol=32",
         60, 1.5, 0.6},
        {"Brass", "Soft Horns",
         "Mellow square waves with a slow breath at the start; the mod wheel adds vibrato.",
         "Brass:Soft Brass", "Poly, Mod Wheel", "Soft",
         "VCC Voices=5 Trsp=0; Osc1 PDWv1=1 PDVal=55; PhsIV OutSrc1=12 VtoD=18; "
         "Filt1 FMSrc=8 Cutoff=80 Res=6 KeyFol=40 FMSrc1=33 FMDpt1=16; "
         "LFO1 Sync=-2 Rate=2.4 DMS1=1 DMD1=100; ENV2 Atk=25 Dec=50 Sus=60 Rel=25; "
         "ENV1 Atk=20 Dec=50 Sus=90 Rel=25; Delay1 SVol=18 CVol=8; VCA1 Vol=42",
         60, 1.5, 0.8},
    };
}

// The sequences: the snapshot sequencer plays them from a held key.
std::vector<Patch> factorySequences() {
    return {
        {"Sequence", "Step Bassline",
         "Hold one key: a sixteen-step bass line in the song's tempo, transposed with the key.",
         "Sequence:Melodic Sequence, Bass:Synth Bass", "Mono, Sequenced, Tempo-synced",
         "Dark, Hard",
         "VCC Mode=1 Trsp=0; " ZT_STEP_VOICE
         " Seq1" ZT_STEPS(1, 0, 0, 24, 0, 14, 0, 20, 14, 0, 0, 24, 0, 6, 14, 20,
                          24) "; PhsIV OutSrc1=12; Filt1 FMSrc=8 Cutoff=66 Res=26 KeyFol=40 "
                              "FMSrc1=33 FMDpt1=30; "
                              "ENV2 Dec=20; ENV1 Atk=1 Rel=10; Delay1 SVol=0 CVol=0; VCA1 Vol=55",
         36, 2.0, 0.6},
        {"Sequence", "Filter Steps",
         "Hold a chord: sixteen steps of the filter cutoff turn it into a rhythm in the song's "
         "tempo.",
         "Sequence:Rhythmic Sequence", "Poly, Sequenced, Tempo-synced", "Bright, Moving",
         "VCC Voices=5 Trsp=0; Osc2 PDVal=100 Fine=8; Multi1 In1A=8 In1B=9; PhsIV OutSrc1=12; "
         "Lag1 Input=31 Attack=1 Release=1.5; "
         "Filt1 FMSrc=16 Cutoff=62 Res=28 KeyFol=20 FMSrc1=24 FMDpt1=48; "
         "Seq1 Time=0 Div=1 gate=2 Mul4=1" ZT_STEPS(
             1, 100, 20, 60, 0, 80, 10, 40, 0, 100, 30, 70, 0, 90, 0, 50,
             20) "; ENV1 Atk=2 Rel=20; Delay1 SVol=22 CVol=10 FeedB=35; VCA1 Vol=34",
         60, 2.0, 0.8},
        {"Sequence", "Morphing Steps",
         "A sixteen-step melody that the snapshot sequencer morphs through eight variations, "
         "kept on semitones by the quantiser.",
         "Sequence:Morphing Sequence", "Mono, Sequenced, Tempo-synced", "Bright, Moving",
         "VCC Mode=1 Trsp=0; " ZT_STEP_VOICE
         " Osc1 FMSrc=54 PDWv1=1 PDVal=70; PhsIV Qtz1S=31 Qtz1=50; Seq1 SnMD=1" ZT_STEPS(
             1, 0, 14, 24, 14, 0, 14, 24, 30, 0, 14, 24, 14, 6, 14, 20, 24)
             ZT_STEPS(2, 0, 14, 24, 14, 0, 14, 24, 30, 0, 10, 20, 10, 6, 14, 20, 14)
                 ZT_STEPS(3, 0, 10, 20, 10, 0, 10, 20, 28, 0, 10, 20, 10, 4, 10, 20, 24) ZT_STEPS(
                     4, 0, 10, 20, 24, 28, 24, 20, 10, 0, 10, 20, 24, 28, 24, 20, 14)
                     ZT_STEPS(5, 0, 14, 24, 28, 38, 28, 24, 14, 0, 14, 24, 28, 38, 28, 24, 20)
                         ZT_STEPS(6, 0, 14, 24, 14, 0, 14, 24, 38, 0, 14, 24, 14, 0, 14, 24, 48)
                             ZT_STEPS(7, 0, 6, 14, 20, 24, 20, 14, 6, 0, 6, 14, 20, 24, 30, 34, 38)
                                 ZT_STEPS(8, 0, 14, 24, 14, 0, 14, 24, 14, 0, 14, 24, 14, 0, 10, 20,
                                          24) "; PhsIV OutSrc1=12; Filt1 FMSrc=8 Cutoff=84 Res=16 "
                                              "KeyFol=40 FMSrc1=33 FMDpt1=24; "
                                              "ENV2 Dec=22; ENV1 Atk=1 Rel=12; Delay1 SVol=24 "
                                              "CVol=10 FeedB=38; VCA1 Vol=45",
         60, 3.0, 0.8},
        {"Sequence", "Gated Pad",
         "A warm pad chopped into a sixteenth-note rhythm by the sequencer; the lag rounds the "
         "edges of each step.",
         "Sequence:Rhythmic Sequence, Pad:Warm Pad", "Poly, Sequenced, Tempo-synced",
         "Moving, Soft",
         "VCC Voices=5 Trsp=0; Osc1 Vol=0 VMSc=24 VMDpt=60; Osc2 PDVal=100 Fine=9 Vol=0 VMSc=24 "
         "VMDpt=60; Multi1 In1A=8 In1B=9; PhsIV OutSrc1=12; Lag1 Input=31 Attack=1 Release=2; "
         "Filt1 FMSrc=16 Cutoff=90 Res=8 KeyFol=30; Seq1 Time=0 Div=1 gate=2 Mul4=1" ZT_STEPS(
             1, 100, 0, 100, 100, 0, 100, 0, 100, 100, 0, 100, 0, 100, 100, 0,
             60) "; ENV1 Atk=20 Sus=100 Rel=35; Delay1 SVol=24 CVol=10 FeedB=40; VCA1 Vol=40",
         60, 2.0, 1.0},
    };
}

// The arpeggios: a sequencer pattern over one held key.
std::vector<Patch> factoryArpeggios() {
    return {
        {"Arpeggio", "Major Arp Up",
         "Hold one key: a major arpeggio climbs two octaves and back in sixteenths, in the "
         "song's tempo.",
         "Arpeggio:Up Arpeggio", "Mono, Arpeggiated, Tempo-synced", "Bright",
         "VCC Mode=1 Trsp=0; " ZT_STEP_VOICE " Osc1 PDWv1=1 PDVal=75; Seq1" ZT_STEPS(
             1, 0, 8, 14, 24, 32, 38, 48, 38, 32, 24, 14, 8, 0, 8, 14,
             24) "; PhsIV OutSrc1=12; Filt1 FMSrc=8 Cutoff=88 Res=14 KeyFol=40 FMSrc1=33 "
                 "FMDpt1=20; "
                 "ENV2 Dec=24; ENV1 Atk=1 Rel=14; Delay1 SVol=24 CVol=10 FeedB=38; VCA1 Vol=45",
         60, 2.0, 0.8},
        {"Arpeggio", "Minor Arp Pluck",
         "Hold one key: a minor chord broken into a plucked figure, up and down, in the song's "
         "tempo.",
         "Arpeggio:Chord Arpeggio, Pluck:Short Pluck", "Mono, Arpeggiated, Tempo-synced", "Dark",
         "VCC Mode=1 Trsp=0; " ZT_STEP_VOICE " Seq1" ZT_STEPS(
             1, 0, 6, 14, 24, 30, 24, 14, 6, 0, 6, 14, 24, 30, 38, 30,
             24) "; PhsIV OutSrc1=12; Filt1 FMSrc=8 Cutoff=70 Res=22 KeyFol=40 FMSrc1=33 "
                 "FMDpt1=36; "
                 "ENV2 Dec=20; ENV1 Atk=1 Rel=14; Delay1 SVol=26 CVol=12 FeedB=42; VCA1 Vol=50",
         60, 2.0, 0.8},
        {"Arpeggio", "Octave Jumper",
         "Hold one key: the root and its octave alternate in sixteenths, with an accent on every "
         "beat.",
         "Arpeggio:Up Arpeggio, Bass:Synth Bass", "Mono, Arpeggiated, Tempo-synced", "Hard",
         "VCC Mode=1 Trsp=0; " ZT_STEP_VOICE
         " Osc2 PDVal=100 Fine=10; Multi1 In1A=8 In1B=9; Osc2 FMSrc=31 FMRes=2 FMDpt=50 Vol=0 "
         "VMSc=33 VMDpt=100; Seq1" ZT_STEPS(
             1, 0, 24, 0, 24, 0, 24, 0, 24, 0, 24, 0, 24, 0, 24, 14,
             24) "; PhsIV OutSrc1=12; Filt1 FMSrc=16 Cutoff=68 Res=24 KeyFol=40 FMSrc1=33 "
                 "FMDpt1=34; "
                 "ENV2 Dec=22; ENV1 Atk=1 Rel=12; Delay1 SVol=0 CVol=0; VCA1 Vol=50",
         48, 2.0, 0.6},
    };
}

// The percussion.
std::vector<Patch> factoryPercussion() {
    return {
        {"Percussion", "Synth Kick",
         "A sine that falls four octaves in a few milliseconds, then booms: a kick drum on every "
         "key, pitched by the key.",
         "Percussion:Kick", "Mono", "Hard, Clean",
         "VCC Mode=1 Trsp=0; Osc1 PDVal=0 FMSrc=33 FMRes=2 FMDpt=48; "
         "ENV2 Atk=0 Dec=14 Sus=0 Rel=10; ENV1 Atk=0 Dec=32 Sus=0 Rel=20; "
         "Delay1 SVol=0 CVol=0; VCA1 Vol=80",
         31, 0.6, 0.4},
        {"Percussion", "Noise Snare",
         "White noise and a short sine body through a band-pass: a snare drum; higher keys give "
         "a tighter one.",
         "Percussion:Snare", "Poly", "Hard, Bright",
         "VCC Voices=4 Trsp=0; Osc1 PDVal=0 FMSrc=33 FMRes=2 FMDpt=12; "
         "Multi1 In1A=3 In2A=8 Gain12=70; PhsIV OutSrc1=44; "
         "Filt1 FMSrc=16 Cutoff=104 Res=6 KeyFol=30; "
         "ENV2 Atk=0 Dec=12 Sus=0 Rel=8; ENV1 Atk=0 Dec=24 Sus=0 Rel=20; "
         "Delay1 SVol=0 CVol=0; VCA1 Vol=80",
         55, 0.5, 0.4},
        {"Percussion", "Tom Drop",
         "A sine whose pitch drops by a few semitones as it decays: tuned toms across the "
         "keyboard.",
         "Percussion:Tom", "Poly", "Soft, Clean",
         "VCC Voices=4 Trsp=0; Osc1 PDVal=5 FMSrc=33 FMRes=2 FMDpt=8; "
         "ENV2 Atk=0 Dec=30 Sus=0 Rel=20; ENV1 Atk=0 Dec=40 Sus=0 Rel=30; "
         "Delay1 SVol=8 CVol=0; VCA1 Vol=70",
         43, 0.8, 0.5},
        {"Percussion", "Metal Hit",
         "Two sines at a clangorous ratio through the high-pass filter: a short metallic hit.",
         "Percussion:Metallic Hit", "Poly", "Bright, Hard",
         "VCC Voices=4 Trsp=0; Osc1 PDVal=0 PMSrc=9 PMDpt=60 PMRes=2; "
         "Osc2 PDVal=0 FineTy=3 Fine=3.73 Vol=0 VMSc=33 VMDpt=100; PhsIV OutSrc1=13; "
         "Filt1 FMSrc=8 Cutoff=90 KeyFol=40; ENV2 Atk=0 Dec=30 Sus=0 Rel=20; "
         "ENV1 Atk=0 Dec=35 Sus=0 Rel=30; Delay1 SVol=14 CVol=6; VCA1 Vol=65",
         72, 0.8, 0.8},
        {"Percussion", "Blip",
         "A tiny square blip with a quick downward chirp, for electronic percussion lines.",
         "Percussion:Blip", "Poly", "Bright, Thin",
         "VCC Voices=4 Trsp=0; Osc1 PDWv1=1 PDVal=80 FMSrc=33 FMRes=2 FMDpt=14; "
         "ENV2 Atk=0 Dec=10 Sus=0 Rel=8; ENV1 Atk=0 Dec=18 Sus=0 Rel=14; "
         "Delay1 SVol=18 CVol=8 FeedB=30; VCA1 Vol=45",
         72, 0.4, 0.6},
    };
}

// The effects.
std::vector<Patch> factoryEffects() {
    return {
        {"Effects", "Riser",
         "Noise and a saw rise together in pitch and brightness over a few seconds while the key "
         "is held.",
         "Effects:Riser, Effects:Noise Sweep", "Poly, Long Release", "Bright, Moving",
         "VCC Voices=2 Trsp=0; Osc1 FMSrc=33 FMRes=2 FMDpt=24 Vol=30; "
         "Multi1 In1A=3 In2A=8 Gain12=60; PhsIV OutSrc1=12; "
         "Filt1 FMSrc=16 Cutoff=50 Res=30 FMSrc1=33 FMDpt1=80; "
         "ENV2 Atk=60 Dec=60 Sus=100 Rel=40; ENV1 Atk=30 Dec=60 Sus=100 Rel=40; "
         "Delay1 SVol=28 CVol=12 FeedB=45; VCA1 Vol=45",
         60, 3.0, 1.5},
        {"Effects", "Laser Zap", "A saw that dives from far above the key in a blink.",
         "Effects:Zap", "Poly", "Bright, Hard",
         "VCC Voices=4 Trsp=0; Osc1 FMSrc=33 FMRes=2 FMDpt=40; "
         "ENV2 Atk=0 Dec=22 Sus=0 Rel=10; ENV1 Atk=0 Dec=30 Sus=0 Rel=18; "
         "Delay1 SVol=20 CVol=8 FeedB=30; VCA1 Vol=35",
         60, 0.6, 0.6},
        {"Effects", "Siren",
         "A square wave sliding up and down by eight semitones, twice a second.", "Effects:Siren",
         "Mono", "Hard, Moving",
         "VCC Mode=1 Trsp=0; Osc1 PDWv1=1 PDVal=70 FMSrc=52 FMRes=2 FMDpt=8; "
         "LFO1 Sync=-2 Rate=1 Trig=1; ENV1 Atk=2 Rel=20; Delay1 SVol=14 CVol=6; VCA1 Vol=35",
         72, 2.0, 0.6},
        {"Effects", "Random Blips",
         "The sample-and-hold picks a new random pitch on every sixteenth while the key is held.",
         "Effects:Glitch", "Mono, Tempo-synced", "Bright, Moving",
         "VCC Mode=1 Trsp=0; Osc1 PDVal=40 FMSrc=55 FMRes=2 FMDpt=24; "
         "PhsIV SHSrc1=3 SHTrg1=56; LFO1 Sync=2 Rate=0 Trig=1; ENV1 Atk=1 Rel=14; "
         "Delay1 SVol=28 CVol=10 FeedB=42; VCA1 Vol=35",
         72, 2.0, 0.8},
    };
}

// The drones.
std::vector<Patch> factoryDrones() {
    return {
        {"Drone", "Dark Drone",
         "Two low saws beating slowly against each other under a resonant filter that drifts by "
         "itself.",
         "Drone:Dark Drone", "Poly, Long Release", "Dark, Moving",
         "VCC Voices=2 Trsp=-12; Osc2 PDVal=100 Fine=4; Multi1 In1A=8 In1B=9; PhsIV OutSrc1=12; "
         "Filt1 FMSrc=16 Cutoff=64 Res=30 KeyFol=10 FMSrc2=52 FMDpt2=12; LFO1 Sync=-1 Rate=1.5; "
         "ENV1 Atk=50 Dec=60 Sus=100 Rel=60; Delay1 SVol=30 CVol=14 FeedB=55; VCA1 Vol=40",
         48, 3.0, 2.0},
        {"Drone", "Tonal Drone",
         "A sine and its fifth, the fifth slowly bending the root's phase: a calm tonal drone.",
         "Drone:Tonal Drone", "Poly, Long Release", "Soft, Clean",
         "VCC Voices=2 Trsp=0; Osc1 PDVal=0 PMSrc=9 PMDpt=12 PMRes=2; "
         "Osc2 PDVal=0 Tune=7 Vol=45 VMSc=52 VMDpt=35; Multi1 In1A=8 In1B=9; PhsIV OutSrc1=16; "
         "LFO1 Sync=-1 Rate=2; ENV1 Atk=50 Dec=60 Sus=100 Rel=60; "
         "Delay1 SVol=30 CVol=14 FeedB=50; VCA1 Vol=30",
         48, 3.0, 2.0},
        {"Drone", "Wind Drone",
         "Pink noise through a resonant band-pass that wanders slowly up and down: wind around "
         "the key's pitch.",
         "Drone:Noise Drone", "Poly, Long Release", "Soft, Moving",
         "VCC Voices=2 Trsp=0; Filt1 FMSrc=2 FMDpt=12 Cutoff=60 Res=42 KeyFol=60 FMSrc2=52 "
         "FMDpt2=14; PhsIV OutSrc1=44; LFO1 Sync=-1 Rate=1.2; ENV1 Atk=50 Dec=60 Sus=100 Rel=60; "
         "Delay1 SVol=30 CVol=14 FeedB=50; VCA1 Vol=40",
         60, 3.0, 2.0},
    };
}

}  // namespace

const std::vector<Patch>& patches() {
    static const std::vector<Patch> kPatches = [] {
        std::vector<Patch> all;
        for (std::vector<Patch> (*group)() :
             {&factoryBasses, &factoryLeads, &factoryPads, &factoryKeys, &factoryPlucks,
              &factoryBrass, &factorySequences, &factoryArpeggios, &factoryPercussion,
              &factoryEffects, &factoryDrones}) {
            const std::vector<Patch> members = group();
            all.insert(all.end(), members.begin(), members.end());
        }
        return all;
    }();
    return kPatches;
}

}  // namespace Pulsemire::FactoryBank
