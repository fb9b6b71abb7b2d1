#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The LV2 and VST3 plug-ins in a real DAW: Debian's Ardour 7, headless on its "None
(Dummy)" backend. ardour7-lua builds the sessions with session.lua and sets the
plug-in's parameters through the host's controls; the MIDI regions are written into the
session files; ardour7-export plays each session into a WAV file. For each format:

  export       the session exported at 48 and 96 kHz equals kav_render's output for the
               same MIDI file, values, rate and block size
  reload       in a new Ardour process the host shows the values that were set, and the
               session saved again by that process plays the same
  automation   a step drawn in the cutoff's automation is heard where it is drawn
  two tracks   two instances, each with its own values and notes, mix to the sum of
               their own renders
  host tempo   at a session tempo of 90 with the plug-in's own BPM at 120, the
               arpeggiator steps at 90 on the session's beats

Every check counts. One line more is a note, no check: the values Ardour 7.3 shows for
the LV2 plug-in's parameters after the reload. Its controls of an LV2 plug-in's
parameters (patch properties) hold only what the host itself set; the values the
plug-in announces (a patch:Set of each after instantiation and after a restore) are
taken in by its LV2 host, but reach none of its controls, so they show 0 after a session
is loaded whatever the plug-in does. The VST3 plug-in's values are shown and checked.

Ardour's exporter now and then waits for good or aborts: such an export is tried again
(ardour_host.py), and the summary says how often. Everything stays in the output
folder: sessions, exports, renders, fixtures, plans and every Ardour process's log.

Usage: ardour_test.py --render KAV_RENDER --lv2 FOLDER --vst3 FOLDER --template PRESET --out FOLDER
"""

import argparse
import array
import os
import shutil
import struct
import subprocess
import sys
import time

sys.dont_write_bytecode = True   # no compiled modules in the source tree
from ardour_host import Ardour, SessionFile  # noqa: E402
from sound_files import (PPQ, read_ranges, read_values, read_wav, template_defaults, write_midi,  # noqa: E402
                         write_preset, write_values)

BLOCK = 1024            # ardour7-export's dummy backend runs blocks of 1024 samples
TAIL_SECONDS = 2.0      # what kav_render plays after the last note, and each session's range after it
TOLERANCE = 1.0e-5
FORMATS = ("LV2", "VST3")

# ---------------------------------------------------------------------------------------
# The sounds: values set through the host (and given to kav_render as a preset) and notes.

# Every voice reads the parameter records once a block, sounding or not, and each read
# moves a record one step of its glide towards a new value. kav_render starts its glides
# from the defaults at its first block; in Ardour the plug-in has run for an unknown time
# before the export starts. Three seconds of silence before the first note let the
# glides end in both, so both play the notes on the same values. The master level (read
# twice a block) and each strip's level (read by its own eight voices only) would take
# far longer: they stay at their defaults. Float values sit on simple fractions of their
# ranges (at_fraction), so a VST3 host's normalised value brings them back exactly.
LEAD_IN = 6 * PPQ


def float32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def at_fraction(low, high, fraction):
    """The value at that fraction of a parameter's range, where a VST3 host's normalised
    value and the plug-in's own arithmetic (low + (high - low) * fraction, each step
    rounded to float) agree on the float nearest to it. For other fractions the plug-in
    takes the float next to that one (1/16 of 0.01..5 gives 0.32187498 for 0.321875):
    one step of the last bit, which the session's state then holds and its export plays,
    but not the value kav_render reads from the same decimal."""
    value = low + (high - low) * fraction
    plugin = float32(float32(low) + float32(float32(float32(high) - float32(low)) * float32(fraction)))
    if plugin != float32(value):
        raise ValueError(f"the plug-in takes {fraction} of {low}..{high} for {plugin!r}, not {float32(value)!r}")
    return value


def seconds_at(fraction):
    """A time parameter's value (0.01 to 5 s) at that fraction of its range."""
    return at_fraction(0.01, 5.0, fraction)


def after_lead_in(notes):
    return [(start + LEAD_IN, length, key, velocity) for start, length, key, velocity in notes]


class Sound:
    def __init__(self, values, notes):
        self.values, self.notes = values, notes

    def seconds(self, bpm=120):
        """From the start to the last note's end, at that tempo."""
        return max(start + length for start, length, _, _ in self.notes) / PPQ * 60 / bpm

    def write(self, folder, name, template):
        self.midi = os.path.join(folder, f"{name}.mid")
        self.values_file = os.path.join(folder, f"{name}.values")
        self.preset = os.path.join(folder, f"{name}.xml")
        write_midi(self.midi, self.notes)
        write_values(self.values_file, self.values)
        write_preset(template, self.preset, self.values)


MAIN = Sound({"oscWaveshape1": 2, "oscWaveshape2": 1, "oscWaveshape3": 0, "octaveShift2": -1, "detuneAmount3": 12,
              "aAttack": seconds_at(3 / 128), "aDecay": seconds_at(1 / 32), "aSustain": 0.75, "aRelease": seconds_at(11 / 128),
              "fAttack": seconds_at(7 / 64), "fSustain": 0.5, "filterDepth": 0.5,
              "filterType": 0, "filterCutoff": 1268, "filterQ": at_fraction(0.3, 20.0, 1 / 8)},
             after_lead_in([(0, 480, 57, 100), (240, 720, 64, 80), (960, 960, 60, 110), (960, 960, 64, 110),
                            (960, 960, 67, 110), (1440, 240, 72, 127), (2160, 480, 45, 60)]))

SECOND = Sound({"oscEnabled2": 0, "oscEnabled3": 0, "oscWaveshape1": 1, "filterType": 1, "filterCutoff": 400,
                "aRelease": seconds_at(19 / 128), "detuneAmount1": -30},
               after_lead_in([(120, 600, 69, 90), (1000, 300, 62, 127), (1500, 700, 50, 70)]))

# One held saw through the low-pass: the cutoff's step from 300 Hz to 8 kHz changes the
# sound from the first sample it applies to.
AUTOMATION_LOW, AUTOMATION_HIGH = 300, 8000
AUTOMATION = Sound({"oscEnabled2": 0, "oscEnabled3": 0, "oscWaveshape1": 2, "filterType": 0,
                    "filterCutoff": AUTOMATION_LOW, "filterDepth": 0.0},
                   after_lead_in([(240, 2880, 45, 100)]))          # 3.25 s to 6.25 s
AUTOMATION_STEP_SECONDS = 5.0
# The automation lists run on the session's beats, a tick of which is 12.5 samples at
# 48 kHz: the drawn step rises over the millisecond before it.
AUTOMATION_RAMP_SECONDS = 0.001

# The arpeggiator on, its own BPM 120, in eighths, on a chord held from the session's
# second beat for eight beats; short envelopes, so each step starts from silence.
SESSION_TEMPO = 90
TEMPO = Sound({"arpeggiatorState": 1, "arpeggiatorBPM": 120, "arpeggiatorResolution": 8, "arpeggiatorGate": 0.5,
               "aAttack": 0.01, "aDecay": 0.01, "aRelease": 0.01, "oscEnabled2": 0, "oscEnabled3": 0},
              [(480, 3840, 60, 100), (480, 3840, 64, 100), (480, 3840, 67, 100)])

SOUNDS = {"main": MAIN, "second": SECOND, "automation": AUTOMATION, "tempo": TEMPO}

# Each format's sessions: case -> (sample rate, tempo, [(track, sound)]).
SESSIONS = {
    "main48": (48000, 120, [("synth", "main")]),
    "automation": (48000, 120, [("synth", "automation")]),
    "twotracks": (48000, 120, [("first", "main"), ("second", "second")]),
    "tempo": (48000, SESSION_TEMPO, [("synth", "tempo")]),
    "main96": (96000, 120, [("synth", "main")]),
}


# ---------------------------------------------------------------------------------------
# Comparisons

def largest_difference(a, b, start=0, end=None):
    """Largest absolute difference between two stereo signals over [start, end), and where."""
    worst, where = 0.0, start
    for ca, cb in zip(a, b):
        for i in range(start, min(len(ca), len(cb)) if end is None else end):
            d = abs(ca[i] - cb[i])
            if d > worst:
                worst, where = d, i
    return worst, where


def first_difference(a, b, threshold):
    for i in range(min(len(a[0]), len(b[0]))):
        if abs(a[0][i] - b[0][i]) > threshold or abs(a[1][i] - b[1][i]) > threshold:
            return i
    return None


def first_sound(signal, level=1.0e-7):
    return next((i for i in range(len(signal[0])) if abs(signal[0][i]) > level or abs(signal[1][i]) > level),
                len(signal[0]))


def shifted(signal, samples):
    """The signal moved later by samples (earlier when negative), its length kept."""
    if samples >= 0:
        return [array.array("f", bytes(4 * samples)) + c[:len(c) - samples] for c in signal]
    return [c[-samples:] + array.array("f", bytes(-4 * samples)) for c in signal]


# A step's note starts on the step's sample, its first sample above silence one later.
STEP_SAMPLES_TOLERANCE = 2


def step_starts(channel, silence=2000, level=1.0e-6):
    """The samples on which the sound leaves silence after at least `silence` silent ones."""
    starts, quiet = [], silence
    for i, x in enumerate(channel):
        if abs(x) > level:
            if quiet >= silence:
                starts.append(i)
            quiet = 0
        else:
            quiet += 1
    return starts


class Report:
    def __init__(self):
        self.failures = []

    def check(self, case, ok, detail):
        print(f"{'ok      ' if ok else 'FAIL    '} {case}: {detail}")
        if not ok:
            self.failures.append(case)

    @staticmethod
    def note(case, detail):
        print(f"note     {case}: {detail}")


# ---------------------------------------------------------------------------------------

class ArdourTest:
    def __init__(self, args):
        self.args = args
        self.out = os.path.abspath(args.out)
        shutil.rmtree(self.out, ignore_errors=True)
        self.fixtures = os.path.join(self.out, "fixtures")
        os.makedirs(self.fixtures)
        self.report = Report()
        self.ardour = Ardour(self.out, args.lv2, args.vst3)
        self.defaults = template_defaults(args.template)
        self.ranges_file = os.path.join(self.out, "ranges.txt")
        self.ranges = {}
        for name, sound in SOUNDS.items():
            sound.write(self.fixtures, name, args.template)
        self.renders = {}

    def render(self, name, sound, rate, preset=None):
        wav = os.path.join(self.out, "renders", f"{name}.wav")
        os.makedirs(os.path.dirname(wav), exist_ok=True)
        command = [self.args.render, "--midi", sound.midi, "--preset", preset or sound.preset, "--out", wav,
                   "--rate", str(rate), "--block", str(BLOCK), "--tail", str(TAIL_SECONDS)]
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if result.returncode != 0:
            raise RuntimeError(f"kav_render failed: {result.stdout}")
        self.renders[name] = read_wav(wav)[1]

    def render_all(self):
        self.render("main-48k", MAIN, 48000)
        self.render("main-96k", MAIN, 96000)
        self.render("second-48k", SECOND, 48000)
        self.render("automation-low", AUTOMATION, 48000)
        high = os.path.join(self.fixtures, "automation-high.xml")
        write_preset(self.args.template, high, dict(AUTOMATION.values, filterCutoff=AUTOMATION_HIGH))
        self.render("automation-high", AUTOMATION, 48000, high)

    def folder(self, fmt, case):
        return os.path.join(self.out, f"{fmt.lower()}-{case}")

    def build_sessions(self):
        """Every session of both formats from one Ardour process, then their regions and
        ranges: a session lasts as long as kav_render's output for its notes."""
        # The parameters' ranges as the host shows them, for the VST3 controls' values.
        plan = [f"engine 48000 {BLOCK}", f"create {os.path.join(self.out, 'ranges')}",
                f"describe {self.ranges_file}", "close", f"ranges {self.ranges_file}"]
        for fmt in FORMATS:
            for case, (rate, tempo, tracks) in SESSIONS.items():
                plan += [f"engine {rate} {BLOCK}", f"create {self.folder(fmt, case)}"]
                if tempo != 120:
                    plan.append(f"tempo {tempo}")
                plan += [f"track {track} {fmt} {SOUNDS[sound].values_file}" for track, sound in tracks]
                if case == "automation":
                    plan.append(self.automation_command(rate))
                plan += ["save", "close"]
        self.ardour.lua("create", plan)
        self.ranges = read_ranges(self.ranges_file)

        for fmt in FORMATS:
            for case, (rate, tempo, tracks) in SESSIONS.items():
                session = SessionFile(self.folder(fmt, case))
                for track, sound in tracks:
                    session.add_region(track, SOUNDS[sound].midi, SOUNDS[sound].seconds(tempo) + 0.5)
                seconds = max(SOUNDS[sound].seconds(tempo) for _, sound in tracks) + TAIL_SECONDS
                session.set_range(round(seconds * rate))
                session.save()

    @staticmethod
    def automation_command(rate):
        at = lambda seconds: round(seconds * rate)
        ramp_start = AUTOMATION_STEP_SECONDS - AUTOMATION_RAMP_SECONDS
        return (f"automate synth filterCutoff 0 {AUTOMATION_LOW} {at(ramp_start)} {AUTOMATION_LOW} "
                f"{at(AUTOMATION_STEP_SECONDS)} {AUTOMATION_HIGH} {at(AUTOMATION_STEP_SECONDS + 5)} {AUTOMATION_HIGH}")

    def export(self, fmt, case, label=None):
        wav = os.path.join(self.out, "exports", f"{fmt.lower()}-{label or case}.wav")
        os.makedirs(os.path.dirname(wav), exist_ok=True)
        folder = self.folder(fmt, case)
        self.ardour.export(folder, os.path.basename(folder), wav)
        return read_wav(wav)

    # ----- the checks, one format at a time ------------------------------------------

    def check_exports(self, fmt):
        for case, render in (("main48", "main-48k"), ("main96", "main-96k")):
            rate, exported = self.export(fmt, case)
            expected = self.renders[render]
            difference, at = largest_difference(exported, expected)
            same_length = abs(len(exported[0]) - len(expected[0])) <= 1
            self.report.check(f"{fmt} export at {rate} Hz", difference <= TOLERANCE and same_length,
                              f"largest difference from kav_render {difference:.3g} (at sample {at}), "
                              f"{len(exported[0])} samples against kav_render's {len(expected[0])}")

    def reload(self):
        """Both formats' first session loaded by a new Ardour process, which notes the
        values its host shows and saves the session again."""
        plan = [f"engine 48000 {BLOCK}"]
        for fmt in FORMATS:
            plan += [f"load {self.folder(fmt, 'main48')}", f"show synth {self.shown_file(fmt)}", "save", "close"]
        self.ardour.lua("reload", plan)

    def shown_file(self, fmt):
        return os.path.join(self.out, f"{fmt.lower()}-main48-shown.txt")

    def check_reload(self, fmt):
        shown = read_values(self.shown_file(fmt))
        wrong = []
        for name in sorted(self.defaults):
            expected = MAIN.values.get(name, self.defaults[name])
            if fmt == "VST3":   # a VST3 host shows values from 0 to 1 over the range
                low, high = self.ranges[name]
                expected = (expected - low) / (high - low)
            if name not in shown or abs(shown[name] - expected) > 1e-6 * max(1.0, abs(expected)):
                wrong.append(f"{name} {shown.get(name)} for {expected:.6g}")
        detail = (f"{len(self.defaults) - len(wrong)} of {len(self.defaults)} parameters show the saved value"
                  + ("; " + ", ".join(wrong[:5]) + (", ..." if len(wrong) > 5 else "") if wrong else ""))
        if fmt == "LV2":   # Ardour 7.3's LV2 property controls show what the host set, only
            self.report.note(f"{fmt} reload shows the values", detail + " (Ardour's controls, not the plug-in's)")
        else:
            self.report.check(f"{fmt} reload shows the values", not wrong, detail)

        _, reloaded = self.export(fmt, "main48", "main48-reloaded")
        difference, at = largest_difference(reloaded, self.renders["main-48k"])
        self.report.check(f"{fmt} reload plays the same", difference <= TOLERANCE,
                          f"saved again by the new process, largest difference from kav_render {difference:.3g} "
                          f"(at sample {at})")

    def check_automation(self, fmt):
        # The plug-in takes a host's change at the start of the block it comes in (JUCE's
        # wrappers are not sample-accurate), so the sound may change up to a block before
        # the drawn step or after it. Once the cutoff's glide has ended, the export plays
        # what a render at the new cutoff plays. (Now and then, about one LV2 export of
        # this session in twenty, its note sounds 16 samples early while the automation
        # keeps its time; it was never seen in sessions without automation. The export
        # is compared with the render moved by as much, and the shift reported.)
        rate, exported = self.export(fmt, "automation")
        shift = first_sound(exported) - first_sound(self.renders["automation-low"])
        low, high = (shifted(self.renders[r], shift) for r in ("automation-low", "automation-high"))
        change = first_difference(exported, low, 1e-4)
        step = AUTOMATION_STEP_SECONDS
        block = BLOCK / rate
        heard = None if change is None else change / rate
        settled, _ = largest_difference(exported, high, round((step + 0.5) * rate), round((step + 1.2) * rate))
        in_time = heard is not None and step - AUTOMATION_RAMP_SECONDS - block <= heard <= step + block
        self.report.check(f"{fmt} cutoff automation", in_time and settled <= TOLERANCE and abs(shift) <= 32,
                          ("no change heard" if heard is None else
                           f"the step drawn at {step:.3f} s is heard at {heard:.4f} s ({(heard - step) * 1000:+.1f} ms; "
                           f"a block is {block * 1000:.1f} ms); from {step + 0.5:.1f} s the export differs from the "
                           f"render at {AUTOMATION_HIGH} Hz by {settled:.3g}")
                          + (f"; the note sounded {shift:+d} samples from its place" if shift else ""))

    def check_two_instances(self, fmt):
        _, mixed = self.export(fmt, "twotracks")
        first, second = self.renders["main-48k"], self.renders["second-48k"]
        n = min(len(first[0]), len(second[0]))
        total = [array.array("f", (a[i] + b[i] for i in range(n))) for a, b in zip(first, second)]
        difference, at = largest_difference(mixed, total)
        self.report.check(f"{fmt} two instances", difference <= 2 * TOLERANCE,
                          f"largest difference from the sum of their own renders {difference:.3g} (at sample {at})")

    def check_host_tempo(self, fmt):
        # At 90 BPM an eighth is 16000 samples; the chord is struck on a beat, so its
        # first step sounds there and every step on the session's eighths after it, each
        # note starting from silence (short envelopes, half a step long). The chord is let
        # go on a step, which no longer sounds.
        rate, exported = self.export(fmt, "tempo")
        heard = step_starts(exported[0])
        step = rate * 60 // SESSION_TEMPO // 2
        chord_start = TEMPO.notes[0][0] * rate * 60 // (PPQ * SESSION_TEMPO)
        steps = round(TEMPO.notes[0][1] / PPQ * 2)
        expected = [chord_start + k * step for k in range(steps)]
        # A note's first sample above silence is the one after its step's sample.
        off = [(t, e) for t, e in zip(heard, expected) if abs(t - e) > STEP_SAMPLES_TOLERANCE]
        ok = len(heard) == steps and not off
        self.report.check(f"{fmt} arpeggiator on the session's tempo", ok,
                          f"{len(heard)} steps of {steps}, the first at sample {heard[0] if heard else None} "
                          f"(the chord at {chord_start}), "
                          + (f"{len(off)} off the session's eighths, first at {off[0][0]} for {off[0][1]}" if off
                             else f"each within {STEP_SAMPLES_TOLERANCE} samples of an eighth ({step} samples apart)"))

    def run(self):
        started = time.monotonic()
        self.render_all()
        self.ardour.scan_vst3(os.path.join(self.args.vst3, "KAV_Radudireri.vst3"))
        self.build_sessions()
        for fmt in FORMATS:
            self.check_exports(fmt)
        self.reload()
        for check in (self.check_reload, self.check_automation, self.check_two_instances, self.check_host_tempo):
            for fmt in FORMATS:
                check(fmt)

        print("Ardour's processes:")
        for name, seconds, outcome in self.ardour.runs:
            print(f"  {name}: {seconds:.1f} s, {outcome}")
        print(f"ardour7-export ran {self.ardour.exports} times: {self.ardour.export_hangs} hung and were killed, "
              f"{self.ardour.export_crashes} ended by a signal; ardour7-lua was ended by a signal "
              f"{self.ardour.lua_crashes} times")
        print(f"wall time {time.monotonic() - started:.1f} s; everything is in {self.out}")
        if self.report.failures:
            print(f"FAILED: {', '.join(self.report.failures)}")
            return 1
        print("plugin in ardour: ok")
        return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--render", required=True, help="kav_render")
    parser.add_argument("--lv2", required=True, help="folder holding KAV_Radudireri.lv2")
    parser.add_argument("--vst3", required=True, help="folder holding KAV_Radudireri.vst3")
    parser.add_argument("--template", required=True, help="the template preset")
    parser.add_argument("--out", required=True, help="output folder, emptied first")
    args = parser.parse_args()
    # Ardour takes the plug-ins' folders as given and records them in its scan cache.
    for name in ("render", "lv2", "vst3", "template"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    for program in ("ardour7-lua", "ardour7-export"):
        if shutil.which(program) is None:
            print(f"{program} is missing: bash scripts/setup.sh installs Ardour", file=sys.stderr)
            return 1
    try:
        return ArdourTest(args).run()
    except RuntimeError as error:
        print(f"FAIL: {error}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
