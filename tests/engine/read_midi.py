#!/usr/bin/env python3
"""Prints what an independent reader finds in Standard MIDI Files, one event a line, each file
after a line "file <path>":

    header <format> <tracks> <ticks per beat>
    tempo <absolute tick> <microseconds per quarter note>
    on <absolute tick> <channel 1-16> <note> <velocity>
    off <absolute tick> <channel 1-16> <note>

A note-on with velocity 0 is printed as "off". Exit code 2 when mido is missing, 1 when a file cannot
be read.
"""
import sys

try:
    import mido
except ImportError:
    print("mido missing")
    sys.exit(2)


def dump(path):
    print("file", path)
    try:
        midi = mido.MidiFile(path)
    except Exception as error:  # any damage the reader finds
        print("unreadable", error)
        return 1

    print("header", midi.type, len(midi.tracks), midi.ticks_per_beat)

    for track in midi.tracks:
        tick = 0
        for message in track:
            tick += message.time
            if message.type == "set_tempo":
                print("tempo", tick, message.tempo)
            elif message.type == "note_on" and message.velocity > 0:
                print("on", tick, message.channel + 1, message.note, message.velocity)
            elif message.type in ("note_on", "note_off"):
                print("off", tick, message.channel + 1, message.note)
    return 0


if __name__ == "__main__":
    sys.exit(max([dump(path) for path in sys.argv[1:]] or [0]))
