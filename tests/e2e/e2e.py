#!/usr/bin/env python3
"""End-to-end scenarios on the built standalone program.

Each run starts an X server of its own (Xvfb), a private dummy JACK server, the program with a
fresh HOME, and a JACK recorder of our own (KWJackRecorder) on the program's outputs. Input goes
to the window as real X events (xdotool); click positions come from the window's geometry and the
interface's layout fractions. What is heard is read from the recording; what is shown, from grabs
of the screen (ImageMagick's import). Every wait polls a condition with a deadline. A scenario
that cannot start what it needs fails.

Usage: e2e.py --program P --recorder R [--snapshots DIR] SCENARIO
"""

import argparse
import array
import cmath
import fcntl
import hashlib
import math
import operator
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SCREEN_W, SCREEN_H = 1280, 1024
SAMPLE_RATE = 44100
BLOCK = 512
# The preview sound's release: its voices ramp to silence over 100 ms.
RELEASE_SECONDS = 0.1
# The colour of the main view's lower area.
PANEL_DARK = (29, 29, 54)
# The highlight of selected text in JUCE's own file dialog.
DIALOG_SELECTION = (0x38, 0x66, 0x78)


class Failure(Exception):
    pass


# --------------------------------------------------------------------------------------------------
# Waiting

def wait_for(condition, seconds, what, interval=0.02):
    """Polls condition() until it returns a true value, which is returned; fails at the deadline."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out after %.1f s waiting for %s" % (seconds, what))
        time.sleep(interval)


class JackStartLock:
    """Held while a JACK server starts or stops, or a client connects to one. libjack now and
    then refuses a client while another server starts or stops on the same machine, so the runs
    of this suite (from any build) take turns at these moments; the rest of a run goes side by
    side with the others."""

    path = os.path.join(tempfile.gettempdir(), "tonewisp-e2e-jack.lock")

    def __enter__(self):
        self.file = open(self.path, "a")

        def locked():
            try:
                fcntl.flock(self.file, fcntl.LOCK_EX | fcntl.LOCK_NB)
                return True
            except OSError:
                return False

        wait_for(locked, 180, "the other runs' JACK servers and clients to start")
        return self

    def __exit__(self, *exception):
        fcntl.flock(self.file, fcntl.LOCK_UN)
        self.file.close()
        return False


# --------------------------------------------------------------------------------------------------
# Layout: JUCE's proportional rectangles, as the interface's components place their children.

def round_to_int(v):
    return int(round(v))


class Rect:
    def __init__(self, x, y, w, h):
        self.x, self.y, self.w, self.h = int(x), int(y), int(w), int(h)

    def proportional(self, fx, fy, fw, fh):
        return Rect(self.x + round_to_int(fx * self.w), self.y + round_to_int(fy * self.h),
                    round_to_int(fw * self.w), round_to_int(fh * self.h))

    def truncated(self, fx, fy, fw, fh):
        return Rect(self.x + int(fx * self.w), self.y + int(fy * self.h), int(fw * self.w), int(fh * self.h))

    def centre(self):
        return (self.x + self.w // 2, self.y + self.h // 2)

    def point(self, fx, fy):
        return (self.x + int(fx * self.w), self.y + int(fy * self.h))

    def __repr__(self):
        return "%dx%d+%d+%d" % (self.w, self.h, self.x, self.y)


class Layout:
    """The controls the scenarios use, in screen coordinates, for an editor at `editor`."""

    def __init__(self, editor):
        e = editor
        self.editor = e
        local = Rect(0, 0, e.w, e.h)

        def screen(r):
            return Rect(e.x + r.x, e.y + r.y, r.w, r.h)

        header = local.proportional(0.0, 0.0085, 1.0, 0.0833)
        chord = local.proportional(0.0, 0.0924, 1.0, 0.3965)
        sequencer = local.proportional(0.0, 0.4928, 1.0, 0.3197)
        keyboard_strip = local.proportional(0.0, 0.796, 1.0, 0.215)

        self.logo = screen(header.proportional(0.024, 0.0, 0.1572, 1.0))
        self.tempo_value = screen(header.proportional(0.545, 0.0, 0.072, 1.0))
        self.edit = screen(header.proportional(0.87, 0.33, 0.02, 0.34))
        self.settings = screen(header.proportional(0.91, 0.33, 0.02, 0.34))

        self.search = screen(chord.proportional(0.117, 0.09, 0.031, 0.098))
        self.chord_type = screen(chord.proportional(0.796, 0.09, 0.117, 0.1))

        self.sequencer_switch = screen(sequencer.proportional(0.171, 0.0417, 0.093, 0.126))
        side = max(0, min(int(0.044 * sequencer.w), int(0.171 * sequencer.h)))
        self.sequencer_dice = screen(Rect(sequencer.x + int(0.0084 * sequencer.w),
                                          sequencer.y + int(0.023 * sequencer.h), side, side))
        self.note_presets_button = screen(sequencer.proportional(0.616, 0.257, 0.0235, 0.0966))
        self.rhythm_button = screen(sequencer.proportional(0.735, 0.042, 0.178, 0.126))

        self.keyboard = screen(keyboard_strip.proportional(0.15, 0.0, 0.71, 1.0))
        self.chord_name = screen(keyboard_strip.proportional(0.025, 0.4, 0.095, 0.195))
        self.play = screen(keyboard_strip.proportional(0.9106, 0.64, 0.0771, 0.2466))

        # Overlays where they come to rest.
        self.settings_panel = screen(local.truncated(0.6, 0.1009, 0.395, 0.8893))
        self.presets_panel = screen(local.truncated(0.0, 0.1059, 1.0, 0.9))
        self.about_box = screen(local.truncated(0.0, 0.09, 1.0, 0.92))
        self.recognizer_panel = screen(local.truncated(0.0, 0.1059, 1.0, 0.9))
        self.tempo_dialog = screen(local.truncated(0.4, 0.1, 0.2, 0.13))
        margin = 0.005 * e.w
        top = sequencer.y + 0.42 * sequencer.h
        lower = Rect(round_to_int(sequencer.x - margin), round_to_int(top),
                     round_to_int(sequencer.w + 2 * margin),
                     round_to_int(keyboard_strip.y + keyboard_strip.h - top))
        self.lower_presets = screen(lower)

        # Inside the overlays.
        p = Rect(self.presets_panel.x, self.presets_panel.y, self.presets_panel.w, self.presets_panel.h)
        column = Rect(p.x + round_to_int(0.009 * p.w), p.y, round_to_int(0.3168 * p.w), round_to_int(0.9883 * p.h))
        self.session_name = column.proportional(0.0, 0.088, 1.0, 0.055)
        self.session_save = column.proportional(0.0, 0.153, 1.0, 0.055)
        rows = column.proportional(0.0, 0.2299, 1.0, 0.7584)
        row_height = max(1, int(0.04 * column.h))
        self.session_row0 = Rect(rows.x, rows.y, rows.w, row_height)
        sequences = Rect(p.x + round_to_int(0.3396 * p.w), p.y, round_to_int(0.3212 * p.w), round_to_int(0.9883 * p.h))
        self.sequence_name = sequences.proportional(0.0, 0.088, 1.0, 0.055)
        self.sequence_save = sequences.proportional(0.0, 0.153, 1.0, 0.055)
        sequence_rows = sequences.proportional(0.0, 0.2299, 1.0, 0.7584)
        self.sequence_row0 = Rect(sequence_rows.x, sequence_rows.y, sequence_rows.w, row_height)
        # A sequence row's MIDI button: 11.8 s from the row's left, s = 0.8 of the row's height.
        s = 0.8 * row_height
        self.sequence_row0_midi = Rect(sequence_rows.x + round_to_int(11.8 * s), sequence_rows.y + round_to_int(0.1 * row_height),
                                       round_to_int(0.9 * s), round_to_int(s))
        self.sequence_status = sequences.proportional(0.02, 0.9483, 0.96, 0.04)

        r = self.recognizer_panel
        close_side = 0.0275 * r.w
        self.recognizer_close = Rect(r.x + round_to_int(0.97 * r.w - close_side / 2),
                                     r.y + round_to_int(0.025 * r.h - close_side / 2),
                                     round_to_int(close_side), round_to_int(close_side))

    def chord_type_next(self):
        r = self.chord_type
        return (r.x + r.w - int(0.4 * r.h), r.y + r.h // 2)

    def white_key(self, index):
        # Sixteen white keys fill the keyboard; the point lies below the black keys.
        key_width = self.keyboard.w * 0.0625
        return (self.keyboard.x + int(key_width * (index + 0.5)), self.keyboard.y + int(0.7 * self.keyboard.h))


# --------------------------------------------------------------------------------------------------
# Screen grabs

class Grab:
    def __init__(self, data, width, height):
        self.data, self.width, self.height = data, width, height

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])

    def region(self, r):
        rows = []
        for y in range(r.y, r.y + r.h):
            i = 3 * (y * self.width + r.x)
            rows.append(self.data[i:i + 3 * r.w])
        return Region(b"".join(rows), r.w, r.h)


class Region:
    def __init__(self, data, width, height):
        self.data, self.width, self.height = data, width, height

    def differs_from(self, other, tolerance=24):
        """The fraction of pixels whose colour differs by more than the tolerance in a channel."""
        if self.data == other.data:
            return 0.0
        a, b = self.data, other.data
        n = len(a) // 3
        # Large regions are sampled, some 30000 pixels: enough to tell an overlay or what it left.
        step = max(1, n // 30000)
        count = 0
        total = 0
        for i in range(0, 3 * n, 3 * step):
            total += 1
            if abs(a[i] - b[i]) > tolerance or abs(a[i + 1] - b[i + 1]) > tolerance or abs(a[i + 2] - b[i + 2]) > tolerance:
                count += 1
        return count / max(1, total)

    def fraction_of(self, colour, tolerance=6):
        """The fraction of pixels within the tolerance of a colour in every channel."""
        a = self.data
        n = len(a) // 3
        count = sum(1 for i in range(0, 3 * n, 3)
                    if all(abs(a[i + c] - colour[c]) <= tolerance for c in range(3)))
        return count / max(1, n)

    def write_png(self, path):
        raw = b"".join(b"\x00" + self.data[3 * self.width * y:3 * self.width * (y + 1)] for y in range(self.height))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


# --------------------------------------------------------------------------------------------------
# Sound analysis

_fft_plans = {}


def fft_plan(n):
    plan = _fft_plans.get(n)
    if plan is None:
        bits = n.bit_length() - 1
        reversed_order = [int(format(i, "0%db" % bits)[::-1], 2) for i in range(n)]
        stages = []
        length = 2
        while length <= n:
            half = length // 2
            stages.append((length, half, [cmath.exp(-2j * math.pi * k / length) for k in range(half)]))
            length <<= 1
        plan = _fft_plans[n] = (reversed_order, stages)
    return plan


def fft(values):
    """Radix-2 FFT of a list whose length is a power of two. Each stage works on whole slices,
    strided while the butterflies are many and short, contiguous once they are few and long."""
    n = len(values)
    reversed_order, stages = fft_plan(n)
    a = [values[i] for i in reversed_order]
    for length, half, twiddles in stages:
        if half < n // length:
            for k in range(half):
                lo = a[k::length]
                w = twiddles[k]
                hi = [x * w for x in a[k + half::length]]
                a[k::length] = [u + v for u, v in zip(lo, hi)]
                a[k + half::length] = [u - v for u, v in zip(lo, hi)]
        else:
            for start in range(0, n, length):
                middle = start + half
                lo = a[start:middle]
                hi = [x * w for x, w in zip(a[middle:start + length], twiddles)]
                a[start:middle] = [u + v for u, v in zip(lo, hi)]
                a[middle:start + length] = [u - v for u, v in zip(lo, hi)]
    return a


class Spectrogram:
    """Magnitudes of Hann-windowed frames, centred every `hop` samples, of the bins up to 5 kHz."""

    def __init__(self, samples, first, last, size, hop):
        self.size, self.hop = size, hop
        window = [0.5 - 0.5 * math.cos(2 * math.pi * i / size) for i in range(size)]
        top_bin = int(5000.0 * size / SAMPLE_RATE)
        self.centres = []
        self.frames = []
        centre = first
        while centre <= last:
            start = centre - size // 2
            if start >= 0 and start + size <= len(samples):
                chunk = [v * w for v, w in zip(samples[start:start + size], window)]
            else:
                chunk = [(samples[start + i] if 0 <= start + i < len(samples) else 0.0) * window[i] for i in range(size)]
            spectrum = fft(chunk)
            self.centres.append(centre)
            self.frames.append([abs(spectrum[k]) for k in range(1, top_bin)])
            centre += hop


def ms(milliseconds):
    """Milliseconds as a number of samples."""
    return int(milliseconds * SAMPLE_RATE / 1000.0)


class Probe:
    """Hann-windowed transforms of 2048 samples centred anywhere in a recording: the magnitudes of
    the bins up to 5 kHz, or of one bin alone (cheaper than the whole FFT)."""

    size = 2048

    def __init__(self, samples):
        self.samples = samples
        self.window = [0.5 - 0.5 * math.cos(2 * math.pi * i / self.size) for i in range(self.size)]
        self.top_bin = int(5000.0 * self.size / SAMPLE_RATE)
        self.kernels = {}

    def fits(self, centre):
        return centre - self.size // 2 >= 0 and centre + self.size // 2 <= len(self.samples)

    def spectrum_at(self, centre):
        start = centre - self.size // 2
        spectrum = fft([v * w for v, w in zip(self.samples[start:start + self.size], self.window)])
        return [abs(spectrum[k]) for k in range(self.top_bin)]

    def mean_spectrum(self, centres):
        rows = [self.spectrum_at(c) for c in centres]
        return [sum(column) / len(rows) for column in zip(*rows)]

    def magnitude(self, centre, k):
        kernel = self.kernels.get(k)
        if kernel is None:
            kernel = self.kernels[k] = [w * cmath.exp(-2j * math.pi * k * i / self.size) for i, w in enumerate(self.window)]
        start = centre - self.size // 2
        return abs(sum(map(operator.mul, self.samples[start:start + self.size], kernel)))

    @staticmethod
    def peaks(spectrum):
        return [k for k in range(2, len(spectrum) - 1) if spectrum[k] >= spectrum[k - 1] and spectrum[k] >= spectrum[k + 1]]


def fit_line(points):
    """(slope, intercept) of the least-squares line through (x, y) points; None for too few."""
    if len(points) < 4:
        return None
    n = len(points)
    mx = sum(p[0] for p in points) / n
    my = sum(p[1] for p in points) / n
    sxx = sum((p[0] - mx) ** 2 for p in points)
    sxy = sum((p[0] - mx) * (p[1] - my) for p in points)
    if sxx <= 0:
        return None
    slope = sxy / sxx
    return slope, my - slope * mx


def line_crossing(line, level):
    slope, intercept = line
    return (level - intercept) / slope


def find_fall(samples, after):
    """(start, end) of the final fall to silence after a sample position, or None when the output
    does not stay silent from some point on for half a second.

    The end is where the output turns silent for good. The notes sounding before the fall are the
    spectral peaks 160 ms before it; their summed magnitude falls along a line over the release,
    and the line's crossings of the level before the fall and of zero give the fall's length.
    """
    threshold = 1e-4
    end = len(samples)
    while end > after and abs(samples[end - 1]) < threshold:
        end -= 1
    if end <= after or len(samples) - end < int(0.5 * SAMPLE_RATE):
        return None
    probe = Probe(samples)
    if not probe.fits(end - ms(160)):
        return None
    steady = probe.spectrum_at(end - ms(160))
    strongest = max(steady)
    bins = [k for k in Probe.peaks(steady) if steady[k] > 0.05 * strongest]
    full = sum(steady[k] for k in bins)
    points = []
    for centre in range(end - ms(150), min(end + ms(20), len(samples) - Probe.size // 2), 128):
        level = sum(probe.magnitude(centre, k) for k in bins) / full
        if 0.2 <= level <= 0.7:
            points.append((centre, level))
    line = fit_line(points)
    if line is None or line[0] >= 0:
        return None
    return line_crossing(line, 1.0), end


def find_glitches(samples, first, last):
    """Sample positions where the waveform jumps: a sine of the preview sound (up to a few kHz,
    amplitude below 1) never changes its slope by more than 0.05 from one sample to the next."""
    first, last = max(1, first), min(len(samples) - 1, last)
    return [i for i in range(first, last) if abs(samples[i + 1] - 2.0 * samples[i] + samples[i - 1]) > 0.05]


def find_onsets(samples, first, last):
    """The starts of the chords between two sample positions, in samples (fractional); None for a
    chord whose start could not be measured.

    A chord brings frequencies that were not there before: the coarse pass finds the frames where
    some bins are at least twice as strong as in the frame 46 ms earlier. Each start is then
    measured on the new notes alone: the preview sound's voices ramp up linearly over 100 ms, so
    their summed magnitude rises along a line, and the line fitted to the rise meets zero where
    the chord began.
    """
    glitches = find_glitches(samples, first, last)
    if glitches:
        print("%d jumps in the waveform, the first at %.1f ms: chords near them are not measured" % (len(glitches), 1000.0 * glitches[0] / SAMPLE_RATE))
    coarse = Spectrogram(samples, first, last, 2048, 2048)
    lag = 1
    novelty = [0.0] * len(coarse.frames)
    for t in range(lag, len(coarse.frames)):
        novelty[t] = sum(max(0.0, a - 2.0 * b) for a, b in zip(coarse.frames[t], coarse.frames[t - lag]))
    top = max(novelty, default=0.0)
    if top <= 0.0:
        return []

    # One bump of novelty per chord: frames above a tenth of the largest, gaps under 100 ms joined.
    bumps = []
    for t, value in enumerate(novelty):
        if value >= 0.1 * top:
            if bumps and t - bumps[-1][-1] <= 2:
                bumps[-1].append(t)
            else:
                bumps.append([t])

    probe = Probe(samples)
    onsets = []
    for bump in bumps:
        peak_frame = max(bump, key=lambda t: novelty[t])
        estimate = coarse.centres[peak_frame] - ms(30)
        # A chord that starts at the very end has no rise to measure within the stretch; a jump in
        # the waveform (a block lost on an overloaded machine) is no chord.
        if estimate > last - ms(150) or any(estimate - ms(150) <= g <= estimate + ms(150) for g in glitches):
            continue
        measured = None
        for _ in range(2):
            if not (probe.fits(estimate - ms(80)) and probe.fits(estimate + ms(100))):
                break
            before = probe.mean_spectrum([estimate - ms(d) for d in (80, 65, 50)])
            after = probe.spectrum_at(estimate + ms(100))
            strongest = max(after)
            # The spectral peaks of the new notes: one bin per note is enough to follow its level.
            new_bins = [k for k in Probe.peaks(after) if after[k] > 4.0 * before[k] and after[k] > 0.05 * strongest]
            if not new_bins:
                break
            full = sum(after[k] for k in new_bins)
            points = []
            for centre in range(estimate - ms(40), estimate + ms(100), 128):
                level = sum(probe.magnitude(centre, k) for k in new_bins) / full
                if 0.2 <= level <= 0.65:
                    points.append((centre, level))
            line = fit_line(points)
            if line is None or line[0] <= 0:
                break
            found = line_crossing(line, 0.0)
            if abs(found - estimate) > ms(60):
                break
            measured = found
            estimate = int(round(found))
        onsets.append(measured)
    return onsets


def peak(samples, first, last):
    first, last = max(0, first), min(len(samples), last)
    return max((abs(v) for v in samples[first:last]), default=0.0)


def rms(samples, first, last):
    first, last = max(0, first), min(len(samples), last)
    if last <= first:
        return 0.0
    return math.sqrt(sum(v * v for v in samples[first:last]) / (last - first))


def pattern_step(intervals, expected):
    """The step length the intervals show: the longest length of which every interval is a whole
    multiple (within half a block), refined by least squares, then divided down to the multiple
    nearest the expected step. A pattern whose gaps are all even steps shows two steps as its
    longest such length: its half is the step."""
    if not intervals:
        return 0.0
    tolerance = BLOCK / 2.0
    candidate = 8.0 * expected
    while candidate >= 0.5 * expected:
        if all(abs(i - round(i / candidate) * candidate) <= tolerance and round(i / candidate) >= 1 for i in intervals):
            multiples = [round(i / candidate) for i in intervals]
            refined = sum(i * k for i, k in zip(intervals, multiples)) / sum(k * k for k in multiples)
            return refined / max(1, round(refined / expected))
        candidate -= 0.5
    return 0.0


def check_spacing(onsets, step_seconds, label):
    """Every interval between onsets is a whole number of steps, each within one block."""
    step = step_seconds * SAMPLE_RATE
    unmeasured = sum(1 for t in onsets if t is None)
    onsets = [t for t in onsets if t is not None]
    intervals = [b - a for a, b in zip(onsets, onsets[1:])]
    report = []
    bad = []
    for interval in intervals:
        k = max(1, int(round(interval / step)))
        error = interval - k * step
        report.append("%.1f ms = %d x %.1f %+.1f ms" % (1000 * interval / SAMPLE_RATE, k, 1000 * step_seconds, 1000 * error / SAMPLE_RATE))
        if abs(error) > BLOCK:
            bad.append(interval)
    measured = pattern_step(intervals, step) / SAMPLE_RATE
    print("%s: %d onsets (%d more not measurable); intervals: %s" % (label, len(onsets), unmeasured, "; ".join(report)))
    print("%s: measured step %.2f ms (expected %.2f ms)" % (label, 1000 * measured, 1000 * step_seconds))
    return intervals, bad, measured


# --------------------------------------------------------------------------------------------------
# The rig: X server, JACK server, program, recorder

class Rig:
    def __init__(self, args, name):
        self.args = args
        self.name = name
        self.work = tempfile.mkdtemp(prefix="tonewisp-e2e-%s-" % name)
        self.home = os.path.join(self.work, "home")
        os.makedirs(self.home)
        self.processes = []
        self.failures = []
        self.xvfb = self.jackd = self.program = self.recorder = None
        self.layout = None
        self.recording = os.path.join(self.work, "recording.raw")
        self.channels = 0
        self.env = dict(os.environ)
        self.env.pop("XDG_CONFIG_HOME", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env["HOME"] = self.home
        # JUCE shows a file dialog of zenity or kdialog when it finds either on the PATH; without
        # them it shows its own, which the scenarios drive with X key events.
        self.env["PATH"] = self.path_without(("zenity", "kdialog"))
        # JACK keeps at most eight servers in its registry and frees a slot only for a server of
        # the same name: a name per scenario and build is taken over by its next run, whatever
        # the last one left, while other builds' runs keep names of their own.
        build = hashlib.sha1(os.path.realpath(args.program).encode()).hexdigest()[:8]
        self.env["JACK_DEFAULT_SERVER"] = "tonewisp-e2e-%s-%s" % (name, build)
        self.env["JACK_NO_AUDIO_RESERVATION"] = "1"
        self.env["JACK_NO_START_SERVER"] = "1"

    def path_without(self, tools):
        """The PATH with every folder that holds one of the tools replaced by a folder of links to
        all its other programs."""
        folders = []
        for index, folder in enumerate(os.environ.get("PATH", "").split(os.pathsep)):
            if not folder or not any(os.path.exists(os.path.join(folder, tool)) for tool in tools):
                folders.append(folder)
                continue
            links = os.path.join(self.work, "path-%d" % index)
            os.makedirs(links)
            for name in os.listdir(folder):
                if name not in tools:
                    os.symlink(os.path.join(folder, name), os.path.join(links, name))
            folders.append(links)
        return os.pathsep.join(folders)

    # Soft checks: a scenario goes on after a failed check, so that one run tells every fault.
    def check(self, condition, message):
        if condition:
            print("ok: " + message)
        else:
            print("FAILED: " + message)
            self.failures.append(message)
        return condition

    def log_path(self, what):
        return os.path.join(self.work, what + ".log")

    def spawn(self, command, what, **kwargs):
        log = open(self.log_path(what), "wb")
        process = subprocess.Popen(command, env=self.env, stdout=kwargs.pop("stdout", log), stderr=log, **kwargs)
        self.processes.append(process)
        return process

    def tail(self, what):
        try:
            with open(self.log_path(what), "rb") as f:
                return f.read()[-3000:].decode(errors="replace")
        except OSError:
            return ""

    def start_x(self):
        if shutil.which("Xvfb") is None:
            raise Failure("Xvfb is not installed (package xvfb)")
        read_end, write_end = os.pipe()
        self.xvfb = self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (SCREEN_W, SCREEN_H),
                                "-nolisten", "tcp", "-noreset"], "xvfb", pass_fds=[write_end])
        os.close(write_end)
        text = b""
        deadline = time.monotonic() + 20
        while not text.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0 or self.xvfb.poll() is not None:
                raise Failure("the X server did not start:\n" + self.tail("xvfb"))
            ready, _, _ = select.select([read_end], [], [], remaining)
            if ready:
                chunk = os.read(read_end, 64)
                if not chunk:
                    raise Failure("the X server did not start:\n" + self.tail("xvfb"))
                text += chunk
        os.close(read_end)
        self.env["DISPLAY"] = ":" + text.decode().strip()
        print("X server on display %s" % self.env["DISPLAY"])

    def start_jack(self):
        with JackStartLock():
            self.start_jack_server()

    def start_jack_server(self):
        for tool in ("jackd", "jack_lsp"):
            if shutil.which(tool) is None:
                raise Failure("%s is not installed (package jackd2)" % tool)
        # Synchronous: every cycle waits for the whole graph, so a client that is late on a busy
        # machine delays the dummy device's clock instead of leaving a stale block in the output.
        self.jackd = self.spawn(["jackd", "--no-realtime", "--sync", "--timeout", "10000",
                                 "-d", "dummy", "-r", str(SAMPLE_RATE), "-p", str(BLOCK)], "jackd")

        def ready():
            if self.jackd.poll() is not None:
                raise Failure("jackd exited:\n" + self.tail("jackd"))
            return subprocess.run(["jack_lsp"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0

        wait_for(ready, 20, "the JACK server")
        print("JACK server %s running" % self.env["JACK_DEFAULT_SERVER"])

    def start(self):
        self.start_x()
        self.start_jack()
        self.start_program()

    def output_ports(self):
        result = subprocess.run(["jack_lsp", "-p"], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        ports = []
        name = None
        for line in result.stdout.splitlines():
            if not line.startswith(("\t", " ")):
                name = line.strip()
            elif name and name.startswith("Tonewisp:") and "output" in line:
                ports.append(name)
        return ports

    def start_program(self, attempts=2):
        """Starts the program and waits for its window and its JACK ports. libjack on a loaded
        machine now and then refuses a client while several servers start at once: a program
        that opened no JACK device is started once more, and the first attempt's log is shown."""
        for attempt in range(1, attempts + 1):
            try:
                self.start_program_once()
                return
            except Failure as failure:
                if attempt == attempts or "JACK output ports" not in str(failure):
                    raise
                print("the program opened no JACK device (%s); its log:\n%s\nstarting it again" % (failure, self.tail("program")))
                self.program.send_signal(signal.SIGTERM)
                try:
                    self.program.wait(timeout=15)
                except subprocess.TimeoutExpired:
                    self.program.kill()
                    self.program.wait()

    def start_program_once(self):
        with JackStartLock():
            self.start_program_and_recorder()

    def start_program_and_recorder(self):
        self.program = self.spawn([self.args.program], "program")

        def window():
            if self.program.poll() is not None:
                raise Failure("the program exited with %s:\n%s" % (self.program.returncode, self.tail("program")))
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Tonewisp$"], env=self.env,
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            best = None
            for wid in result.stdout.split():
                g = self.geometry(wid)
                if g and g[2] >= 256 and (best is None or g[2] > best[1][2]):
                    best = (wid, g)
            return best

        self.window, (x, y, w, h) = wait_for(window, 30, "the window \"Tonewisp\"")
        # The editor fills the window inside JUCE's one-pixel frame, below the drawn title bar; its
        # aspect ratio is fixed at 4:3.
        border = 1
        width = w - 2 * border
        height = round_to_int(width * 3 / 4)
        title = h - height - 2 * border
        if not (10 <= title <= 60):
            raise Failure("unexpected window geometry %dx%d+%d+%d" % (w, h, x, y))
        self.layout = Layout(Rect(x + border, y + border + title, width, height))
        print("window %s at %dx%d+%d+%d, editor %r" % (self.window, w, h, x, y, self.layout.editor))

        e = self.layout.editor
        wait_for(lambda: self.grab().pixel(e.x + 20, e.y + e.h - 60) == PANEL_DARK, 20, "the main view to be drawn")
        ports = wait_for(self.output_ports, 20, "the program's JACK output ports")
        self.start_recorder(ports)
        self.park_pointer()

    def start_recorder(self, ports):
        if self.recorder is not None:
            self.stop_recorder()
        self.channels = len(ports)
        self.recorder = subprocess.Popen([self.args.recorder, self.recording] + ports, env=self.env,
                                         stdout=subprocess.PIPE, stderr=open(self.log_path("recorder"), "wb"))
        self.processes.append(self.recorder)
        line = self.read_line(self.recorder, 20, "the recorder")
        if not line.startswith("ready"):
            raise Failure("the recorder did not start: %s\n%s" % (line, self.tail("recorder")))
        rate = int(line.split()[1])
        if rate != SAMPLE_RATE:
            raise Failure("the JACK server runs at %d Hz" % rate)
        print("recording %s" % " ".join(ports))

    def read_line(self, process, seconds, what):
        fd = process.stdout.fileno()
        text = b""
        deadline = time.monotonic() + seconds
        while not text.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise Failure("timed out waiting for %s" % what)
            ready, _, _ = select.select([fd], [], [], remaining)
            if ready:
                chunk = os.read(fd, 1)
                if not chunk:
                    break
                text += chunk
        return text.decode(errors="replace").strip()

    def stop_recorder(self):
        self.recorder.send_signal(signal.SIGTERM)
        summary = self.read_line(self.recorder, 20, "the recorder's summary")
        self.recorder.wait(timeout=20)
        print("recorder: %s" % summary)
        if self.recorder.returncode != 0:
            self.failures.append("the recorder failed (%s): %s" % (summary, self.tail("recorder")))
        self.recorder = None

    def frames(self):
        try:
            return os.path.getsize(self.recording) // (4 * self.channels)
        except OSError:
            return 0

    def wait_frames(self, count, what):
        target = self.frames() + count
        wait_for(lambda: self.frames() >= target, 10 + 3 * count / SAMPLE_RATE, what)

    def samples(self):
        data = array.array("f")
        with open(self.recording, "rb") as f:
            data.frombytes(f.read(self.frames() * 4 * self.channels))
        # The preview sound plays into the first channel; the others are summed in as well.
        if self.channels == 1:
            return list(data)
        mono = list(data[0::self.channels])
        for c in range(1, self.channels):
            for i, v in enumerate(data[c::self.channels]):
                mono[i] += v
        return mono

    def quit_program(self):
        """SIGTERM, as a session ending would send it: the program must save and exit with 0."""
        if self.recorder is not None:
            self.stop_recorder()
        self.program.send_signal(signal.SIGTERM)
        wait_for(lambda: self.program.poll() is not None, 20, "the program to quit on SIGTERM")
        self.check(self.program.returncode == 0, "the program exits with 0 on SIGTERM (got %s)" % self.program.returncode)

    def close(self):
        # In order: the JACK clients leave before their server, which then unregisters itself;
        # the X server goes last.
        if self.recorder is not None and self.recorder.poll() is None:
            try:
                self.stop_recorder()
            except Failure as failure:
                self.failures.append(str(failure))

        def stop(process):
            if process is None or process.poll() is not None:
                return
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

        stop(self.program)
        with JackStartLock():
            stop(self.jackd)
        for process in [self.xvfb] + self.processes:
            stop(process)
        if os.environ.get("TONEWISP_E2E_KEEP"):
            print("kept %s" % self.work)
        else:
            shutil.rmtree(self.work, ignore_errors=True)

    # ----------------------------------------------------------------------------------------------
    # X input and output

    def geometry(self, wid):
        result = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        values = dict(line.split("=", 1) for line in result.stdout.splitlines() if "=" in line)
        try:
            return (int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))
        except (KeyError, ValueError):
            return None

    def xdotool(self, *arguments):
        result = subprocess.run(["xdotool"] + [str(a) for a in arguments], env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if result.returncode != 0:
            raise Failure("xdotool %s failed: %s" % (" ".join(map(str, arguments)), result.stderr))

    def move(self, point):
        self.xdotool("mousemove", "--sync", point[0], point[1])

    def click(self, point, count=1):
        self.move(point)
        if count == 1:
            self.xdotool("click", "1")
        else:
            self.xdotool("click", "--repeat", count, "--delay", 60, "1")

    def press(self, point):
        self.move(point)
        self.xdotool("mousedown", "1")

    def release(self):
        self.xdotool("mouseup", "1")

    def type_text(self, text):
        self.xdotool("type", "--delay", 30, text)

    def key(self, name):
        self.xdotool("key", name)

    def park_pointer(self):
        """Moves the pointer off the window, so that no control shows its hover look."""
        self.move((SCREEN_W - 2, SCREEN_H - 2))

    def grab(self):
        path = os.path.join(self.work, "screen.rgb")
        result = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:" + path], env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if result.returncode != 0:
            raise Failure("cannot grab the screen: " + result.stderr)
        with open(path, "rb") as f:
            data = f.read()
        if len(data) != 3 * SCREEN_W * SCREEN_H:
            raise Failure("the screen grab has %d bytes" % len(data))
        return Grab(data, SCREEN_W, SCREEN_H)

    def settled(self, rect, seconds=10, what="the screen to settle"):
        """The region once two grabs in a row show it (nearly) the same: slides and fades are over."""
        previous = [self.grab().region(rect)]

        def still():
            current = self.grab().region(rect)
            # A text field's blinking caret is allowed to differ.
            same = current.differs_from(previous[0], 8) <= 0.005
            previous[0] = current
            return current if same else None

        return wait_for(still, seconds, what)

    def wait_region(self, rect, predicate, seconds, what):
        def test():
            region = self.grab().region(rect)
            return region if predicate(region) else None

        # What the window shows is waited for three times the figure named: beside heavy tests
        # a loaded machine starves the X server and the program for seconds, and a run that
        # passes waits no longer for it.
        return wait_for(test, 3 * seconds, what)

    def snapshot(self, name, rect=None):
        folder = self.args.snapshots
        os.makedirs(folder, exist_ok=True)
        # Named apart from the interface tests' snapshots, which may share the folder.
        path = os.path.join(folder, "e2e-" + name + ".png")
        self.grab().region(rect or self.layout.editor).write_png(path)
        print("snapshot %s" % path)

    # ----------------------------------------------------------------------------------------------
    # Flows shared by the scenarios

    def switch_sequencer(self):
        l = self.layout
        before = self.settled(l.sequencer_switch)
        self.click(l.sequencer_switch.centre())
        self.park_pointer()
        self.wait_region(l.sequencer_switch, lambda r: r.differs_from(before) > 0.05, 5, "the sequencer switch to change")

    def roll_sequencer_dice(self):
        l = self.layout
        grid_before = self.settled(l.lower_presets)
        self.click(l.sequencer_dice.centre())
        self.park_pointer()
        self.wait_region(l.lower_presets, lambda r: r.differs_from(grid_before) > 0.01, 5, "the dice to fill the pattern")

    def save_preset(self, name_field, save_button, row, name, what):
        """Types a name into a column of the open presets overlay, saves, and waits for its row."""
        empty_row = self.grab().region(row)
        self.click(name_field.centre())
        self.type_text(name)
        self.click(save_button.centre())
        self.park_pointer()
        self.wait_region(row, lambda r: r.differs_from(empty_row) > 0.01, 5, what)

    def set_tempo(self, bpm):
        l = self.layout
        before = self.settled(l.tempo_value)
        self.click(l.tempo_value.centre())
        self.park_pointer()
        self.settled(l.tempo_dialog, what="the tempo dialog to open")
        self.key("ctrl+a")
        self.type_text(str(bpm))
        self.key("Return")
        self.wait_region(l.tempo_value, lambda r: r.differs_from(before) > 0.01, 5, "the header to show tempo %s" % bpm)
        return self.settled(l.tempo_value)

    def record_playback(self, seconds):
        """Play for the given time, then Stop; returns the frame positions of Play and Stop."""
        l = self.layout
        self.wait_frames(int(0.3 * SAMPLE_RATE), "a stretch of output before Play")
        play_mark = self.frames()
        self.click(l.play.centre())
        self.park_pointer()
        self.wait_frames(int(seconds * SAMPLE_RATE), "the pattern to play")
        stop_mark = self.frames()
        self.click(l.play.centre())
        self.park_pointer()
        self.wait_frames(int(1.0 * SAMPLE_RATE), "the output after Stop")
        return play_mark, stop_mark

    def analyse_playback(self, samples, play_mark, stop_mark, bpm, label, minimum_intervals):
        step_seconds = 60.0 / bpm / 4.0
        self.check(peak(samples, play_mark - int(0.3 * SAMPLE_RATE), play_mark) < 1e-4, "%s: silent before Play" % label)
        onsets = find_onsets(samples, play_mark, stop_mark)
        intervals, bad, measured = check_spacing(onsets, step_seconds, label)
        self.check(len(intervals) >= minimum_intervals, "%s: at least %d intervals between onsets (%d)" % (label, minimum_intervals, len(intervals)))
        self.check(not bad, "%s: every interval is a whole number of %.1f ms steps within one block (%d off)" % (label, 1000 * step_seconds, len(bad)))
        self.check(abs(measured - step_seconds) * SAMPLE_RATE <= BLOCK / 4.0,
                   "%s: the measured step %.2f ms is the step at %s bpm" % (label, 1000 * measured, bpm))
        return measured


# --------------------------------------------------------------------------------------------------
# Scenarios

def scenario_keyboard_chord(rig):
    """A key of the on-screen keyboard: sound while held, the chord's name in the strip."""
    l = rig.layout
    # The strip shows the chord's name while the sequencer is on.
    rig.switch_sequencer()
    empty = rig.settled(l.chord_name)

    rig.wait_frames(int(0.3 * SAMPLE_RATE), "a stretch of output before the key")
    first_press = rig.frames()
    rig.press(l.white_key(0))
    first_name = rig.wait_region(l.chord_name, lambda r: r.differs_from(empty) > 0.03, 5, "the chord's name to show")
    rig.wait_frames(int(0.6 * SAMPLE_RATE), "the chord to sound")
    first_name = rig.settled(l.chord_name)
    rig.snapshot("keyboard-first-key-held")
    first_release = rig.frames()
    rig.release()

    rig.wait_frames(int(0.2 * SAMPLE_RATE), "the first chord to end")
    second_press = rig.frames()
    rig.press(l.white_key(4))
    rig.wait_region(l.chord_name, lambda r: r.differs_from(first_name) > 0.03 and r.differs_from(empty) > 0.03, 5,
                    "the second chord's name to show")
    rig.wait_frames(int(0.6 * SAMPLE_RATE), "the second chord to sound")
    second_name = rig.settled(l.chord_name)
    second_release = rig.frames()
    rig.release()
    rig.park_pointer()

    # Released, the name fades out and the output falls silent.
    rig.wait_region(l.chord_name, lambda r: r.differs_from(empty) <= 0.005, 6, "the chord's name to fade out")
    rig.wait_frames(int(0.5 * SAMPLE_RATE), "the output after the keys")
    rig.stop_recorder()

    samples = rig.samples()
    quiet = peak(samples, first_press - int(0.3 * SAMPLE_RATE), first_press)
    held_first = rms(samples, first_press + int(0.15 * SAMPLE_RATE), first_release)
    held_second = rms(samples, second_press + int(0.15 * SAMPLE_RATE), second_release)
    after = peak(samples, len(samples) - int(0.3 * SAMPLE_RATE), len(samples))
    print("levels: before %.2e, first key %.4f rms, second key %.4f rms, after %.2e" % (quiet, held_first, held_second, after))
    rig.check(quiet < 1e-4, "silent before the key is pressed")
    rig.check(held_first > 0.01, "the first key sounds while held (rms %.4f)" % held_first)
    rig.check(held_second > 0.01, "the second key sounds while held (rms %.4f)" % held_second)
    rig.check(after < 1e-4, "silent after the keys are released")
    rig.check(first_name.differs_from(empty) > 0.03, "the strip shows the first chord's name")
    rig.check(second_name.differs_from(first_name) > 0.03, "the strip shows another name for the second chord")


def scenario_sequencer_play_stop(rig):
    """Sequencer on, dice, Play: onsets one step apart at 90 bpm; Stop: silent within the release."""
    l = rig.layout
    rig.switch_sequencer()
    rig.roll_sequencer_dice()

    # Two passes of the 32-step pattern; Stop comes in the middle of a chord.
    play_mark, stop_mark = rig.record_playback(9.6)
    rig.stop_recorder()
    samples = rig.samples()
    rig.analyse_playback(samples, play_mark, stop_mark, 90, "90 bpm", 5)

    # Stop: the voices ramp down over the release, from where the level starts to fall.
    fall = find_fall(samples, stop_mark - 4 * BLOCK)
    if rig.check(fall is not None, "silent after Stop, to the end of the recording"):
        start, end = fall
        print("Stop: clicked at %.1f ms; the level falls from %.1f ms and is silent at %.1f ms: %.1f ms of release"
              % (1000 * stop_mark / SAMPLE_RATE, 1000 * start / SAMPLE_RATE, 1000 * end / SAMPLE_RATE, 1000 * (end - start) / SAMPLE_RATE))
        rig.check(end - start <= RELEASE_SECONDS * SAMPLE_RATE + BLOCK,
                  "the output falls silent within the release time (%.1f ms)" % (1000 * (end - start) / SAMPLE_RATE))
        rig.check(start >= stop_mark - 2 * BLOCK, "the sound falls after Stop, not before")


def scenario_session_tempo(rig):
    """Save a session at 120, set 100, load the session: the header and the pattern at 120."""
    l = rig.layout
    rig.switch_sequencer()
    rig.roll_sequencer_dice()
    shown_120 = rig.set_tempo(120)

    # Save the session under a name of its own.
    rig.click(l.edit.centre())
    rig.park_pointer()
    rig.settled(l.presets_panel, what="the presets overlay to open")
    rig.save_preset(l.session_name, l.session_save, l.session_row0, "E2E Session", "the saved session's row")
    rig.click(l.edit.centre())
    rig.park_pointer()

    shown_100 = rig.set_tempo(100)
    rig.check(shown_100.differs_from(shown_120) > 0.01, "the header shows another tempo after setting 100")

    # Load it by a double click on its row; the overlay closes.
    rig.click(l.edit.centre())
    rig.park_pointer()
    rig.settled(l.presets_panel, what="the presets overlay to open")
    rig.click(l.session_row0.point(0.3, 0.5), count=2)
    rig.park_pointer()
    rig.settled(l.editor, what="the presets overlay to close")
    shown = rig.settled(l.tempo_value)
    rig.snapshot("session-loaded")
    shows_120 = shown.differs_from(shown_120) <= 0.002
    rig.check(shows_120, "the header shows the session's tempo 120" + (
        "" if shows_120 else " (it shows %s)" % ("100" if shown.differs_from(shown_100) <= 0.002 else "neither 120 nor 100")))

    play_mark, stop_mark = rig.record_playback(6.1)
    rig.stop_recorder()
    samples = rig.samples()
    rig.analyse_playback(samples, play_mark, stop_mark, 120, "session at 120 bpm", 4)


def scenario_restart_state(rig):
    """SIGTERM, then start again: the tempo, the chord type and the sequencer switch come back."""
    l = rig.layout
    controls = {"tempo": l.tempo_value, "chord type": l.chord_type, "sequencer switch": l.sequencer_switch}
    defaults = {name: rig.settled(rect) for name, rect in controls.items()}

    rig.set_tempo(133)
    rig.click(l.chord_type_next())
    rig.park_pointer()
    rig.wait_region(l.chord_type, lambda r: r.differs_from(defaults["chord type"]) > 0.01, 5, "the chord type to change")
    rig.switch_sequencer()
    changed = {name: rig.settled(rect) for name, rect in controls.items()}
    for name in controls:
        rig.check(changed[name].differs_from(defaults[name]) > 0.01, "the %s shows its new setting" % name)
    rig.snapshot("restart-before")

    rig.quit_program()
    state = os.path.join(rig.home, ".config", "Kestrelwave", "Tonewisp", "state.xml")
    rig.check(os.path.isfile(state) and os.path.getsize(state) > 0, "the state file is written")

    rig.start_program()
    rig.snapshot("restart-after")
    for name, rect in controls.items():
        now = rig.settled(rect)
        rig.check(now.differs_from(changed[name]) <= 0.002, "the %s comes back after the restart" % name)


def scenario_overlays(rig):
    """Each overlay opens from its control and closes again; a snapshot of each while open."""
    l = rig.layout
    # The note and rhythm presets open from controls of the switched-on sequencer.
    rig.switch_sequencer()
    rig.park_pointer()
    baseline = rig.settled(l.editor)
    rig.snapshot("overlay-none")

    overlays = [
        ("settings", l.settings_panel, lambda: rig.click(l.settings.centre()), lambda: rig.click(l.settings.centre())),
        ("presets", l.presets_panel, lambda: rig.click(l.edit.centre()), lambda: rig.click(l.edit.centre())),
        ("about", l.about_box, lambda: rig.click(l.logo.centre()), lambda: rig.click(l.logo.centre())),
        ("recognizer", l.recognizer_panel, lambda: rig.click(l.search.centre()), lambda: rig.click(l.recognizer_close.centre())),
        # The tempo dialog closes through a click outside it, below the header.
        ("tempo-dialog", l.tempo_dialog, lambda: rig.click(l.tempo_value.centre()),
         lambda: rig.click(l.editor.point(0.5, 0.6))),
        ("note-presets", l.lower_presets, lambda: rig.click(l.note_presets_button.centre()),
         lambda: rig.click(l.note_presets_button.centre())),
        ("rhythmic-presets", l.lower_presets, lambda: rig.click(l.rhythm_button.centre()),
         lambda: rig.click(l.rhythm_button.centre())),
    ]

    for name, rect, open_it, close_it in overlays:
        before = rig.grab().region(rect)
        open_it()
        rig.park_pointer()
        try:
            rig.wait_region(rect, lambda r: r.differs_from(before) > 0.2, 5, "the %s overlay to open" % name)
            shown = rig.settled(rect, what="the %s overlay to come to rest" % name)
            changed = shown.differs_from(before)
            rig.check(changed > 0.2, "the %s overlay opens (%.0f %% of its area changed)" % (name, 100 * changed))
            rig.snapshot("overlay-" + name)
        except Failure as failure:
            rig.check(False, "the %s overlay opens: %s" % (name, failure))
        close_it()
        rig.park_pointer()
        try:
            rig.wait_region(l.editor, lambda r: r.differs_from(baseline) <= 0.003, 5, "the %s overlay to close" % name)
            rig.check(True, "the %s overlay closes again" % name)
        except Failure as failure:
            rig.check(False, "the %s overlay closes: %s" % (name, failure))


def window_named(rig, name):
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=rig.env,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return result.stdout.split()


def read_midi(path):
    """What the project's independent reader (tests/engine/read_midi.py, on Debian's python3-mido)
    finds in a MIDI file: its lines, or a Failure when it cannot read it."""
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "engine", "read_midi.py")
    # Debian's own interpreter holds Debian's python3-mido even where another python3 comes first.
    python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
    result = subprocess.run([python, script, path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode == 2:
        raise Failure("python3 has no mido (Debian package python3-mido)")
    if result.returncode != 0:
        raise Failure("the MIDI reader cannot read %s: %s" % (path, result.stdout.strip()))
    return result.stdout.splitlines()[1:]


EXPORT_DIALOG = "^Export sequencer as MIDI file\\.\\.\\.$"
OVERWRITE_QUESTION = "^File already exists$"


def window_rect(rig, wid):
    geometry = rig.geometry(wid)
    rig.check(geometry is not None, "the window %s has a geometry" % wid)
    return Rect(geometry[0], geometry[1], geometry[2], geometry[3])


def open_export_dialog(rig):
    """Saves a sequence preset of a rolled pattern and opens its export dialog (JUCE's own) once
    its name field takes the keys: the proposal shows selected. Returns the dialog's rectangle and
    the line under the sequence column before the export."""
    l = rig.layout
    rig.check(all(shutil.which(tool, path=rig.env["PATH"]) is None for tool in ("zenity", "kdialog")),
              "neither zenity nor kdialog is on the program's PATH")

    # A pattern to export.
    rig.switch_sequencer()
    rig.roll_sequencer_dice()

    rig.click(l.edit.centre())
    rig.park_pointer()
    rig.settled(l.presets_panel, what="the presets overlay to open")
    rig.save_preset(l.sequence_name, l.sequence_save, l.sequence_row0, "E2E Sequence", "the saved sequence's row")
    status_before = rig.settled(l.sequence_status)

    rig.click(l.sequence_row0_midi.centre())
    rig.park_pointer()
    dialog = wait_for(lambda: window_named(rig, EXPORT_DIALOG), 10, "the export dialog")[0]
    dialog_rect = window_rect(rig, dialog)
    print("export dialog %s at %s" % (dialog, dialog_rect))
    # The name field, along the dialog's foot above its buttons.
    name_field = dialog_rect.proportional(0.1, 0.85, 0.8, 0.05)
    rig.wait_region(name_field, lambda r: r.fraction_of(DIALOG_SELECTION) > 0.05, 10,
                    "the proposed name selected in the dialog's name field")
    return dialog_rect, status_before


def check_exported(rig, path):
    """The file at path, once written, is a MIDI file of the pattern for an independent reader."""
    wait_for(lambda: os.path.isfile(path) and os.path.getsize(path) > 0, 10, "the file %s" % path)
    print("exported %s (%d bytes)" % (path, os.path.getsize(path)))
    lines = read_midi(path)
    print("the reader finds: %s" % "; ".join(lines[:6]))
    rig.check(lines[:1] == ["header 0 1 960"], "the file is a format 0 file of one track at 960 ticks per quarter note")
    rig.check(any(line.startswith("tempo 0 ") for line in lines), "the file holds a tempo at its start")
    rig.check(any(line.startswith("on ") for line in lines), "the file holds the pattern's notes")


def check_export_line(rig, status_before, snapshot):
    l = rig.layout
    status = rig.wait_region(l.sequence_status, lambda r: r.differs_from(status_before) > 0.01, 5,
                             "the line under the sequence column")
    rig.settled(l.presets_panel, what="the presets overlay to be drawn again where the dialog was")
    rig.snapshot(snapshot, l.presets_panel)
    rig.check(status.differs_from(status_before) > 0.01, "a line under the sequence column tells of the export")


def scenario_midi_export(rig):
    """A sequence preset exported through JUCE's own save dialog, by keyboard alone: a name typed
    without an extension gives a ".mid" file in the home folder (a fresh HOME has no documents
    folder), which an independent reader parses."""
    dialog_rect, status_before = open_export_dialog(rig)
    rig.snapshot("export-dialog", dialog_rect)

    # Replaced by a name without an extension.
    rig.type_text("e2e export")
    rig.key("Return")
    wait_for(lambda: not window_named(rig, EXPORT_DIALOG), 10, "the export dialog to close")

    written = os.path.join(rig.home, "e2e export.mid")
    check_exported(rig, written)
    rig.check(not os.path.exists(os.path.join(rig.home, "e2e export")), "no file without the extension is written")
    check_export_line(rig, status_before, "export-done")


def scenario_midi_export_overwrite(rig):
    """An export under the name of a file that exists: the dialog's own question ("File already
    exists", JUCE's alert) comes up and is answered by keyboard alone, Return for its Overwrite
    button; the file is replaced by the export."""
    target = os.path.join(rig.home, "e2e export.mid")
    stale = b"no MIDI file yet"
    with open(target, "wb") as f:
        f.write(stale)

    dialog_rect, status_before = open_export_dialog(rig)
    rig.type_text("e2e export.mid")
    rig.key("Return")

    question = wait_for(lambda: window_named(rig, OVERWRITE_QUESTION), 10, "the overwrite question")[0]
    question_rect = window_rect(rig, question)
    print("overwrite question %s at %s" % (question, question_rect))
    rig.settled(question_rect, what="the overwrite question to be drawn")
    rig.snapshot("overwrite-alert", question_rect)
    rig.check(window_named(rig, EXPORT_DIALOG), "the dialog stays open while it asks")
    with open(target, "rb") as f:
        rig.check(f.read() == stale, "nothing is written before the answer")

    rig.key("Return")
    wait_for(lambda: not window_named(rig, OVERWRITE_QUESTION) and not window_named(rig, EXPORT_DIALOG), 10,
             "the question and the export dialog to close")

    def replaced():
        with open(target, "rb") as f:
            return f.read(4) == b"MThd"

    wait_for(replaced, 10, "the file %s replaced by the export" % target)
    check_exported(rig, target)
    check_export_line(rig, status_before, "overwrite-done")


SCENARIOS = {
    "KeyboardChord": scenario_keyboard_chord,
    "SequencerPlayStop": scenario_sequencer_play_stop,
    "SessionTempo": scenario_session_tempo,
    "RestartState": scenario_restart_state,
    "Overlays": scenario_overlays,
    "MidiExport": scenario_midi_export,
    "MidiExportOverwrite": scenario_midi_export_overwrite,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--recorder", required=True)
    parser.add_argument("--snapshots", default=None)
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    args = parser.parse_args()
    args.snapshots = os.environ.get("TONEWISP_SNAPSHOT_DIR") or args.snapshots or os.path.join("build", "snapshots", "e2e")
    for tool in ("xdotool", "import"):
        if shutil.which(tool) is None:
            print("FAILED: %s is not installed (packages xdotool, imagemagick)" % tool)
            return 1

    rig = Rig(args, args.scenario)
    started = time.monotonic()
    try:
        rig.start()
        SCENARIOS[args.scenario](rig)
    except Failure as failure:
        rig.failures.append(str(failure))
        print("FAILED: %s" % failure)
        print("program log:\n" + rig.tail("program"))
    finally:
        rig.close()
    print("%s: %.1f s" % (args.scenario, time.monotonic() - started))
    if rig.failures:
        print("%s FAILED: %d check(s)" % (args.scenario, len(rig.failures)))
        return 1
    print("%s PASSED" % args.scenario)
    return 0


if __name__ == "__main__":
    sys.exit(main())
