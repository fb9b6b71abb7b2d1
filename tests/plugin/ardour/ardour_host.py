# SPDX-License-Identifier: GPL-3.0-or-later
"""Ardour 7 for the test in Ardour: its processes (ardour7-lua with session.lua,
ardour7-export, the VST3 scanner) run with a watchdog and a log each, and the session
file gets what Ardour's Lua bindings cannot give it."""

import os
import shutil
import signal
import subprocess
import time
import xml.etree.ElementTree as ET

SUPERCLOCK_RATE = 282240000    # Ardour 7's superclock ticks per second
LUA_SECONDS = 180
LUA_ATTEMPTS = 3
EXPORT_SECONDS = 120
# An export of these sessions takes 3 to 15 s on a busy two-core machine (up to 36 s
# beside two other Ardour processes), and ardour7-export reports its progress every
# second once it exports. One that has written nothing for this long waits in Ardour's
# butler for good (every hang seen was there, before the first progress report).
EXPORT_STALL_SECONDS = 20
EXPORT_ATTEMPTS = 3


class Ardour:
    def __init__(self, out, lv2_folder, vst3_folder):
        self.out = out
        self.script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "session.lua")
        self.env = dict(os.environ)
        self.env.update({
            "LV2_PATH": lv2_folder,
            "VST3_PATH": vst3_folder,
            # Ardour's configuration and plug-in cache, and the plug-in's preset folder,
            # stay in the output folder: nothing of the user's is read or written.
            "XDG_CONFIG_HOME": os.path.join(out, "config"),
            "XDG_CACHE_HOME": os.path.join(out, "cache"),
            "XDG_DATA_HOME": os.path.join(out, "data"),
            # The C library's report of a corrupted heap goes into the log, not to a
            # terminal the test may not have.
            "LIBC_FATAL_STDERR_": "1",
            # Ardour runs a process thread for each CPU but one. With more of them its
            # exporter's own races (heap aborts as an export's graph is torn down, seen
            # as often with Ardour's own synth as with this plug-in) come more often, so
            # Ardour runs here as on the two-core machine its figures were measured on.
            "ARDOUR_CONCURRENCY": "2",
        })
        self.runs = []            # (name, seconds, outcome)
        self.exports = 0
        self.export_hangs = 0
        self.export_crashes = 0
        self.lua_crashes = 0

    def run(self, name, command, seconds, env=None, stall_seconds=None):
        """Runs command with its output in a numbered log; returns (exit status, or None
        when it was still running after seconds, or had written nothing for
        stall_seconds, and had to be killed; log path). A process ended by a signal has
        status -signal."""
        log = os.path.join(self.out, "logs", f"{len(self.runs) + 1:02d}-{name}.log")
        os.makedirs(os.path.dirname(log), exist_ok=True)
        started = time.monotonic()
        with open(log, "w") as f:
            f.write("$ " + " ".join(command) + "\n")
            f.flush()
            process = subprocess.Popen(command, stdout=f, stderr=subprocess.STDOUT, env=env or self.env,
                                       stdin=subprocess.DEVNULL, start_new_session=True)
            status = self.wait(process, log, seconds, stall_seconds)
            if status is None:
                f.write(f"\n*** {time.monotonic() - started:.0f} s and still running: its threads, then killed\n")
                f.flush()
                self.backtrace(process.pid, f)
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        outcome = "killed" if status is None else f"exit {status}"
        self.runs.append((name, time.monotonic() - started, outcome))
        return status, log

    @staticmethod
    def wait(process, log, seconds, stall_seconds):
        """The process's exit status, or None once it has run for seconds or its log has
        not grown for stall_seconds."""
        started = last_growth = time.monotonic()
        size = 0
        while True:
            try:
                return process.wait(timeout=0.25)
            except subprocess.TimeoutExpired:
                pass
            now = time.monotonic()
            if os.path.getsize(log) != size:
                size, last_growth = os.path.getsize(log), now
            if now - started > seconds or (stall_seconds and now - last_growth > stall_seconds):
                return None

    @staticmethod
    def backtrace(pid, log):
        """Where a hung process waits: every thread's stack, when gdb is at hand. (The
        wrapper scripts exec the programs, so the process is the program itself.)"""
        if shutil.which("gdb") is None:
            return
        try:
            subprocess.run(["gdb", "-batch", "-p", str(pid), "-ex", "thread apply all bt 15"],
                           stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, timeout=30)
        except subprocess.TimeoutExpired:
            log.write("\n*** gdb took too long\n")

    def scan_vst3(self, bundle):
        """Ardour's session tools take VST3 plug-ins from its scan cache only: Ardour's own
        scanner fills it, as the program's plug-in manager would."""
        env = dict(self.env, LD_LIBRARY_PATH="/usr/lib/ardour7")
        status, log = self.run("vst3-scan", ["/usr/lib/ardour7/ardour-vst3-scanner", "-f", bundle], 60, env)
        if status != 0:
            raise RuntimeError(f"ardour-vst3-scanner failed on {bundle}, see {log}")

    def lua(self, name, plan):
        """Carries out a plan of session.lua commands in one ardour7-lua process. One
        ended by a signal is tried again from the start, the sessions it was creating
        removed first: Ardour 7.3 now and then corrupts its heap and aborts (see
        export()), in any of its session tools."""
        path = os.path.join(self.out, f"{name}.plan")
        with open(path, "w") as f:
            f.write("\n".join(plan) + "\n")
        created = [line.split(" ", 1)[1] for line in plan if line.startswith("create ")]
        for attempt in range(1, LUA_ATTEMPTS + 1):
            for folder in created:
                shutil.rmtree(folder, ignore_errors=True)
            status, log = self.run(name, ["ardour7-lua", self.script, path], LUA_SECONDS)
            if status == 0:
                return
            if status is None or status >= 0:
                raise RuntimeError(f"ardour7-lua {name} ended with {outcome_of(status)}, see {log}:\n{tail(log)}")
            self.lua_crashes += 1
            print(f"  ardour7-lua {name} was ended by signal {-status} (attempt {attempt}), see {log}: "
                  f"{tail(log, 1)}")
        raise RuntimeError(f"ardour7-lua {name} failed {LUA_ATTEMPTS} times")

    def export(self, folder, name, wav):
        """The session's range exported as a 32-bit float WAV file. Ardour 7.3's exporter
        now and then waits in its butler for good (in about one export in fifteen on a
        busy machine, twice in a row seen once), or corrupts its heap and aborts, mostly
        as it tears its graph down (about one in forty; one in thirty with seven process
        threads, with Ardour's own synth as often as with this plug-in, and no thread in
        the plug-in's code in any of 30 cores). Such an export is tried again, up to
        EXPORT_ATTEMPTS times in all."""
        for attempt in range(1, EXPORT_ATTEMPTS + 1):
            if os.path.exists(wav):
                os.remove(wav)
            self.exports += 1
            status, log = self.run(f"export-{name}", ["ardour7-export", "-b", "float", "-o", wav, folder, name],
                                   EXPORT_SECONDS, stall_seconds=EXPORT_STALL_SECONDS)
            if status == 0 and os.path.exists(wav):
                return
            if status is None:
                self.export_hangs += 1
                print(f"  ardour7-export of {name} hung (attempt {attempt}), see {log}")
            elif status < 0 or status >= 128:
                self.export_crashes += 1
                print(f"  ardour7-export of {name} was ended by signal {abs(status) % 128} (attempt {attempt}), "
                      f"see {log}: {tail(log, 1)}")
            else:
                raise RuntimeError(f"ardour7-export of {name} ended with {status}, see {log}:\n{tail(log)}")
        raise RuntimeError(f"ardour7-export of {name} failed {EXPORT_ATTEMPTS} times")


def outcome_of(status):
    return "no exit (killed)" if status is None else f"exit status {status}"


def tail(log, lines=15):
    """The last lines of a log, for a report that must say why without the log at hand.
    (Progress reports end in carriage returns, so those end lines too.)"""
    with open(log, errors="replace") as f:
        text = f.read().replace("\r", "\n")
    kept = [line for line in text.splitlines() if line.strip()][-lines:]
    return "\n".join("    " + line for line in kept)


class SessionFile:
    """A saved session, to add a MIDI file as a region on a track's playlist (Ardour's Lua
    bindings import no MIDI) and the session's range, which ardour7-export plays."""

    def __init__(self, folder):
        # Ardour names a session's media folder after the session's folder: the session
        # is named the same, or Ardour finds two media folders and stops.
        self.folder, self.name = folder, os.path.basename(folder)
        self.path = os.path.join(folder, self.name + ".ardour")
        self.tree = ET.parse(self.path)
        self.root = self.tree.getroot()
        self.rate = int(self.root.get("sample-rate"))
        self.last_id = int(self.root.get("id-counter")) + 1000

    def new_id(self):
        self.last_id += 1
        return str(self.last_id)

    def add_region(self, track, midi_file, seconds):
        """The MIDI file as one region from the session's start, seconds long, as Ardour
        writes a MIDI region itself."""
        name = f"{track}.mid"
        midi_folder = os.path.join(self.folder, "interchange", self.name, "midifiles")
        os.makedirs(midi_folder, exist_ok=True)
        shutil.copyfile(midi_file, os.path.join(midi_folder, name))

        source_id = self.new_id()
        ET.SubElement(self.root.find("Sources"), "Source", {
            "name": name, "type": "midi", "flags": "Writable,CanRename", "id": source_id,
            "captured-for": track, "origin": ""})
        region = {
            "name": track, "muted": "0", "opaque": "1", "locked": "0", "video-locked": "0",
            "automatic": "0", "whole-file": "1", "import": "0", "external": "0",
            "sync-marked": "0", "left-of-split": "0", "right-of-split": "0", "hidden": "0",
            "position-locked": "0", "valid-transients": "0", "start": "b0",
            "length": f"a{round(seconds * SUPERCLOCK_RATE)}@a0", "sync-position": "b0",
            "ancestral-start": "b0", "ancestral-length": "b0@b0", "stretch": "1", "shift": "1",
            "layering-index": "0", "tags": "", "contents": "1", "type": "midi",
            "first-edit": "nothing", "source-0": source_id, "master-source-0": source_id}
        ET.SubElement(self.root.find("Regions"), "Region", dict(region, id=self.new_id()))

        route = next(r for r in self.root.find("Routes") if r.get("name") == track)
        playlist = next(p for p in self.root.find("Playlists") if p.get("id") == route.get("midi-playlist"))
        ET.SubElement(playlist, "Region", dict(region, id=self.new_id(), **{"whole-file": "0"}))

    def set_range(self, samples):
        ET.SubElement(self.root.find("Locations"), "Location", {
            "id": self.new_id(), "name": "session", "start": "a0",
            "end": f"a{samples * SUPERCLOCK_RATE // self.rate}",
            "flags": "IsSessionRange", "locked": "0", "timestamp": "0", "cue": "0"})

    def save(self):
        self.root.set("id-counter", str(self.last_id + 1))
        self.tree.write(self.path, encoding="UTF-8", xml_declaration=True)
