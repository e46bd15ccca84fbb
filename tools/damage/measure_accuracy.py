#!/usr/bin/env python3
"""Measures how often `vorn analyze` finds the damage of texts it never saw: the fortunes that
tools/damage/gen_russian_model.py holds out (every tenth), cut into pieces of 16 to 1024
characters, damaged by each chain below and judged by the command.

A judgement is right when it is confident and undoing the chain it names gives the text back
(chains with the same effect count alike); wrong when it is confident and gives anything else;
otherwise unsure (the command would leave the text unchanged). Prints one row per chain: right %
and, after the slash, wrong %, for each length.

Run: python3 tools/damage/measure_accuracy.py build/native/vorn [SAMPLES] > tools/damage/accuracy.txt
"""

import json
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_russian_model as model  # noqa: E402

LENGTHS = [16, 32, 64, 128, 256, 1024]

CHAINS = [
    ["utf-8"], ["windows-1251"], ["koi8-r"], ["cp866"], ["iso-8859-5"], ["x-mac-cyrillic"],
    ["utf-8", "windows-1251", "utf-8"],
    ["utf-8", "windows-1252", "utf-8"],
    ["utf-8", "koi8-r", "utf-8"],
    ["utf-8", "cp866", "utf-8"],
    ["utf-8", "iso-8859-5", "utf-8"],
    ["utf-8", "x-mac-cyrillic", "utf-8"],
    ["windows-1251", "windows-1252", "utf-8"],
    ["windows-1251", "koi8-r", "utf-8"],
    ["windows-1251", "koi8-r", "windows-1251"],
    ["windows-1251", "cp866", "utf-8"],
    ["windows-1251", "x-mac-cyrillic", "utf-8"],
    ["koi8-r", "windows-1251", "koi8-r"],
    ["koi8-r", "windows-1251", "utf-8"],
    ["koi8-r", "windows-1252", "utf-8"],
    ["cp866", "windows-1251", "utf-8"],
    ["cp866", "koi8-r", "utf-8"],
    ["iso-8859-5", "windows-1251", "utf-8"],
    ["x-mac-cyrillic", "windows-1251", "utf-8"],
    ["utf-8", "windows-1251", "utf-8", "windows-1251", "utf-8"],
    ["utf-8", "windows-1252", "utf-8", "windows-1252", "utf-8"],
    ["utf-8", "koi8-r", "utf-8", "windows-1251", "utf-8"],
    ["windows-1251", "koi8-r", "windows-1251", "windows-1252", "utf-8"],
    ["windows-1251", "windows-1252", "utf-8", "windows-1251", "utf-8"],
    ["koi8-r", "windows-1251", "koi8-r", "windows-1251", "koi8-r"],
    ["koi8-r", "windows-1251", "utf-8", "windows-1251", "utf-8"],
    ["cp866", "windows-1251", "utf-8", "windows-1252", "utf-8"],
    "any one reading",
    "any two readings",
]


def apply(chain, text):
    data = model.encode(chain[0], text, strict=True)
    for i in range(1, len(chain), 2):
        if data is None:
            return None
        shown = model.decode(chain[i], data)
        if chain[i] != "utf-8" and "\ufffd" in shown:
            return None
        data = model.encode(chain[i + 1], shown, strict=True)
    return data


def undo(chain, data):
    for i in range(len(chain) - 1, 0, -2):
        try:
            text = data.decode("utf-8") if chain[i] == "utf-8" else model.decode(chain[i], data)
        except UnicodeDecodeError:
            return None
        data = model.encode(chain[i - 1], text, strict=True)
        if data is None:
            return None
    try:
        return data.decode("utf-8") if chain[0] == "utf-8" else model.decode(chain[0], data)
    except UnicodeDecodeError:
        return None


def random_chain(rng, readings):
    chain = [rng.choice(model.WRITERS)]
    for _ in range(readings):
        read = rng.choice([r for r in model.READERS if r != chain[-1]])
        written = rng.choice([w for w in model.WRITERS if w != read])
        chain += [read, written]
    return chain


def pieces(text, length, count, rng):
    out = []
    while len(out) < count:
        start = rng.randrange(0, len(text) - length)
        start = text.find(" ", start) + 1
        piece = text[start:start + length]
        if len(piece) == length and sum(ch.isalpha() and ord(ch) > 0x400 for ch in piece) > length // 3:
            out.append(piece)
    return out


def main():
    vorn = sys.argv[1]
    samples = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    rng = random.Random(15)
    _, fortunes = model.read_fortunes()
    _, held = model.split(fortunes)
    # Characters no charset of a chain has would turn into "?" on the first writing already.
    text = " ".join(t.replace("\n", " ") for t in held)
    cases = []  # (row, length, chain, original, bytes)
    with tempfile.TemporaryDirectory() as tmp:
        for row in CHAINS:
            for length in LENGTHS:
                made = 0
                tries = 0
                while made < samples and tries < samples * 50:
                    tries += 1
                    piece = pieces(text, length, 1, rng)[0]
                    chain = row if isinstance(row, list) else random_chain(
                        rng, 1 if row == "any one reading" else 2)
                    data = apply(chain, piece)
                    if data is None or (len(chain) > 1 and undo(chain, data) != piece):
                        continue
                    path = os.path.join(tmp, f"{len(cases)}.txt")
                    with open(path, "wb") as f:
                        f.write(data)
                    cases.append((str(row if isinstance(row, str) else " > ".join(row)),
                                  length, chain, piece, data, path))
                    made += 1
        results = []
        for i in range(0, len(cases), 2000):
            paths = [c[5] for c in cases[i:i + 2000]]
            out = subprocess.run([vorn, "analyze", "--json"] + paths, capture_output=True,
                                 check=True).stdout.decode()
            results += [json.loads(line) for line in out.splitlines()]
    table = {}
    for case, result in zip(cases, results):
        row, length, chain, piece, data, _ = case
        judged = result["damage"] or [result["charset"]]
        sure = result["confidence"] >= 0.9 and result["charset"] not in (None, "us-ascii")
        back = undo(judged, data) if sure and result["charset"] else None
        cell = table.setdefault((row, length), [0, 0, 0])
        cell[0 if back == piece else 1 if sure else 2] += 1
    print(f"held-out fortunes-ru, {samples} pieces per cell; right % / wrong % (the rest unsure)")
    print("| chain | " + " | ".join(str(n) for n in LENGTHS) + " |")
    print("|---|" + "---:|" * len(LENGTHS))
    for row in CHAINS:
        name = row if isinstance(row, str) else " > ".join(row)
        cells = []
        for n in LENGTHS:
            right, wrong, unsure = table.get((name, n), [0, 0, 0])
            total = right + wrong + unsure
            cells.append(f"{100 * right / total:.0f}/{100 * wrong / total:.0f}" if total else "-")
        print(f"| {name} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
