// Standard MIDI files: the render host's reader, then the merge of the
// tracks into timed channel messages. The reader's promises are checked as
// well: an accepted file gives events inside its bytes, and the merged
// messages come in time order with finite times.
#include "fuzz/ZT_FuzzTarget.h"
#include "tools/MidiFile/ZT_MidiFileReader.h"

#include <cmath>
#include <string>
#include <vector>

ZT_FUZZ_TARGET(midi_file) {
    ZT_MidiFile::File file;
    std::string error;
    if (!ZT_MidiFile::read(std::vector<uint8_t>(data, data + size), file, error)) return 0;
    for (const ZT_MidiFile::Event& event : file.events)
        if (size_t(event.offset) + event.length > file.bytes.size()) __builtin_trap();
    double tempo = 0.0;
    const std::vector<ZT_MidiFile::TimedMessage> messages =
        ZT_MidiFile::channelMessages(file, tempo);
    double last = 0.0;
    for (const ZT_MidiFile::TimedMessage& message : messages) {
        if (!std::isfinite(message.seconds) || message.seconds < last) __builtin_trap();
        if (message.length != 2 && message.length != 3) __builtin_trap();
        last = message.seconds;
    }
    return 0;
}
