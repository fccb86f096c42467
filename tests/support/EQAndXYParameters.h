// What the engine of the EQ views' and XY pads' tests offers, added to the
// fake view interface (FakeViewInterface.h): the product's engine has no EQ,
// no meta XY axes and no named-command parameters.
//
// - "EQG": a generic EQ of 8 bands (F1..F8 0..100, G1..G8 -24..24, Q1..Q8
//   0..100, "Out" -36..36, their reported copies "F1M".. as display-only
//   parameters) and "Mode", an integer of the six layout names.
// - "EQ6" and "EQ4": the fixed views' set values (frequency, gain, width
//   per band and "Out").
// - "SEQ": the spline EQ's four bands (F1..F4 as semitones above 55 Hz,
//   G1..G4 -12..12 dB, Q1..Q4 0..100).
// - "XYP": "X" and "Y" of an XY pad.
// - "PCore": the eight meta axes "X_1".."Y_4" (-100..100) and, for each
//   meta m and slot 1, "ML<m>1", "MR<m>1" and "MT<m>1" (a target index;
//   meta 1 targets "XYP" "X" and stands at 40).
// - "MXY": a multi XY pad's "Focus", "S1".."S4", "X1".."Y4", a named-command
//   list "Menu" (three records: "Reset", a separator, "Randomise") and its
//   4-byte "Cmd".
#pragma once

#include "ZentrixFrame/ZT_parameter.h"
#include "tests/support/FakeViewInterface.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace ZT_Test {

inline void addEQAndXYParameters(FakeViewInterface& door) {
    const std::string n[8] = {"1", "2", "3", "4", "5", "6", "7", "8"};
    for (int32_t copy = 0; copy < 2; ++copy) {
        const std::string m = copy == 0 ? "" : "M";
        const int32_t type = copy == 0 ? k_float : k_meter;
        for (int32_t b = 0; b < 8; ++b)
            door.addParameter("EQG", ("F" + n[b] + m).c_str(), type, 0, 100, 10.0f + 11.0f * b);
        for (int32_t b = 0; b < 8; ++b)
            door.addParameter("EQG", ("G" + n[b] + m).c_str(), type, -24, 24, b % 2 ? 9.0f : -6.0f);
        for (int32_t b = 0; b < 8; ++b)
            door.addParameter("EQG", ("Q" + n[b] + m).c_str(), type, 0, 100, 40);
        door.addParameter("EQG", ("Out" + m).c_str(), type, -36, 36, 3);
    }
    const int32_t mode = door.addParameter("EQG", "Mode", k_integer, 0, 5, 1);
    door.setValueNames(mode, {"4 Peaks", "LS-Peak-Peak-HS", "LS-P-P-P-P-HS", "LP-BP-BP-HP",
                              "4 Bandpasses", "Panned Bandpasses"});
    for (const auto& [module, bands] : {std::pair<const char*, int32_t>{"EQ6", 6}, {"EQ4", 4}}) {
        for (int32_t b = 0; b < bands; ++b)
            door.addParameter(module, ("F" + n[b]).c_str(), k_float, 0, 100, 15.0f + 14.0f * b);
        for (int32_t b = 0; b < bands; ++b)
            door.addParameter(module, ("G" + n[b]).c_str(), k_float, -24, 24,
                              b % 2 ? -8.0f : 10.0f);
        for (int32_t b = 0; b < bands; ++b)
            door.addParameter(module, ("Q" + n[b]).c_str(), k_float, 0, 100, 50);
        door.addParameter(module, "Out", k_float, -36, 36, -4);
    }
    for (int32_t b = 0; b < 4; ++b) {
        door.addParameter("SEQ", ("F" + n[b]).c_str(), k_float, 0, 120, 20.0f + 24.0f * b);
        door.addParameter("SEQ", ("G" + n[b]).c_str(), k_float, -12, 12, b % 2 ? -5.0f : 7.0f);
        door.addParameter("SEQ", ("Q" + n[b]).c_str(), k_float, 0, 100, 50);
    }
    const int32_t padX = door.addParameter("XYP", "X", k_float, -1, 1, 0.25f);
    door.addParameter("XYP", "Y", k_float, 0, 10, 7);
    const char* axes[8] = {"X_1", "Y_1", "X_2", "Y_2", "X_3", "Y_3", "X_4", "Y_4"};
    for (const char* axis : axes) door.addParameter("PCore", axis, k_xyAxis, -100, 100, 0);
    door.setValue(door.findParameter("PCore", "X_1")->ParamID, 40);
    for (int32_t m = 1; m <= 8; ++m) {
        door.addParameter("PCore", ("ML" + n[m - 1] + "1").c_str(), k_float, -100, 100, 50);
        door.addParameter("PCore", ("MR" + n[m - 1] + "1").c_str(), k_float, -100, 100, -50);
        const int32_t target =
            door.addParameter("PCore", ("MT" + n[m - 1] + "1").c_str(), k_target, -1, 100000, -1);
        // Meta 1 (X_1) drives the XY pad's X.
        if (m == 1) door.setValue(target, static_cast<float>(padX));
    }
    door.addParameter("MXY", "Focus", k_integer, 0, 3, 1);
    for (int32_t h = 0; h < 4; ++h) {
        door.addParameter("MXY", ("S" + n[h]).c_str(), k_integer, 0, 1, h == 3 ? 0.0f : 1.0f);
        door.addParameter("MXY", ("X" + n[h]).c_str(), k_float, -10, 10, -7.0f + 5.0f * h);
        door.addParameter("MXY", ("Y" + n[h]).c_str(), k_float, -10, 10, 6.0f - 4.0f * h);
    }
    const int32_t list = door.addParameter("MXY", "Menu", k_complex, 0, 96, 0);
    const struct {
        uint32_t word;
        const char* name;
    } records[3] = {{0x00010001, "Reset"}, {0x2000, ""}, {0x00020002, "Randomise"}};
    auto* block = static_cast<uint8_t*>(door.getParameterValue(list));
    for (int32_t r = 0; r < 3; ++r) {
        std::memcpy(block + 32 * r, &records[r].word, 4);
        std::strncpy(reinterpret_cast<char*>(block + 32 * r + 4), records[r].name, 28);
    }
    door.addParameter("MXY", "Cmd", k_complex, 0, 4, 0);
}

}  // namespace ZT_Test
