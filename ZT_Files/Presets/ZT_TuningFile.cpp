#include "ZT_Files/Presets/ZT_TuningFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Strings.h"

namespace {

constexpr int kLineCapacity = 512;
constexpr float kHighestPitch = 150.0f;

}  // namespace

void readTuneFileNotes(float* table, const char* text) {
    ZT_STD::ZT_TextCursor cursor;
    cursor.text = text;
    char line[kLineCapacity + 1];
    while (ZT_STD::readLine(cursor, line, kLineCapacity) > 0) {
        const char* p = line;
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == ';') continue;
        if (*p == '[') return;
        int note = -1;
        SScanf(p, "note %d", &note);
        if (note < 0 || note > 127) continue;
        const char* equals = std::strchr(p, '=');
        int found = 0;
        float value = 0.0f;
        if (equals) {
            const char* v = equals + 1;
            while (*v == ' ' || *v == '\t') ++v;
            found = SScanf(v, "%f", &value);
        }
        // A value beyond float's range reads as an infinity, which no pitch
        // can be: such a line is a bad line too, and the note keeps its
        // pitch.
        if (found == 1 && std::isfinite(value * 0.01f)) {
            table[note] = value * 0.01f;
        } else {
            found = 0;
            ZT_STD::printv("bad line! found vars: %d", found);
        }
    }
}

std::array<float, 128> tuningTableFromText(std::string_view text) {
    std::array<float, 128> table{};
    for (int n = 0; n < 128; ++n) table[size_t(n)] = float(n);
    // A terminated copy: the file's bytes end at its end or at a NUL.
    const std::string copy(text.data(), strnlen(text.data(), text.size()));
    for (const char* header : {"[Tuning]", "[Exact Tuning]"}) {
        const size_t at = copy.find(header);
        if (at != std::string::npos)
            readTuneFileNotes(table.data(), copy.c_str() + at + std::strlen(header));
    }
    for (float& v : table) v = std::min(v, kHighestPitch);
    return table;
}
