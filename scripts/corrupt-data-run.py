#!/usr/bin/env python3
"""Runs the player on damaged copies of a Data folder and tallies how each run ended.

Usage: corrupt-data-run.py [--without-hash] PLAYER DATA WORK [COUNT] [JOBS]

Each of COUNT copies (default 100) of the Data folder DATA gets one damage, chosen
by its index from a fixed seed: bytes of the player data archive flipped, a range
of it zeroed, or the archive cut short. The player runs each headless for 60 frames.
A run ends in one of: "refused" (exit 1 with the start-up failure's message),
"damage named" (exit 0, each damaged part named on a line of its own, once),
"unnamed" (exit 0 with no word of the damage: ran as if nothing were wrong; a
damage that lies in bytes nothing reads is counted here too), "repeated" (exit 0
with a damage line repeated), or "crashed" (any other end). Prints one line per
run and the tallies; exits 1 when a run crashed or named its damage more than once.
With --without-hash the archive's data hash is zeroed first, as in an archive that
carries none: the damage then meets the readers' own checks.
"""
import os
import random
import re
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

DAMAGE_WORDS = re.compile(r"is corrupted|is damaged|Unknown error occurred while loading|Failed to install Player data archive|Failed to load|was skipped")


def lz4_block(src, size):
    """Decodes one LZ4 block into `size` bytes."""
    out = bytearray()
    at = 0
    while at < len(src):
        token = src[at]
        at += 1
        length = token >> 4
        if length == 15:
            while True:
                extra = src[at]
                at += 1
                length += extra
                if extra != 255:
                    break
        out += src[at:at + length]
        at += length
        if at >= len(src):
            break
        offset = src[at] | (src[at + 1] << 8)
        at += 2
        length = token & 15
        if length == 15:
            while True:
                extra = src[at]
                at += 1
                length += extra
                if extra != 255:
                    break
        length += 4
        for _ in range(length):
            out.append(out[-offset])
    return bytes(out[:size])


def without_data_hash(data):
    """The "VeltoFS" archive with its block information stored plain and its
    data hash zeroed, as an archive that carries no hash; None when the form is
    not the one the data maker writes (header, then the block information)."""
    if not data.startswith(b"VeltoFS\0"):
        return None
    at = 8 + 4
    texts = 0
    for _ in range(2):
        end = data.index(b"\0", at)
        texts += end - at
        at = end + 1
    total_at = at
    packed = int.from_bytes(data[at + 8:at + 12], "big")
    plain = int.from_bytes(data[at + 12:at + 16], "big")
    flags = int.from_bytes(data[at + 16:at + 20], "big")
    if flags & 0x80 or flags & 0x100 or flags & 0x3F not in (0, 2, 3):
        return None
    header = 7 + texts + 27
    info = data[header:header + packed]
    if flags & 0x3F:
        info = lz4_block(info, plain)
    info = bytes(16) + info[16:]
    body = data[header + packed:]
    out = bytearray(data[:header]) + info + body
    out[total_at:total_at + 8] = len(out).to_bytes(8, "big")
    out[total_at + 8:total_at + 12] = len(info).to_bytes(4, "big")
    out[total_at + 12:total_at + 16] = len(info).to_bytes(4, "big")
    out[total_at + 16:total_at + 20] = (flags & ~0x3F).to_bytes(4, "big")
    return out


def damage(path, index, without_hash=False):
    rng = random.Random(1000 + index)
    data = bytearray(open(path, "rb").read())
    if without_hash:
        data = without_data_hash(bytes(data))
    kind = index % 3
    if kind == 0:
        for _ in range(rng.randint(1, 16)):
            at = rng.randrange(len(data))
            data[at] ^= 1 << rng.randrange(8)
        what = "bytes flipped"
    elif kind == 1:
        at = rng.randrange(len(data))
        size = rng.choice([16, 256, 4096])
        data[at:at + size] = bytes(min(size, len(data) - at))
        what = "range zeroed at %d" % at
    else:
        cut = rng.randrange(len(data))
        data = data[:cut]
        what = "cut at %d" % cut
    open(path, "wb").write(bytes(data))
    return what


def run(player, source, work, index, without_hash):
    folder = os.path.join(work, "run%03d" % index)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    data = os.path.join(folder, "Data")
    shutil.copytree(source, data)
    what = damage(os.path.join(data, "data.velto3d"), index, without_hash)
    try:
        done = subprocess.run([player, "--data", data, "--headless", "--api", "gles3", "--frames", "60",
                               "--home", os.path.join(folder, "home")],
                              capture_output=True, text=True, errors="replace", timeout=120)
        code, out = done.returncode, done.stdout + done.stderr
    except subprocess.TimeoutExpired as e:
        code, out = "timeout", (e.stdout or b"").decode(errors="replace") + (e.stderr or b"").decode(errors="replace")
    lines = [line.split("] ", 1)[-1] for line in out.splitlines() if DAMAGE_WORDS.search(line)]
    if code == 1 and "intialization failed" in out:
        verdict = "refused"
    elif code == 0 and not lines:
        verdict = "unnamed"
    elif code == 0 and len(set(lines)) == len(lines):
        verdict = "damage named"
    elif code == 0:
        verdict = "repeated"
    else:
        verdict = "crashed"
    shutil.rmtree(folder, ignore_errors=True)
    first = lines[0] if lines else (out.strip().splitlines() or [""])[-1]
    return index, what, code, verdict, len(lines), first[:200]


def main():
    args = sys.argv[1:]
    without_hash = bool(args) and args[0] == "--without-hash"
    if without_hash:
        args = args[1:]
    if len(args) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    player, source, work = args[:3]
    count = int(args[3]) if len(args) > 3 else 100
    jobs = int(args[4]) if len(args) > 4 else 4
    os.makedirs(work, exist_ok=True)
    with ThreadPoolExecutor(jobs) as pool:
        results = sorted(pool.map(lambda i: run(player, source, work, i, without_hash), range(count)))
    tally = {}
    for index, what, code, verdict, count_lines, first in results:
        tally[verdict] = tally.get(verdict, 0) + 1
        print("%03d %-22s exit %-7s %-12s %3d lines  %s" % (index, what, code, verdict, count_lines, first))
    print("tally: " + ", ".join("%s %d" % (k, v) for k, v in sorted(tally.items())))
    return 1 if tally.get("crashed") or tally.get("repeated") else 0


if __name__ == "__main__":
    sys.exit(main())
