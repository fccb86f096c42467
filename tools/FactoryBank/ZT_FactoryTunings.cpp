// The tuning files of the factory content: five tunings computed here from
// their ratios or steps, written as ".tun" text that the product's tuning
// reader takes (a "[Tuning]" section in whole cents and an "[Exact Tuning]"
// section that overrides it).
//
// Every tuning keeps each C at its equal-tempered pitch (note 60 at 6000
// cents) and builds the other notes from it, so that switching tunings
// keeps a piece in C where it was.
#include <cmath>
#include <fmt/format.h>

#include "tools/FactoryBank/ZT_FactoryBank.h"

namespace Pulsemire::FactoryBank {

namespace {

constexpr int kMiddleC = 60;

double cents(double ratio) {
    return 1200.0 * std::log2(ratio);
}

// The octave of note n above or below middle C, and its step in it.
void place(int note, int& octave, int& step) {
    const int d = note - kMiddleC;
    octave = (d >= 0 ? d : d - 11) / 12;
    step = d - 12 * octave;
}

// Twelve notes per octave from the ratios of C to B.
std::array<double, 128> fromRatios(const double (&ratios)[12]) {
    std::array<double, 128> table{};
    for (int n = 0; n < 128; ++n) {
        int octave = 0, step = 0;
        place(n, octave, step);
        table[n] = 100.0 * kMiddleC + 1200.0 * octave + cents(ratios[step]);
    }
    return table;
}

// Twelve notes per octave from a chain of fifths of `fifth` cents, from
// `lowest` fifths below C to 11 - `lowest` above it (the wolf lies between
// the chain's ends).
std::array<double, 128> fromFifths(double fifth, int lowest) {
    double octave[12] = {};
    for (int k = -lowest; k <= 11 - lowest; ++k) {
        const int step = ((7 * k) % 12 + 12) % 12;
        octave[step] = std::fmod(std::fmod(k * fifth, 1200.0) + 1200.0, 1200.0);
    }
    std::array<double, 128> table{};
    for (int n = 0; n < 128; ++n) {
        int o = 0, step = 0;
        place(n, o, step);
        table[n] = 100.0 * kMiddleC + 1200.0 * o + octave[step];
    }
    return table;
}

std::array<double, 128> equalSteps(int perOctave) {
    std::array<double, 128> table{};
    for (int n = 0; n < 128; ++n) {
        table[n] = 100.0 * kMiddleC + (n - kMiddleC) * 1200.0 / perOctave;
    }
    return table;
}

}  // namespace

std::vector<Tuning> tunings() {
    // Ratios of the 5-limit just scale: the major and minor thirds and
    // sixths of 5, the fifths and fourths of 3, the tritone 45/32.
    static const double kJust[12] = {1.0,       16.0 / 15, 9.0 / 8, 6.0 / 5, 5.0 / 4, 4.0 / 3,
                                     45.0 / 32, 3.0 / 2,   8.0 / 5, 5.0 / 3, 9.0 / 5, 15.0 / 8};
    std::vector<Tuning> list;
    list.push_back({"12-tone Equal Temperament", "12-tone equal temperament",
                    "Twelve equal semitones of 100 cents: the instrument's own tuning.",
                    equalSteps(12)});
    list.push_back({"5-limit Just Intonation on C", "5-limit just intonation on C",
                    "C D E F G A B and their flats and sharps as the ratios 1, 16/15, 9/8, 6/5, "
                    "5/4, 4/3, 45/32, 3/2, 8/5, 5/3, 9/5, 15/8 of C: pure thirds and fifths in "
                    "the keys around C.",
                    fromRatios(kJust)});
    list.push_back({"Pythagorean on C", "Pythagorean tuning on C",
                    "A chain of pure fifths (3/2) from D flat to F sharp: pure fifths, wide "
                    "thirds; the narrow fifth lies between F sharp and D flat.",
                    fromFifths(cents(1.5), 5)});
    list.push_back({"Quarter-comma Meantone on C", "Quarter-comma meantone on C",
                    "A chain of fifths narrowed by a quarter of the syntonic comma (the fourth "
                    "root of 5) from E flat to G sharp: pure major thirds in the keys near C.",
                    fromFifths(cents(5.0) / 4.0, 3)});
    list.push_back({"19-tone Equal Temperament", "19-tone equal temperament",
                    "Nineteen equal steps of 63.16 cents to the octave, one step per key from "
                    "middle C up and down: thirds close to the just ones.",
                    equalSteps(19)});
    return list;
}

std::string tuningFileText(const Tuning& t) {
    std::string text = "; " + t.title + "\n; " + t.explanation + "\n";
    text +=
        "; Made by pulsemire-factory-bank for Pulsemire. Pitches are absolute: cents above MIDI\n"
        "; note 0, equal temperament putting note n at n x 100. Every C keeps that pitch.\n\n";
    text += "[Tuning]\n";
    for (int n = 0; n < 128; ++n) text += fmt::format("note {}={}\n", n, std::llround(t.cents[n]));
    text += "\n[Exact Tuning]\n";
    for (int n = 0; n < 128; ++n) text += fmt::format("note {}={:.6f}\n", n, t.cents[n]);
    return text;
}

}  // namespace Pulsemire::FactoryBank
