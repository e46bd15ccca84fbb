#!/usr/bin/env bash
# Every vorn subcommand on an input doubled four times (16 times its first size), one run per
# size from a file on standard input to /dev/null: the wall-clock time per size, the ratio per
# doubling (2 is linear) and the peak memory at the largest size (GNU time). The inputs are the
# shapes that hurt: many encoded words per header field and a large body behind a few for
# decode-headers, one line without a line end for decode-qp. Fails when a command takes more
# than 32 times as long on 16 times the input (a doubling ratio of 2.38 on average: anything
# quadratic is far beyond), or grows its peak memory more than 4 times from the first size to the
# last.
# usage: bench-scaling.sh [VORN] (default: the bench preset's build/bench/vorn)
#        VORN_SCALING_MIB: the first size of the large inputs in MiB (default 16)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
vorn=${1:-build/bench/vorn}
work=${VORN_BENCH_DIR:-build/bench}/scaling
[ -x "$vorn" ] || { echo "missing $vorn: build the bench preset first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time missing: run tools/install-deps.sh" >&2; exit 1; }
mkdir -p "$work"

python3 - "$vorn" "$work" "${VORN_SCALING_MIB:-16}" <<'PY'
import os, subprocess, sys, time

vorn, work, first_mib = sys.argv[1], sys.argv[2], int(sys.argv[3])
MiB = 1 << 20

# Russian prose in koi8-r, lines of about 70 bytes.
KOI_LINE = (b"\xf0\xd2\xc9\xd7\xc5\xd4, \xcd\xc9\xd2! \xed\xd9 \xd3\xc9\xc4\xc5\xcc\xc9 "
            b"\xda\xc1 \xd3\xd4\xcf\xcc\xcf\xcd \xc9 \xc7\xcf\xd7\xcf\xd2\xc9\xcc\xc9.\n")
WIN_LINE = KOI_LINE.decode("koi8-r").encode("cp1251")
UTF8_LINE = KOI_LINE.decode("koi8-r").encode("utf-8")
WORDS = b"=?koi8-r?B?8NLJ18XU?= =?utf-8?q?=D0=BC=D0=B8=D1=80?= "

def repeat(unit, size):
    return unit * (size // len(unit) + 1)

def header_fields(size):
    # fields of 64 KiB of encoded words each, as many as the size takes, and a short body
    field = b"X-Words: " + repeat(WORDS, 64 * 1024)[:64 * 1024 - 20] + b"\n"
    return repeat(field, size)[:size // len(field) * len(field)] + b"\nbody\n"

def few_words_large_body(size):
    head = b"Subject: " + WORDS * 200 + b"\nMime-Version: 1.0\n\n"
    return head + repeat(WORDS + b"\n", size)[:size]

def multipart(size):
    head = (b"Mime-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
            b"Content-Type: text/plain; charset=iso-8859-1\n\n")
    return head + repeat(KOI_LINE, size)[:size] + b"\n--b--\n"

def qp_line(size):
    return repeat(b"=F0=D2=C9=D7=C5=D4 =CD=C9=D2 ", size)[:size]

def qp_lines(size):
    return repeat(b"=F0=D2=C9=D7=C5=D4 =CD=C9=D2 =\n=F0=D2=C9=D7=C5=D4\n", size)[:size]

# name, arguments, input maker, first size
rows = [
    ("convert", ["convert", "--to", "windows-1251"], lambda s: repeat(KOI_LINE, s)[:s]),
    ("analyze", ["analyze"], lambda s: repeat(KOI_LINE, s)[:s]),
    ("repair", ["repair"], lambda s: repeat(KOI_LINE, s)[:s]),
    ("correct-headers", ["correct-headers"], multipart),
    ("decode-headers, words in 64 KiB fields", ["decode-headers"], header_fields),
    ("decode-headers, 200 words, large body", ["decode-headers"], few_words_large_body),
    ("decode-qp, one line", ["decode-qp"], qp_line),
    ("decode-qp, short lines", ["decode-qp"], qp_lines),
    ("decode-utf8", ["decode-utf8"], lambda s: repeat(UTF8_LINE, s)[:s]),
    ("translit", ["translit"], lambda s: repeat(WIN_LINE, s)[:s]),
]

sizes = [first_mib * MiB << k for k in range(5)]
source = os.path.join(work, "input")
stats = os.path.join(work, "time")

def run(args, data):
    with open(source, "wb") as f:
        f.write(data)
    with open(source, "rb") as stdin, open(os.devnull, "wb") as stdout:
        start = time.perf_counter()
        status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", stats, vorn] + args,
                                stdin=stdin, stdout=stdout, stderr=subprocess.DEVNULL).returncode
        seconds = time.perf_counter() - start
    if status not in (0, 3):
        sys.exit(f"vorn {' '.join(args)} failed with status {status}")
    with open(stats) as f:
        peak_kib = int(f.read().split()[-1])
    return seconds, peak_kib / 1024

print()
print(f"vorn on inputs doubled four times, one run each (seconds; x: ratio to the size before)")
print()
print("| command | " + " | ".join(f"{s // MiB} MiB" for s in sizes) +
      " | mean ratio | peak MiB first / last |")
print("|---|" + "---:|" * len(sizes) + "---:|---:|")
failed = []
for name, args, make in rows:
    times, peaks = [], []
    for size in sizes:
        seconds, peak = run(args, make(size))
        times.append(seconds)
        peaks.append(peak)
    cells = [f"{times[0]:.2f}"] + [f"{t:.2f} x{t / p:.2f}" for p, t in zip(times, times[1:])]
    mean = (times[-1] / times[0]) ** (1 / (len(sizes) - 1))
    print(f"| {name} | " + " | ".join(cells) +
          f" | {mean:.2f} | {peaks[0]:.0f} / {peaks[-1]:.0f} |")
    if times[-1] > 32 * times[0]:
        failed.append(f"{name}: {times[-1] / times[0]:.1f} times as long on 16 times the input")
    if peaks[-1] > 4 * peaks[0]:
        failed.append(f"{name}: peak memory {peaks[0]:.0f} MiB to {peaks[-1]:.0f} MiB")
os.remove(source)
if failed:
    sys.exit("not linear:\n  " + "\n  ".join(failed))
PY
