#include "ZentrixFrame/ZT_HeaderTables.h"

constinit const ZT_NameField ZT_BlendModeNames[14] = {
    "selected",    "normal",     "multiply",   "screen", "overlay", "darken", "lighten",
    "colourdodge", "colourburn", "difference", "colour", "alpha",   "erase",  "",
};

constinit const ZT_NameField ZT_MidiAssignModeNames[15] = {
    "none",          "normal",   "integer",      "fine",   "octaves",
    "semitone",      "selected", "fineSelected", "page",   "pageUpDown",
    "pageLeftRight", "pageLeft", "pageRight",    "pageUp", "pageDown",
};

constinit const ZT_NameField ZT_MidiControllerTypeNames[4] = {
    "Encoder127",
    "Encoder64",
    "Continuous7bit",
    "Continuous14bit",
};

constinit const ZT_NameField ZT_MidiChannelNames[16] = {
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16",
};

// "1" to "127", then the 14-bit controller pairs: the MSB number of the
// pair, two digits, "+" and its LSB partner 32 above it.
constinit const ZT_NameField ZT_MidiControllerNumberNames[159] = {
    "1",     "2",     "3",     "4",     "5",     "6",     "7",     "8",     "9",     "10",
    "11",    "12",    "13",    "14",    "15",    "16",    "17",    "18",    "19",    "20",
    "21",    "22",    "23",    "24",    "25",    "26",    "27",    "28",    "29",    "30",
    "31",    "32",    "33",    "34",    "35",    "36",    "37",    "38",    "39",    "40",
    "41",    "42",    "43",    "44",    "45",    "46",    "47",    "48",    "49",    "50",
    "51",    "52",    "53",    "54",    "55",    "56",    "57",    "58",    "59",    "60",
    "61",    "62",    "63",    "64",    "65",    "66",    "67",    "68",    "69",    "70",
    "71",    "72",    "73",    "74",    "75",    "76",    "77",    "78",    "79",    "80",
    "81",    "82",    "83",    "84",    "85",    "86",    "87",    "88",    "89",    "90",
    "91",    "92",    "93",    "94",    "95",    "96",    "97",    "98",    "99",    "100",
    "101",   "102",   "103",   "104",   "105",   "106",   "107",   "108",   "109",   "110",
    "111",   "112",   "113",   "114",   "115",   "116",   "117",   "118",   "119",   "120",
    "121",   "122",   "123",   "124",   "125",   "126",   "127",   "00+32", "01+33", "02+34",
    "03+35", "04+36", "05+37", "06+38", "07+39", "08+40", "09+41", "10+42", "11+43", "12+44",
    "13+45", "14+46", "15+47", "16+48", "17+49", "18+50", "19+51", "20+52", "21+53", "22+54",
    "23+55", "24+56", "25+57", "26+58", "27+59", "28+60", "29+61", "30+62", "31+63",
};

constinit const ZT_NameField ZT_GuiScaleNames[14] = {
    "70%",  "80%",  "90%",  "100%", "110%", "120%", "130%",
    "140%", "150%", "160%", "170%", "180%", "190%", "200%",
};

constinit const ZT_NameField ZT_BrightnessNames[6] = {
    "brighter", "bright", "neutral", "dark", "darker", "",
};

constinit const ZT_MathConstantTable ZT_MathConstants = {
    {
        {0.0f, 0.0f, 0.0f, 0.0f},
        {0.5f, 0.5f, 0.5f, 0.5f},
        {1.0f, 1.0f, 1.0f, 1.0f},
        {2.0f, 2.0f, 2.0f, 2.0f},
        {4.0f, 4.0f, 4.0f, 4.0f},
        {12582912.0f, 12582912.0f, 12582912.0f, 12582912.0f},  // 1.5 x 2^23
        {3.2825f, -3.2825f, 27.0f, 9.0f},
        {12582912.0f, 0.696065664f, 0.224494338f, 0.0794402361f},
        {12582912.0f, 12582912.0f, 12582912.0f, 12582912.0f},
        {2.88539004f, 0.5f, 1.0f, 2.0f},
    },
    {0.696446657f, 1.44269502f},
};

int ZT_findName(const ZT_NameField* table, int rows, std::string_view name) {
    for (int i = 0; i < rows; ++i)
        if (name == std::string_view(table[i])) return i;
    return -1;
}
