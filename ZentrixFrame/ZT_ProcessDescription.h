// ZT_ProcessDescription: how the engine describes the plug-in to its front
// end (names, buses, latency, flags, version). Held inside each audio
// manager and copied as 1,240 bytes to the Audio Unit editor (custom
// property 100004) and to the other front ends' view interfaces, so the
// layout is fixed: little-endian, 8-byte aligned, NUL-terminated texts,
// reserved bytes zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct alignas(8) ZT_ProcessDescription {
    char name[32];          // display name, "Pulsemire 1.0.2" for the product
    char manufacturer[32];  // maker name; with `sub` it forms the preference file names
    char main[32];
    char sub[32];  // product name: selects the definition, preferences and data folders
    uint8_t reserved128[856];
    uint32_t inputBusses;
    uint32_t outputBusses;
    uint32_t channelsPerBus;
    uint32_t latencySamples;
    uint8_t reserved1000[208];
    uint8_t editorEnabled;
    uint8_t stored;             // a front end saw the state arrive with a saved session or project
    uint8_t skipEmptyChannels;  // always 0; the renderers assume it
    uint8_t reserved1211;
    uint8_t isSynth;
    uint8_t hasModSources;
    uint8_t prefixParameterNames;
    uint8_t VersionObserver[8];
    uint8_t reserved1223[9];
    uint32_t Version;  // major * 65,536 + minor * 256 + patch
    uint8_t padding1236[4];

    // The values of a freshly constructed engine: "ZT_Plugin", "Vorn",
    // "ZT_PluginComponent", "ZT_Plugin", one input and one output bus of two
    // channels, 16 samples of latency, editor enabled; all else zero.
    void setDefaults();
};

static_assert(std::is_standard_layout_v<ZT_ProcessDescription> &&
              std::is_trivially_copyable_v<ZT_ProcessDescription>);
static_assert(sizeof(ZT_ProcessDescription) == 1240);
static_assert(alignof(ZT_ProcessDescription) == 8);
static_assert(offsetof(ZT_ProcessDescription, name) == 0);
static_assert(offsetof(ZT_ProcessDescription, manufacturer) == 32);
static_assert(offsetof(ZT_ProcessDescription, main) == 64);
static_assert(offsetof(ZT_ProcessDescription, sub) == 96);
static_assert(offsetof(ZT_ProcessDescription, reserved128) == 128);
static_assert(offsetof(ZT_ProcessDescription, inputBusses) == 984);
static_assert(offsetof(ZT_ProcessDescription, outputBusses) == 988);
static_assert(offsetof(ZT_ProcessDescription, channelsPerBus) == 992);
static_assert(offsetof(ZT_ProcessDescription, latencySamples) == 996);
static_assert(offsetof(ZT_ProcessDescription, reserved1000) == 1000);
static_assert(offsetof(ZT_ProcessDescription, editorEnabled) == 1208);
static_assert(offsetof(ZT_ProcessDescription, stored) == 1209);
static_assert(offsetof(ZT_ProcessDescription, skipEmptyChannels) == 1210);
static_assert(offsetof(ZT_ProcessDescription, isSynth) == 1212);
static_assert(offsetof(ZT_ProcessDescription, hasModSources) == 1213);
static_assert(offsetof(ZT_ProcessDescription, prefixParameterNames) == 1214);
static_assert(offsetof(ZT_ProcessDescription, VersionObserver) == 1215);
static_assert(offsetof(ZT_ProcessDescription, reserved1223) == 1223);
static_assert(offsetof(ZT_ProcessDescription, Version) == 1232);
