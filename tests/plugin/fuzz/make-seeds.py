#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the seed corpus of kav_plugin_state_fuzzer: states as hosts hand them back, the
# first byte choosing the format (0 LV2 state string, 1 VST3 stream). Run from this folder.
import os, struct

here = os.path.dirname(os.path.abspath(__file__))
preset = open(os.path.join(here, "../../../resources/resourcesFolder/zeroPreset.xml"), "rb").read()

def juce_base64(data):
    """The framework's MemoryBlock::toBase64Encoding: the length, a dot, six bits a character."""
    table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    bits = len(data) * 8
    out = []
    for start in range(0, bits, 6):
        value = 0
        for i in range(6):
            b = start + i
            if b < bits and (data[b >> 3] >> (b & 7)) & 1:
                value |= 1 << i
        out.append(table[value])
    return (str(len(data)) + "." + "".join(out)).encode()

def private_data(bypassed):
    """The tree the VST3 client writes: name, one property "Bypass" (a bool var), no children."""
    return b"JUCEPrivateData\0" + b"\x01\x01" + b"Bypass\0" + b"\x01\x01" + (b"\x02" if bypassed else b"\x03") + b"\x00"

def vst3(state, private, claimed=None):
    claimed = len(private) if claimed is None else claimed
    return state + struct.pack("<q", 0) + private + struct.pack("<Q", claimed) + b"JUCEPrivateData"

seeds = {
    "lv2-default": b"\x00" + juce_base64(preset) + b"\x00",
    "lv2-negative-length": b"\x00-5.",
    "lv2-length-wrapping-to-negative": b"\x004294967291.ABCD",
    "lv2-length-past-text": b"\x001000." + juce_base64(preset)[5:45],
    "lv2-half-preset": b"\x00" + juce_base64(preset[: len(preset) // 2]),
    "vst3-default": b"\x01" + vst3(preset, private_data(False)),
    "vst3-no-trailer": b"\x01" + preset,
    "vst3-length-past-start": b"\x01" + vst3(preset, b"", 1 << 20),
    "vst3-length-2-64-minus-1": b"\x01" + vst3(preset, b"", (1 << 64) - 1),
    "vst3-huge-children": b"\x01" + vst3(preset[:100], b"T\0\x00\x04\xff\xff\xff\x7f"),
    "vst3-deep-trees": b"\x01" + vst3(preset[:100], b"T\0\x00\x01\x01" * 2000),
    "vst3-trailer-only": b"\x01" + vst3(b"", private_data(True)),
}

os.makedirs(os.path.join(here, "corpus"), exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(here, "corpus", name), "wb") as f:
        f.write(data)
