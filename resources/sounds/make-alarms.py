#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the three alarm sounds of the free-resources gauge.

ALARM1.wav  PCM mono 22050 Hz  8-bit, 12608 samples: a two-tone warble
ALARM2.wav  PCM mono 11025 Hz 16-bit, 10234 samples: a falling sweep
ALARM3.wav  IMA ADPCM mono 22050 Hz, 512-byte blocks, 13631 samples: three short beeps

The PCM files are written here; ALARM3 is written as 16-bit PCM first and converted with
sndfile-convert (sndfile-programs), which writes 512-byte blocks of 1017 samples and a "fact"
chunk; that chunk counts the padding of the last block, so its sample count is then set to the
sound's real length. Every file is checked with sndfile-info at the end.

Run from anywhere: python3 resources/sounds/make-alarms.py
"""
import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

HERE = os.path.dirname(os.path.abspath(__file__))


def envelope(i, n, rate, edge=0.006):
    """A short linear fade at both ends of a tone, so the tone starts and stops without a click."""
    e = max(1, int(edge * rate))
    return min(1.0, i / e, (n - 1 - i) / e)


def warble(rate, count):
    # Alternating 988 Hz / 740 Hz, 8 segments, each faded in and out.
    out = []
    seg = count // 8
    for i in range(count):
        k = min(i // seg, 7)
        f = 988.0 if k % 2 == 0 else 740.0
        j = i - k * seg
        n = seg if k < 7 else count - 7 * seg
        out.append(0.8 * envelope(j, n, rate) * math.sin(2 * math.pi * f * i / rate))
    return out


def sweep(rate, count):
    # 1400 Hz falling to 500 Hz, the phase integrated so the sweep is smooth.
    out = []
    phase = 0.0
    for i in range(count):
        t = i / count
        f = 1400.0 - 900.0 * t
        phase += 2 * math.pi * f / rate
        out.append(0.8 * envelope(i, count, rate) * math.sin(phase))
    return out


def beeps(rate, count):
    # Three beeps of 1320 Hz, each followed by a pause of a third of its length.
    out = []
    slot = count // 3
    on = slot * 3 // 4
    for i in range(count):
        k = min(i // slot, 2)
        j = i - k * slot
        if j < on:
            out.append(0.85 * envelope(j, on, rate) * math.sin(2 * math.pi * 1320.0 * i / rate))
        else:
            out.append(0.0)
    return out


def write_pcm(path, rate, width, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(width)
        w.setframerate(rate)
        if width == 1:
            data = bytes(max(0, min(255, int(round(128 + 127 * s)))) for s in samples)
        else:
            data = b"".join(struct.pack("<h", int(round(32767 * s))) for s in samples)
        w.writeframes(data)


def set_fact_samples(path, samples):
    """Sets the sample count of the "fact" chunk, which players use to stop at the sound's end."""
    data = bytearray(open(path, "rb").read())
    pos = 12
    while pos + 8 <= len(data):
        tag = bytes(data[pos:pos + 4])
        size = struct.unpack_from("<I", data, pos + 4)[0]
        if tag == b"fact":
            struct.pack_into("<I", data, pos + 8, samples)
            open(path, "wb").write(data)
            return
        pos += 8 + size + (size & 1)
    raise SystemExit(path + ": no fact chunk")


def main():
    alarm1 = os.path.join(HERE, "ALARM1.wav")
    alarm2 = os.path.join(HERE, "ALARM2.wav")
    alarm3 = os.path.join(HERE, "ALARM3.wav")
    write_pcm(alarm1, 22050, 1, warble(22050, 12608))
    write_pcm(alarm2, 11025, 2, sweep(11025, 20468 // 2))
    with tempfile.TemporaryDirectory() as tmp:
        pcm = os.path.join(tmp, "alarm3-pcm.wav")
        write_pcm(pcm, 22050, 2, beeps(22050, 13631))
        if os.path.exists(alarm3):
            os.remove(alarm3)
        subprocess.run(["sndfile-convert", "-ima-adpcm", pcm, alarm3], check=True)
    set_fact_samples(alarm3, 13631)
    for path in (alarm1, alarm2, alarm3):
        info = subprocess.run(["sndfile-info", path], check=True, capture_output=True, text=True)
        sys.stdout.write(info.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
