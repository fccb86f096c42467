"""Prints what python3-mido reads in a standard MIDI file, for the render
host's reader to be compared with:

  T <track> <tick> <bytes>    every event of every track but end-of-track,
                              at its tick from the track's start
  M <seconds> <bytes>         the channel messages of all tracks merged, at
                              their times with the tempo map applied

Bytes are upper-case hexadecimal pairs separated by blanks (meta events as
FF, type, length and data; system exclusive as F0, data, F7). Exits with 3
when mido is not installed.
"""
import sys

try:
    import mido
except ImportError:
    sys.exit(3)


def hex_bytes(values):
    return " ".join("%02X" % v for v in values)


def main():
    midi = mido.MidiFile(sys.argv[1])
    for index, track in enumerate(midi.tracks):
        tick = 0
        for message in track:
            tick += message.time
            if message.is_meta and message.type == "end_of_track":
                continue
            print("T %d %d %s" % (index, tick, hex_bytes(message.bytes())))
    seconds = 0.0
    for message in midi:
        seconds += message.time
        if not message.is_meta and message.type != "sysex":
            print("M %.9f %s" % (seconds, hex_bytes(message.bytes())))


main()
