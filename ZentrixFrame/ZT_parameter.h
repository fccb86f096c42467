// ZT_parameter: the fixed 224-byte record that describes one parameter.
//
// Modules declare their parameters as static records filled once with
// set(); the parameter manager copies them into its table at engage, and
// the same bytes cross to the editor (arrays of 224-byte records through a
// private Audio Unit property), to the VST3 host parameters and to the
// editor's controls. The layout is therefore fixed: little-endian, natural
// alignment, zero-terminated and zero-filled text fields; the checks below
// hold it at compile time.
//
// Thread contract: records are built at load or during engage on the main
// thread; afterwards they are read from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Type codes: the low byte selects the kind, the whole word tells the
// complex variants apart.
enum ZT_ParamType : int32_t {
    k_integer = 0,  // stored as int32; values rounded to floor(v + 0.5)
    k_float = 1,
    k_xyAxis = 2,
    k_meter = 3,    // display only; the engine refuses to set it
    k_complex = 4,  // a block of maxValue bytes
    k_target = 5,   // id of another parameter or -1; rounded like k_integer
    k_complexBinary = 260,
    k_complexText = 1540,
};

enum ZT_ParamFlag : uint32_t {
    ZT_ParamFlag_Fine = 0x1,
    ZT_ParamFlag_Smoothed = 0x2,
    ZT_ParamFlag_Automatable = 0x4,
    ZT_ParamFlag_Modulatable = 0x8,
    ZT_ParamFlag_ModSource = 0x10,
    ZT_ParamFlag_ModuleMessage = 0x20,
    ZT_ParamFlag_ModDisplay = 0x40,
    ZT_ParamFlag_Notify = 0x80,
    ZT_ParamFlag_Hidden = 0x100,
    ZT_ParamFlag_Wrap = 0x200,
    ZT_ParamFlag_ReadOnly = 0x400,
    ZT_ParamFlag_Locked = 0x800,
    ZT_ParamFlag_CoreCommand = 0x1000,       // "MidiC" and "UI_op"; no behaviour in the engine
    ZT_ParamFlag_PresetSuffix = 0x2000,      // the editor updates the preset-name suffix
    ZT_ParamFlag_ValueNameInPatch = 0x4000,  // the patch text names the value ('1/16')
    ZT_ParamFlag_Instance = 0x8000,
    ZT_ParamFlag_DefaultKindMask = 0xF0000,
    ZT_ParamFlag_SubsetDefault = 0x100000,
    ZT_ParamFlag_SubsetSource = 0x400000,
    ZT_ParamFlag_FirstMarkedDefault = 0x800000,
    ZT_ParamFlag_NoMidiLearn = 0x1000000,
    ZT_ParamFlag_ChunkMark = 0x4000000,
    ZT_ParamFlag_ByteSequence = 0x8000000,
    ZT_ParamFlag_Internal = 0x10000000,
    ZT_ParamFlag_NoUndo = 0x20000000,
};

// A complex parameter is one whose type code has the low byte 4.
constexpr bool ZT_isComplexType(int32_t type) {
    return (type & 0xFF) == k_complex;
}

// One value name of an enumerated parameter.
typedef char ZT_ValueName[32];

struct ZT_parameter {
    int32_t ParamID;  // position in the parameter manager's table; 0 when static
    // Short name (at most 7 characters by rule). With hasAlternativeNames
    // the field holds several zero-terminated names, ended by an empty one.
    char shortName[32];
    char longName[60];   // shown by hosts as the parameter title
    char pairedName[8];  // depth parameter of a matrix source selector
    char unitText[16];
    char reserved120[16];  // never written by set()
    int32_t type;          // ZT_ParamType
    float minValue;
    float maxValue;  // for complex types: the size of the value block in bytes
    float defaultValue;
    float skew;  // 0.5 from set(); negative makes the editor mapping bipolar
    uint32_t flags;
    int32_t moduleIndex;  // -1 in a static record
    uint32_t indexInModule;
    int32_t publishedIndex;  // -1 when not published
    uint32_t revision;       // product revision that published it
    uint32_t selectorOptions;
    uint32_t allowedSources[4];  // bit n of word n / 32: source n may be chosen
    uint8_t allowedSourcesSet;
    uint8_t hasAlternativeNames;
    uint8_t padding198[2];
    int32_t reserved200;
    uint8_t padding204[4];
    uint64_t reserved208;
    uint64_t callbackSlot;  // pointer-sized; nothing in this program fills it

    // Fills the record as a static declaration. Warns (log) about a short
    // name over 7, a long name over 59 and a unit text over 15 characters;
    // every text field stays zero-terminated inside its own bytes, so that a
    // reader never runs into the next field: the short name keeps at most
    // 8 characters, the long name 59, the unit text 15. Leaves the reserved
    // bytes at offset 120 untouched.
    void set(const char* shortName, const char* longName, int32_t type, const char* unitText,
             float minimum, float maximum, float defaultValue);

    // ORs flag bits into a declared record. A modulation-source selector
    // must be an integer parameter: a declaration that breaks this rule
    // stops the program ("ModSources must be integers!").
    void addFlags(uint32_t bits);

    bool isComplex() const { return ZT_isComplexType(type); }
};

// The usual declaration of a module's parameter: the record filled and its
// flag bits ORed in.
inline void ZT_declareParameter(ZT_parameter& record, const char* shortName, const char* longName,
                                int32_t type, float minimum, float maximum, float defaultValue,
                                uint32_t flags) {
    record.set(shortName, longName, type, "", minimum, maximum, defaultValue);
    record.addFlags(flags);
}

static_assert(std::is_standard_layout_v<ZT_parameter> &&
              std::is_trivially_copyable_v<ZT_parameter>);
static_assert(sizeof(ZT_parameter) == 224);
static_assert(offsetof(ZT_parameter, ParamID) == 0);
static_assert(offsetof(ZT_parameter, shortName) == 4);
static_assert(offsetof(ZT_parameter, longName) == 36);
static_assert(offsetof(ZT_parameter, pairedName) == 96);
static_assert(offsetof(ZT_parameter, unitText) == 104);
static_assert(offsetof(ZT_parameter, reserved120) == 120);
static_assert(offsetof(ZT_parameter, type) == 136);
static_assert(offsetof(ZT_parameter, minValue) == 140);
static_assert(offsetof(ZT_parameter, maxValue) == 144);
static_assert(offsetof(ZT_parameter, defaultValue) == 148);
static_assert(offsetof(ZT_parameter, skew) == 152);
static_assert(offsetof(ZT_parameter, flags) == 156);
static_assert(offsetof(ZT_parameter, moduleIndex) == 160);
static_assert(offsetof(ZT_parameter, indexInModule) == 164);
static_assert(offsetof(ZT_parameter, publishedIndex) == 168);
static_assert(offsetof(ZT_parameter, revision) == 172);
static_assert(offsetof(ZT_parameter, selectorOptions) == 176);
static_assert(offsetof(ZT_parameter, allowedSources) == 180);
static_assert(offsetof(ZT_parameter, allowedSourcesSet) == 196);
static_assert(offsetof(ZT_parameter, hasAlternativeNames) == 197);
static_assert(offsetof(ZT_parameter, reserved200) == 200);
static_assert(offsetof(ZT_parameter, reserved208) == 208);
static_assert(offsetof(ZT_parameter, callbackSlot) == 216);
