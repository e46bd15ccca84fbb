#!/usr/bin/env bash
# Runs the native benchmarks (built by `cmake --preset bench && cmake --build --preset bench`) and
# prints the figures that matter:
# - the text operations against iconv(3), OpenSSL's EVP_DecodeBlock and the plain loops, measured
#   in one process, as a table of MB/s and ratios with the targets, and each operation's cost per
#   byte at 256 MiB against 1 MiB (the table README.md shows);
# - the cost per byte of SetMessageCharset and of CorrectHeaders at 10 KiB, 1 MiB and 32 MiB (each
#   must stay linear: at 32 MiB at most 4 times its cost per byte at 1 MiB, or the script fails);
# - `vorn convert` on 256 MiB against iconv (tools/bench-vorn.sh: at least 5 times as fast, under
#   64 MiB, or the script fails);
# - `vorn repair -i` over a folder of 20,000 messages against `vorn analyze` over it
#   (tools/bench-repair-folder.sh, reported);
# - `vorn analyze --json` over a folder of 3,000 messages of 0.3 to 5 KiB against `enca -L ru -m`
#   (tools/bench-analyze-folder.sh, reported);
# - every vorn subcommand on an input doubled four times, the time per size and the ratio per
#   doubling (tools/bench-scaling.sh: fails on anything worse than linear).
# - the codec beside simdutf (UTF-8 and Base64), GMime (quoted-printable), OpenSSL, iconv and
#   memcpy, each on every vectorised path, as ratios from interleaved rounds with the lowest and
#   highest (peers_bench). simdutf is found beside the project (../shared/peers/simdutf-9.1.0) or
#   where VORN_SIMDUTF_DIR points; without it those rows are skipped, but a VORN_SIMDUTF_DIR that
#   does not hold it fails the run.
# The script also fails when AnalyzeText takes more than twice the pair-sum loop; the other targets
# depend on the machine and are reported, not enforced.
# VORN_BENCH_ROUNDS: peers_bench's rounds (default 15).
# VORN_BENCH_DIR picks another build directory; VORN_BENCH_REPETITIONS the repetitions (medians).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
dir=${VORN_BENCH_DIR:-build/bench}
reps=${VORN_BENCH_REPETITIONS:-3}
bench=$dir/tests/bench
if [ -n "${VORN_SIMDUTF_DIR+set}" ] && [ ! -f "$VORN_SIMDUTF_DIR/simdutf.cpp" ]; then
  echo "VORN_SIMDUTF_DIR=$VORN_SIMDUTF_DIR holds no simdutf.cpp" >&2
  exit 1
fi
for b in textops_bench analysis_bench mime_bench corrector_bench peers_bench; do
  [ -x "$bench/$b" ] || { echo "missing $bench/$b: build the bench preset first" >&2; exit 1; }
done

run() {
  local name=$1 out=$2
  shift 2
  "$bench/$name" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
    --benchmark_min_time=0.2 --benchmark_out="$dir/$out.json" --benchmark_out_format=json "$@"
}
# Up to 32 MiB the repetitions of all operations are interleaved, so that a busy spell on a shared
# machine weighs on the operation and on what it is compared with alike; the 256 MiB inputs are
# too large to keep them all and run one benchmark after another.
run textops_bench textops --benchmark_filter='/(4096|1048576|33554432)$' \
  --benchmark_enable_random_interleaving=true
run textops_bench textops_large --benchmark_filter='/268435456$'
run analysis_bench analysis_bench
run mime_bench mime_bench
run corrector_bench corrector_bench

python3 - "$dir/textops.json" "$dir/mime_bench.json" "$dir/corrector_bench.json" \
  "$dir/textops_large.json" "$reps" <<'PY'
import json, sys

def load(path):
    with open(path) as f:
        data = json.load(f)
    runs = {r["run_name"]: r for r in data["benchmarks"] if r.get("aggregate_name") == "median"}
    return data["context"], runs

def ns(run):
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[run["time_unit"]]
    return run["real_time"] * scale

context, textops = load(sys.argv[1])
textops.update(load(sys.argv[4])[1])
KiB, MiB = 1024, 1024 * 1024
sizes = [(4 * KiB, "4 KiB"), (MiB, "1 MiB"), (32 * MiB, "32 MiB"), (256 * MiB, "256 MiB")]

def mbs(name, size):
    run = textops.get(f"BM_{name}/{size}")
    return run["bytes_per_second"] / 1e6 if run else None

def per_byte(name, size):
    run = textops.get(f"BM_{name}/{size}")
    return ns(run) / run["input_bytes"] if run else None

# operation, what it is compared with, the least ratio of their speeds (None: an absolute target in
# MB/s), and the target's text.
# The table lookup's target depends on the vectors: 0.6 of memcpy with VBMI, 0.35 with AVX2 only.
def cpu_flags():
    try:
        with open("/proc/cpuinfo") as f:
            return next(l.split(":", 1)[1].split() for l in f if l.startswith("flags"))
    except (OSError, StopIteration):
        return []
flags = cpu_flags()
lookup = 0.6 if "avx512vbmi" in flags else 0.35
rows = [
    ("RecodeBuffer", "Memcpy", lookup, f">= {lookup}x memcpy"),
    ("RecodeBuffer", "IconvKOI8ToCP1251", 30, ">= 30x iconv KOI8-R to CP1251"),
    ("KOI2Win", "Memcpy", lookup, f">= {lookup}x memcpy"),
    ("Win2KOI", "Memcpy", lookup, f">= {lookup}x memcpy"),
    ("DecodeUTF8", "IconvUTF8ToCP1251", 12, ">= 12x iconv UTF-8 to CP1251"),
    ("Transliterate", "IconvCP1251ToTranslit", 80, ">= 80x iconv CP1251 to ASCII//TRANSLIT"),
    ("DecodeBase64", "EVPDecodeBlock", 3, ">= 3x EVP_DecodeBlock"),
    ("DecodeQuotedPrintable", "Memcpy", 0.1, ">= 0.1x memcpy"),
    ("AnalyzeText", "PairSumLoop", 1.0, ">= 1.0x the pair-sum loop"),
]
bounds = ["Memcpy", "ScalarTableLoop", "PairSumLoop", "IconvKOI8ToCP1251", "IconvUTF8ToCP1251",
          "IconvCP1251ToTranslit", "EVPDecodeBlock"]

def cell(value, fmt):
    return format(value, fmt) if value is not None else "-"

print()
model = "?"
try:
    with open("/proc/cpuinfo") as f:
        model = next(l.split(":", 1)[1].strip() for l in f if l.startswith("model name"))
except (OSError, StopIteration):
    pass
vectors = [f for f in ("ssse3", "avx2", "avx512bw", "avx512vbmi", "avx512_vbmi2") if f in flags]
print(f"Machine: {model}, {context.get('num_cpus', '?')} CPUs at "
      f"{context.get('mhz_per_cpu', '?')} MHz, {context.get('host_name', '?')}; vectors "
      f"{' '.join(vectors) or 'none'}; Release build; medians of {sys.argv[5]} runs")
print()
print("MB/s (10^6 bytes of input per second):")
print()
print("| | " + " | ".join(label for _, label in sizes) + " |")
print("|---|" + "---:|" * len(sizes))
for name in sorted({r[0] for r in rows}, key=[r[0] for r in rows].index) + bounds:
    print(f"| {name} | " + " | ".join(cell(mbs(name, s), ".0f") for s, _ in sizes) + " |")

print()
print("Ratios (speed of the operation over the speed of what it is compared with):")
print()
print("| operation | target | " + " | ".join(label for _, label in sizes[:3]) + " | met at 1 MiB |")
print("|---|---|" + "---:|" * 3 + "---|")
missed = []
for name, other, least, text in rows:
    ratios = []
    for s, _ in sizes[:3]:
        ours = mbs(name, s)
        if other is None:
            ratios.append(ours)
        else:
            theirs = mbs(other, s)
            ratios.append(ours / theirs if ours and theirs else None)
    fmt = ".0f" if other is None else ".2f"
    at1 = ratios[1]
    met = at1 is not None and at1 >= least
    if not met:
        missed.append(f"{name}: {text}, {cell(at1, fmt)} at 1 MiB")
    print(f"| {name} | {text} | " + " | ".join(cell(r, fmt) for r in ratios) +
          f" | {'yes' if met else 'no'} |")

print()
print("Cost per byte at 256 MiB over that at 1 MiB (target: at most 1.5, into the caller's or a")
print("reused buffer; the forms that return a new text are shown for comparison):")
print()
print("| operation | into | ns/B at 1 MiB | ns/B at 256 MiB | growth | met |")
print("|---|---|---:|---:|---:|---|")
flat = [("RecodeBuffer", "the caller's buffer"), ("TransliterateInto", "a reused text"),
        ("DecodeUTF8Into", "a reused text"), ("DecodeBase64Into", "a reused text"),
        ("DecodeQuotedPrintableInto", "a reused text"), ("AnalyzeText", "(no output)"),
        ("KOI2Win", "a new text"), ("Win2KOI", "a new text"), ("Transliterate", "a new text"),
        ("DecodeUTF8", "a new text"), ("DecodeBase64", "a new text"),
        ("DecodeQuotedPrintable", "a new text"), ("Memcpy", "a reused buffer"),
        ("ScalarTableLoop", "a reused buffer"), ("PairSumLoop", "(no output)")]
for name, into in flat:
    small, large = per_byte(name, MiB), per_byte(name, 256 * MiB)
    growth = large / small if small and large else None
    judged = into in ("the caller's buffer", "a reused text", "(no output)") and \
        name != "PairSumLoop"
    met = ("yes" if growth <= 1.5 else "no") if judged and growth else ""
    if met == "no":
        missed.append(f"{name}: cost per byte grows {growth:.2f} times from 1 MiB to 256 MiB")
    print(f"| {name} | {into} | {cell(small, '.3f')} | {cell(large, '.3f')} | "
          f"{cell(growth, '.2f')} | {met} |")

print()
print("The forms that return a new text: cost per byte at 256 MiB over that at 4 KiB (target: at")
print("most 1.5; the 256 MiB text is fresh memory, touched for the first time):")
print()
print("| operation | ns/B at 4 KiB | ns/B at 256 MiB | growth | met |")
print("|---|---:|---:|---:|---|")
for name in ("KOI2Win", "Win2KOI", "Transliterate", "DecodeUTF8", "DecodeBase64",
             "DecodeQuotedPrintable"):
    small, large = per_byte(name, 4 * KiB), per_byte(name, 256 * MiB)
    growth = large / small if small and large else None
    met = ("yes" if growth <= 1.5 else "no") if growth else ""
    if met == "no":
        missed.append(f"{name}: a new text costs {growth:.2f} times more per byte at 256 MiB")
    print(f"| {name} | {cell(small, '.3f')} | {cell(large, '.3f')} | {cell(growth, '.2f')} | {met} |")

if missed:
    print()
    print("Targets missed on this machine:")
    for m in missed:
        print("  " + m)

# By the message size each benchmark was asked for (its argument): time per call, ns per byte.
# Linearity is judged from 1 MiB to 32 MiB: at 10 KiB the costs of every call that do not grow
# with the message (opening and creating files, the capped analyser) still weigh in.
def by_size(path):
    _, runs = load(path)
    return {int(name.split("/")[1]): (ns(run), ns(run) / run["message_bytes"])
            for name, run in runs.items()}

sizes = [(10 * KiB, "10 KiB"), (MiB, "1 MiB"), (32 * MiB, "32 MiB")]
rows = [("SetMessageCharset", by_size(sys.argv[2])), ("CorrectHeaders", by_size(sys.argv[3]))]
print()
print(f"{'':18}" + "".join(f"{label:>25}" for _, label in sizes) + f"{'per byte 32 MiB / 1 MiB':>26}")
failed = []
for name, runs in rows:
    cells = "".join(f"{runs[s][0] / 1e3:10.1f} us {runs[s][1]:6.3f} ns/B" for s, _ in sizes)
    growth = runs[32 * MiB][1] / runs[MiB][1]
    print(f"{name:18}{cells}{growth:26.2f}")
    if growth > 4:
        failed.append(name)
analyze, loop = per_byte("AnalyzeText", MiB), per_byte("PairSumLoop", MiB)
if analyze / loop > 2:
    sys.exit("AnalyzeText takes more than twice the plain pair-sum loop")
if failed:
    sys.exit(", ".join(failed) + ": the cost per byte grows with the message size")
PY

echo
echo "The codec beside simdutf, GMime, OpenSSL, iconv and memcpy:"
echo
"$bench/peers_bench" "${VORN_BENCH_ROUNDS:-15}"

tools/bench-vorn.sh "$dir/vorn"
tools/bench-startup.sh "$dir/vorn"
tools/bench-repair-folder.sh "$dir/vorn"
tools/bench-analyze-folder.sh "$dir/vorn"
tools/bench-scaling.sh "$dir/vorn"
