// Tuning files (".tun"): the 128 pitches of a tuning list's file, one per
// MIDI note in semitones (60.0 the pitch of note 60 in equal temperament),
// read from the file's "[Tuning]" and "[Exact Tuning]" sections, whose note
// lines ("note 69 = 6900") give a note's absolute pitch in cents.
//
// Thread contract: pure functions; any thread but the audio thread.
#pragma once

#include <array>
#include <string_view>

// Reads the note lines that follow a section header (`text` just after it)
// into `table`, until the text ends or the next line that begins with "[".
// Comment lines (";") are skipped, notes outside 0 to 127 ignored; a note
// line without one readable finite value (a number beyond float's range)
// logs "bad line! found vars: %d" and leaves the note as it was.
void readTuneFileNotes(float* table, const char* text);

// The table of a tuning file: every note at its equal-tempered pitch, then
// "[Tuning]", then "[Exact Tuning]" (whose values win), each entry at most
// 150.0.
std::array<float, 128> tuningTableFromText(std::string_view text);
