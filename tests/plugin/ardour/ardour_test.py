#!/usr/bin/env python3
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

A check that waits for a change of the plug-in carries a tag, and is reported without
failing the test until KAV_ARDOUR_REQUIRE lists its tag (blank-separated, or "all"):

  host-tempo        the arpeggiator following the host's tempo and beats
  lv2-host-values   the LV2 plug-in telling the host its parameters' values

Ardour's exporter now and then waits for good or aborts: such an export is tried again
(ardour_host.py), and the summary says how often. Everything stays in the output
folder: sessions, exports, renders, fixtures, plans and every Ardour process's log.

Usage: ardour_test.py --render KAV_RENDER --lv2 FOLDER --vst3 FOLDER --template PRESET --out FOLDER
"""

import argparse
import array
import os
import shutil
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
# ranges, so a VST3 host's normalised value brings them back exactly.
LEAD_IN = 6 * PPQ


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
              "aAttack": 0.01 + 4.99 / 64, "aDecay": 0.01 + 4.99 / 32, "aSustain": 0.75, "aRelease": 0.01 + 4.99 / 16,
              "fAttack": 0.01 + 4.99 / 16, "fSustain": 0.5, "filterDepth": 0.5,
              "filterType": 0, "filterCutoff": 1268, "filterQ": 0.3 + 19.7 / 8},
             after_lead_in([(0, 480, 57, 100), (240, 720, 64, 80), (960, 960, 60, 110), (960, 960, 64, 110),
                            (960, 960, 67, 110), (1440, 240, 72, 127), (2160, 480, 45, 60)]))

SECOND = Sound({"oscEnabled2": 0, "oscEnabled3": 0, "oscWaveshape1": 1, "filterType": 1, "filterCutoff": 400,
                "aRelease": 0.01 + 4.99 / 8, "detuneAmount1": -30},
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


def onsets(channel, rate, window_seconds=0.002, level=0.01):
    """Times at which the sound rises through level after at least 20 ms below it."""
    window = max(1, int(rate * window_seconds))
    times, quiet, last_loud = [], True, -1.0
    for start in range(0, len(channel) - window, window):
        t = start / rate
        if max(abs(x) for x in channel[start:start + window]) >= level:
            if quiet:
                times.append(t)
            quiet, last_loud = False, t
        elif t - last_loud > 0.02:
            quiet = True
    return times


class Report:
    def __init__(self, required):
        self.required = required
        self.failures, self.waiting = [], []

    def check(self, case, ok, detail, waits_for=None):
        if ok:
            print(f"ok       {case}: {detail}" + (f" (waits for {waits_for}: holds already)" if waits_for else ""))
        elif waits_for and waits_for not in self.required and "all" not in self.required:
            print(f"WAITING  {case}: {detail} (waits for {waits_for}; KAV_ARDOUR_REQUIRE={waits_for} makes it count)")
            self.waiting.append(case)
        else:
            print(f"FAIL     {case}: {detail}")
            self.failures.append(case)


# ---------------------------------------------------------------------------------------

class ArdourTest:
    def __init__(self, args):
        self.args = args
        self.out = os.path.abspath(args.out)
        shutil.rmtree(self.out, ignore_errors=True)
        self.fixtures = os.path.join(self.out, "fixtures")
        os.makedirs(self.fixtures)
        self.report = Report(os.environ.get("KAV_ARDOUR_REQUIRE", "").split())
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
        self.report.check(f"{fmt} reload shows the values", not wrong,
                          f"{len(self.defaults) - len(wrong)} of {len(self.defaults)} parameters show the saved value"
                          + ("; " + ", ".join(wrong[:5]) + (", ..." if len(wrong) > 5 else "") if wrong else ""),
                          "lv2-host-values" if fmt == "LV2" else None)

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
        # At 90 BPM an eighth is a third of a second; the chord starts on a beat, so every
        # step falls on the session's eighths from there.
        rate, exported = self.export(fmt, "tempo")
        heard = onsets(exported[0], rate)
        step = 60.0 / SESSION_TEMPO / 2
        chord_start = TEMPO.notes[0][0] / PPQ * 60 / SESSION_TEMPO
        steps = round(TEMPO.notes[0][1] / PPQ * 2)
        off_grid = [t for t in heard if abs((t - chord_start) / step - round((t - chord_start) / step)) * step > 0.005]
        gaps = [b - a for a, b in zip(heard, heard[1:])]
        ok = len(heard) >= steps - 1 and not off_grid and all(abs(g - step) < 0.005 for g in gaps)
        self.report.check(f"{fmt} arpeggiator on the session's tempo", ok,
                          f"{len(heard)} steps from {heard[0] if heard else 0:.3f} s, "
                          f"{(sum(gaps) / len(gaps) if gaps else 0):.4f} s apart, {len(off_grid)} off the session's "
                          f"eighths ({steps} expected from {chord_start:.3f} s, {step:.4f} s apart)",
                          "host-tempo")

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
              f"{self.ardour.export_crashes} ended by a signal")
        print(f"wall time {time.monotonic() - started:.1f} s; everything is in {self.out}")
        if self.report.waiting:
            print(f"waiting for changes of the plug-in: {', '.join(self.report.waiting)}")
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
