"""What the model generators of tools/damage read, read one way for all of them: the fortunes of
Debian's fortunes-* packages, the versions of the packages for the run logs, and Python's code
tables of single-byte charsets. Standard library only.
"""

import glob
import os
import subprocess

FORTUNES = "/usr/share/games/fortunes"
HOLD_OUT_EVERY = 10


def log(*args):
    print(*args, flush=True)


def package_version(name):
    try:
        return subprocess.run(["dpkg-query", "-W", "-f", "${Version}", name], capture_output=True,
                              text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return "(version unknown)"


def upper_half(codec):
    """The code points of bytes 0x80 to 0xFF in codec; a byte the codec leaves undefined reads as
    the C1 control of its value (as Windows and browsers read it), so every byte can be undone."""
    out = []
    for b in range(128, 256):
        try:
            out.append(ord(bytes([b]).decode(codec)))
        except UnicodeDecodeError:
            out.append(b)
    return out


def byte_table(codec):
    """The character of each of the 256 bytes in codec, as upper_half reads the upper ones."""
    return [chr(b) for b in range(128)] + [chr(c) for c in upper_half(codec)]


def read_fortunes(folder):
    """(files, fortunes) of a fortunes folder: every text file in sorted order (not the .dat
    indexes, not the links to the same files), split at the "%" lines, "-- author" lines
    dropped."""
    files = sorted(f for f in glob.glob(os.path.join(folder, "*"))
                   if os.path.isfile(f) and not os.path.islink(f) and not f.endswith(".dat"))
    fortunes = []
    for path in files:
        current = []
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                stripped = line.strip()
                if stripped == "%":
                    if current:
                        fortunes.append("".join(current))
                    current = []
                    continue
                if stripped.startswith("--"):
                    continue
                current.append(line)
        if current:
            fortunes.append("".join(current))
    return files, fortunes


def held_out(index):
    """Whether the item of this index (counting from 0) is held out for measuring."""
    return index % HOLD_OUT_EVERY == 0
