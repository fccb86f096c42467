/*
 * Builds a table of display names for MIDI controllers once and hands out a pointer to its rows.
 * The table's constructor asks labelOf for each number's label and formats the row with or without
 * it.
 */
#include "ZentrixFrame/ZT_MidiCCNames.h"

#include "ZentrixFrame/ZT_Format.h"

namespace {

// The controllers that carry a label after their number.
const char* labelOf(int32_t number) {
    static const char* const kGeneral[] = {"General 1", "General 2", "General 3", "General 4"};
    static const char* const kGeneralHigh[] = {"General 5", "General 6", "General 7", "General 8"};
    static const char* const kSound[] = {"Sound 1", "Sound 2", "Sound 3", "Sound 4", "Sound 5",
                                         "Sound 6", "Sound 7", "Sound 8", "Sound 9", "Sound 10"};
    static const char* const kFx[] = {"FX1 Depth", "FX2 Depth", "FX3 Depth", "FX4 Depth",
                                      "FX5 Depth"};
    switch (number) {
        case 1:
            return "Mod Wheel";
        case 2:
            return "Breath";
        case 4:
            return "Foot Ctrl";
        case 5:
            return "Portamento";
        case 7:
            return "Volume";
        case 8:
            return "Balance";
        case 9:
            return "";  // "CC 9 ", with its trailing blank
        case 10:
            return "Pan";
        case 11:
            return "Expression";
        case 12:
            return "Effects 1";
        case 13:
            return "Effects 2";
        case 64:
            return "Sustain";
        case 65:
            return "Portamento";
        case 66:
            return "Sostenuto";
        case 67:
            return "Soft Pedal";
        case 68:
            return "Legato";
        case 69:
            return "Hold 2";
        case 84:
            return "Portamento";
        default:
            break;
    }
    // The switch has already returned for single numbers, so only runs of consecutive controllers
    // remain. Each range must span exactly as many numbers as its array has entries: 18 gives
    // index 2, "General 3", and 19 is the last valid one.
    if (number >= 16 && number <= 19) return kGeneral[number - 16];
    if (number >= 70 && number <= 79) return kSound[number - 70];
    if (number >= 80 && number <= 83) return kGeneralHigh[number - 80];
    if (number >= 91 && number <= 95) return kFx[number - 91];
    return nullptr;
}

// Row i describes controller i + 1, so controller 64 is in row 63 and controller 0 has no row.
struct MidiCCNameTable {
    ZT_MidiCCName rows[ZT_MidiCCNames::kCount];
    MidiCCNameTable() {
        for (int32_t i = 0; i < ZT_MidiCCNames::kCount; ++i) {
            const int32_t number = i + 1;
            rows[i].number = number;
            // The test is on the pointer, not on the text: 7 becomes "CC 7 Volume", while 3 gets
            // null and becomes "CC 3".
            if (const char* label = labelOf(number)) {
                ZT_STD::snprintv(rows[i].name, sizeof rows[i].name, "CC %d %s", number, label);
            } else {
                ZT_STD::snprintv(rows[i].name, sizeof rows[i].name, "CC %d", number);
            }
        }
    }
};

}  // namespace

// The first call constructs the table, and the language makes that initialisation happen once even
// with concurrent callers. The rows have static storage, so the caller must not free the pointer.
const ZT_MidiCCName* ZT_MidiCCNames::table() {
    static const MidiCCNameTable table;
    return table.rows;
}
