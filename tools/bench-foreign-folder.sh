#!/usr/bin/env bash
# `vorn analyze` and `vorn repair` over a folder of 20,000 small messages, half Russian (koi8-r
# and Windows-1251, one in ten damaged: tools/make-mail-folder.py) and half in other languages
# in their own charsets (the texts tools/damage/gen_foreign_model.py holds out), against
# `enca -L ru -m` over the same folder, all as find(1) runs them (`find FOLDER -type f -exec
# ... {} +`), alternating. Prints the median seconds of each and the ratios to enca (the goal:
# vorn at least as fast as enca). With a second vorn (a build without the reading of other
# languages) its times are printed beside.
# usage: bench-foreign-folder.sh [VORN] [ROUNDS] [OTHER_VORN] (default: build/bench/vorn, 5)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
vorn=${1:-build/bench/vorn}
rounds=${2:-5}
other=${3:-}
work=${VORN_BENCH_DIR:-build/bench}/foreign-folder
[ -x "$vorn" ] || { echo "missing $vorn: build the bench preset first" >&2; exit 1; }
command -v enca >/dev/null || { echo "enca is missing: apt-get install enca" >&2; exit 1; }
if [ ! -d "$work" ] || [ "$(find "$work" -type f | wc -l)" -ne 20000 ]; then
  rm -rf "$work"
  tools/make-mail-folder.py "$work" 10000 10
  python3 - "$work" <<'PY'
import os, random, sys
sys.path.insert(0, "tools/damage")
import gen_foreign_model as foreign

folder = sys.argv[1]
rng = random.Random(855)
held = foreign.load_language_texts(held_out=True)
charsets = {"German": "cp1252", "Spanish": "iso8859_1", "French": "iso8859_15",
            "Polish": "iso8859_2", "Czech": "cp1250", "Hungarian": "iso8859_2",
            "Turkish": "iso8859_9", "Greek": "iso8859_7", "Hebrew": "cp1255"}
texts = {lang: " ".join(t.replace("\n", " ") for t in held[lang]) for lang in charsets}
for n in range(10000):
    lang = sorted(charsets)[n % len(charsets)]
    text = texts[lang]
    start = rng.randrange(0, len(text) - 1200)
    body = text[start:start + 1000].encode(charsets[lang], errors="replace")
    head = (f"From: someone@example.org\nSubject: message {n}\nContent-Type: text/plain; "
            f"charset={charsets[lang]}\n\n").encode()
    with open(os.path.join(folder, f"{1700000000 + 10000 + n}.F{n}.host:2,S"), "wb") as f:
        f.write(head + body + b"\n")
PY
fi

python3 - "$vorn" "$work" "$rounds" "$other" <<'PY'
import statistics, subprocess, sys, time

vorn, folder, rounds, other = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]

def timed(command):
    start = time.perf_counter()
    subprocess.run(["find", folder, "-type", "f", "-exec"] + command + ["{}", "+"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start

runs = {"enca -L ru -m": ["enca", "-L", "ru", "-m"],
        "vorn analyze": [vorn, "analyze"], "vorn repair": [vorn, "repair"]}
if other:
    runs["other vorn analyze"] = [other, "analyze"]
    runs["other vorn repair"] = [other, "repair"]
times = {name: [] for name in runs}
for _ in range(rounds):
    for name, command in runs.items():
        times[name].append(timed(command))
enca = statistics.median(times["enca -L ru -m"])
print(f"20000 messages (10000 Russian, 10000 in other languages); medians of {rounds} rounds")
for name in runs:
    t = statistics.median(times[name])
    print(f"{name:24}{t:10.3f} s{'' if name.startswith('enca') else f'   enca / this {enca / t:5.2f}'}")
PY
