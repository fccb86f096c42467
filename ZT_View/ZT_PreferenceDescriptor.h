// ZT_PreferenceDescriptor: the static declaration of one preference, with
// its default and the option texts the preferences menu offers.
//
// Declarations of the view manager carry a kind in `kind` (1 view
// preference, 3 audio preference, 4 "Scroll Horizontal"); declarations of
// controls carry a scope there instead (0 the control's own name, 1 its
// type name, 4 the group "All"), which ZT_ViewControl turns into the group
// the value is stored under.
//
// Thread contract: main (GUI) thread; the tables are built once at load.
#pragma once

#include <cstdint>

struct ZT_PreferenceDescriptor {
    char group[32];
    char name[32];
    char defaultValue[32];
    int32_t key;
    int32_t kind;  // kind (view manager) or scope (controls)
    uint8_t flag;  // carried with the values; nothing reads it
    const char (*options)[32];
    int32_t optionCount;
};

// Scopes of control descriptors.
enum ZT_PreferenceScope : int32_t {
    kPreferenceScopeInstance = 0,
    kPreferenceScopeType = 1,
    kPreferenceScopeAll = 4,
};

// Kinds of entries: 0 read from the file, 1 view or control preference, 3
// audio preference; 2 and everything above 3 are transient (never saved).
enum ZT_PreferenceKind : int32_t {
    kPreferenceKindFile = 0,
    kPreferenceKindView = 1,
    kPreferenceKindTransient = 2,
    kPreferenceKindAudio = 3,
    kPreferenceKindScroll = 4,
};

// The preset selector's "Scroll Horizontal" (group "All", kind 4).
ZT_PreferenceDescriptor* ZT_ScrollHorizontalDescriptor();
// The twelve "PresetBrowser" declarations of the preset list model, which
// the view manager creates with its own (applyPreferences).
ZT_PreferenceDescriptor* ZT_PresetBrowserDescriptors(int32_t* count);
