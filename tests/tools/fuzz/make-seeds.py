#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the seed corpus of the MIDI file fuzz target into corpus/: ordinary files and
small hostile ones, each shape a reader or the render's arithmetic has got wrong. The
render tool's tests also play every file here. Run it again after adding a shape:
    python3 tests/tools/fuzz/make-seeds.py
"""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
corpus = os.path.join(here, "corpus")


def var_len(value):
    groups = [value & 0x7F]
    value >>= 7
    while value:
        groups.append((value & 0x7F) | 0x80)
        value >>= 7
    return bytes(reversed(groups))


def ev(delta, *data):
    return var_len(delta) + bytes(data)


END = ev(0, 0xFF, 0x2F, 0x00)


def track(*events, end=True):
    body = b"".join(events) + (END if end else b"")
    return b"MTrk" + struct.pack(">I", len(body)) + body


def smf(division, *tracks, fmt=1, count=None):
    header = struct.pack(">HHH", fmt, len(tracks) if count is None else count, division & 0xFFFF)
    return b"MThd" + struct.pack(">I", 6) + header + b"".join(tracks)


TEMPO_120 = ev(0, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20)
NOTE = ev(0, 0x90, 60, 100) + ev(480, 0x80, 60, 0)

seeds = {
    # Ordinary: a tempo map in its own track, two tracks of notes, running status,
    # controllers, pitch bend, a sysex and text meta events.
    "ordinary-format1.mid": smf(480,
        track(TEMPO_120, ev(0, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08),
              ev(960, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40)),
        track(ev(0, 0xFF, 0x03, 0x04) + b"lead", ev(0, 0xB0, 7, 100), ev(0, 0x90, 64, 90),
              ev(240, 67, 90), ev(240, 64, 0), ev(0, 0xE0, 0x00, 0x50), ev(240, 67, 0)),
        track(ev(0, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7), ev(120, 0x91, 48, 80),
              ev(1800, 0x81, 48, 64))),
    "ordinary-format0.mid": smf(96, track(TEMPO_120, NOTE, ev(0, 0xC0, 5), NOTE), fmt=0),
    "smpte-25fps.mid": smf(0xE728, track(NOTE, NOTE)),
    # An event 0x0FFFFFFF ticks away: days of audio from 37 bytes.
    "far-event.mid": smf(480, track(ev(0x0FFFFFFF, 0x90, 60, 100))),
    # The slowest tempo at one tick a quarter: more audio than any disk holds.
    "farthest-event.mid": smf(1, track(ev(0, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF),
                                       ev(0x0FFFFFFF, 0x90, 60, 100), ev(0x0FFFFFFF, 0x80, 60, 0))),
    "tempo-zero.mid": smf(480, track(ev(0, 0xFF, 0x51, 0x03, 0, 0, 0), NOTE, NOTE)),
    "tempo-no-bytes.mid": smf(480, track(ev(0, 0xFF, 0x51, 0x00), NOTE)),
    "tempo-two-bytes.mid": smf(480, track(ev(0, 0xFF, 0x51, 0x02, 0x07, 0xA1), NOTE)),
    "tempo-cut-by-track-end.mid": smf(480, track(NOTE, ev(0, 0xFF, 0x51, 0x03, 0x07), end=False)),
    "meta-longer-than-track.mid": smf(480, track(NOTE, ev(0, 0xFF, 0x01, 0x7F) + b"abc", end=False)),
    "meta-status-last-byte.mid": smf(480, track(NOTE, ev(0, 0xFF), end=False)),
    "note-255.mid": smf(96, track(ev(0, 0x90, 0xFF, 0xFF), ev(96, 0x80, 0xFF, 0))),
    "running-status-high-byte.mid": smf(96, track(ev(0, 0x90, 60, 100), ev(10, 0x80, 0x90), ev(10, 62, 100))),
    "running-status-without-status.mid": smf(96, track(ev(0, 60, 100), NOTE)),
    "system-common-and-realtime.mid": smf(96, track(ev(0, 0xF8), ev(0, 0xF2, 0x10, 0x20), ev(0, 0xF1, 0x05), NOTE)),
    "sysex-escape.mid": smf(96, track(ev(0, 0xF7, 0x03, 0x90, 0x3C, 0x64), NOTE)),
    "sysex-unterminated.mid": smf(96, track(NOTE, ev(0, 0xF0, 0x7F, 0x01, 0x02), end=False)),
    # A sysex of its declared length without a closing F7, then a short delta time.
    "sysex-without-f7.mid": smf(96, track(ev(0, 0xF0, 0x03, 0x7E, 0x7F, 0x09), ev(96, 0x90, 60, 100), ev(96, 0x80, 60, 0))),
    "delta-five-bytes.mid": smf(96, track(b"\xff\xff\xff\xff\x7f\x90\x3c\x64", NOTE)),
    "division-zero.mid": smf(0, track(NOTE)),
    "smpte-zero-ticks-per-frame.mid": smf(0xE700, track(NOTE)),
    "more-tracks-than-chunks.mid": smf(96, track(NOTE), count=3),
    "chunk-length-past-end.mid": smf(96, track(NOTE))[:-4],
    # A sequencer's own chunks before and after the track, which the header does not count.
    "unknown-chunk.mid": smf(96, b"XFIH" + struct.pack(">I", 2) + b"\x00\x00", track(NOTE),
                             b"XFKM" + struct.pack(">I", 1) + b"\x7f", count=1),
    # Many tempo changes between notes, in two tracks that interleave.
    "tempo-storm.mid": smf(24,
        track(*[ev(1, 0xFF, 0x51, 0x03, 0x03, (i * 7) & 0xFF, i & 0xFF) for i in range(300)]),
        track(*[ev(1 if i % 2 else 0, 0x90 if i % 2 == 0 else 0x80, 40 + i % 40, 90) for i in range(300)])),
    # Two thousand events on one tick: more than one block is given at once.
    "crowded-tick.mid": smf(96, track(*[ev(0, 0xE0, i & 0x7F, (i >> 7) & 0x7F) for i in range(2000)], NOTE)),
}

os.makedirs(corpus, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(corpus, name), "wb") as f:
        f.write(data)
print(f"wrote {len(seeds)} seeds into {corpus}")
