# SPDX-License-Identifier: GPL-3.0-or-later
"""The files the test in Ardour reads and writes besides the sessions: WAV files, type-0
MIDI files, presets from the template, and value and range lists for session.lua."""

import array
import re
import struct
import sys
import xml.etree.ElementTree as ET

PPQ = 480   # the MIDI files' ticks per quarter note


def read_wav(path):
    """(rate, [samples of each channel]) of a 32-bit float or 16/24-bit PCM WAV file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path} is no WAV file")
    position, fmt, samples = 12, None, None
    while position + 8 <= len(data):
        chunk, size = struct.unpack_from("<4sI", data, position)
        body = data[position + 8:position + 8 + size]
        if chunk == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", body)
            if fmt[0] == 0xFFFE:   # WAVE_FORMAT_EXTENSIBLE: the sub-format's tag
                fmt = (struct.unpack_from("<H", body, 24)[0],) + fmt[1:]
        elif chunk == b"data":
            samples = body
        position += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise ValueError(f"{path} has no format or data")
    tag, channels, rate, _, _, bits = fmt
    if tag == 3 and bits == 32:
        values = array.array("f")
        values.frombytes(samples[:len(samples) // 4 * 4])
        if sys.byteorder != "little":
            values.byteswap()
    elif tag == 1 and bits in (16, 24):
        width, scale = bits // 8, float(1 << (bits - 1))
        values = array.array("f", (int.from_bytes(samples[i:i + width], "little", signed=True) / scale
                                   for i in range(0, len(samples) - width + 1, width)))
    else:
        raise ValueError(f"{path}: format {tag} with {bits} bits is not read here")
    return rate, [values[c::channels] for c in range(channels)]


def write_midi(path, notes):
    """A type-0 MIDI file of PPQ ticks a quarter with no tempo event (so 120 BPM); notes
    are (start tick, length in ticks, key, velocity) on channel 1."""
    events = []
    for start, length, key, velocity in notes:
        events.append((start, 1, bytes([0x90, key, velocity])))
        events.append((start + length, 0, bytes([0x80, key, 0])))
    events.sort(key=lambda e: (e[0], e[1]))
    track, now = bytearray(), 0
    for tick, _, message in events:
        track += variable_length(tick - now) + message
        now = tick
    track += variable_length(0) + b"\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, PPQ))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def template_defaults(template):
    """Every parameter of the template preset with its value: name -> number."""
    root = ET.parse(template).getroot()
    return {name: float(value) for group in root for name, value in group.attrib.items()}


def write_preset(template, path, values):
    """The template preset with the given values; every other value its default."""
    with open(template, encoding="utf-8") as f:
        text = f.read()
    for name, value in values.items():
        text, count = re.subn(rf'\b{name}="[^"]*"', f'{name}="{format_value(value)}"', text)
        if count != 1:
            raise ValueError(f"the template has no {name}")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def write_values(path, values):
    """"name value" lines, as session.lua's track command reads them."""
    with open(path, "w", encoding="utf-8") as f:
        for name, value in values.items():
            f.write(f"{name} {format_value(value)}\n")


def read_values(path):
    values = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if len(words) == 2:
                values[words[0]] = float(words[1])
    return values


def format_value(value):
    return str(value) if isinstance(value, int) else repr(float(value))


def read_ranges(path):
    """"name lower upper" lines, as session.lua's describe command writes them."""
    ranges = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if len(words) == 3:
                ranges[words[0]] = (float(words[1]), float(words[2]))
    return ranges
