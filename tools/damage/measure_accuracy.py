#!/usr/bin/env python3
"""Measures how often `vorn analyze` finds the damage of texts it never saw: the fortunes that
tools/damage/gen_russian_model.py holds out (every tenth), cut into pieces of 16 to 1024
characters, damaged by each chain below and judged by the command.

The held-out fortunes are split in two: every other one is the development split, on which the
model's weights and the prior over chains are tuned (--dev), the rest the test split, which
gives the table in the notes and is never tuned on.

Every chain is measured on the pieces as they stand (mixed case) and in capitals (ALL CAPS,
the form of subjects, headlines and shouting). A judgement is right when it is confident and
undoing the chain it names gives the text back (chains with the same effect count alike: a text
in capitals reads the same in CP866 and Mac Cyrillic);
confidently wrong when it is confident (0.9 or more) and gives other letters; counted apart
("case") when it gives the same letters in another case: such bytes are those of a clean text in
that case (a text in capitals through ISO-8859-5 and back is clean Windows-1251 in small letters),
which no reading can tell from the damaged one; a step between koi8-r and Windows-1251 of text in
UTF-8, koi8-r or Windows-1251, the last of its chain or followed by another, is undone by the
translators' table, as the command does. Rows
marked "(translator table)" are made by that table: Windows-1251 pieces with « » and — inserted,
koi8-r pieces with ё or Ё (--tables: only those rows). Otherwise unsure (the command leaves the text
unchanged, status 3). Each cell shows right % / confidently wrong % with the 95 % Wilson interval
of the right share, and the case share where there is any; the clean rows show also "left alone"
(right or unsure). A second table judges clean texts of the kinds mail is full of (lines in capitals,
repeated words, short lines, lists, tables, code with Russian comments, numbers, Russian mixed
with English) in every charset a text is written in.

Run: python3 tools/damage/measure_accuracy.py build/native/vorn [--samples N] [--dev]
       [--jobs N] [--chains | --tables] > tools/damage/accuracy.txt
"""

import argparse
import json
import math
import os
import random
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_russian_model as model  # noqa: E402

LENGTHS = [16, 32, 64, 128, 256, 1024]
FORMS = ["mixed", "caps"]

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

# Mail put through the wrong one of the translators ("Vorn-R to Windows-1251" and back, vorn
# convert) once or twice, holding what the other charset lacks: Windows-1251 text with « » and —
# inserted, koi8-r text with ё or Ё.
TABLE_CHAINS = [
    ["windows-1251", "koi8-r", "windows-1251"],
    ["windows-1251", "koi8-r", "windows-1251", "koi8-r", "windows-1251"],
    ["koi8-r", "windows-1251", "koi8-r"],
    ["koi8-r", "windows-1251", "koi8-r", "windows-1251", "koi8-r"],
]
TABLE_SUFFIX = " (translator table)"


def koi2win_table():
    """The translator from koi8-r to Windows-1251 as a permutation of the 256 bytes: the letters,
    Ё ё © ° to their Windows-1251 bytes, the four bytes they displace back, the rest kept."""
    table = list(range(256))
    for ch in [chr(c) for c in range(0x410, 0x450)]:
        table[ch.encode("koi8-r")[0]] = ch.encode("cp1251")[0]
    for ch in "Ёё©°":
        koi, win = ch.encode("koi8-r")[0], ch.encode("cp1251")[0]
        table[koi] = win
        table[win] = koi
    return table


KOI2WIN = koi2win_table()
WIN2KOI = [KOI2WIN.index(b) for b in range(256)]
TRANSLATORS = {("koi8-r", "windows-1251"): KOI2WIN, ("windows-1251", "koi8-r"): WIN2KOI}
assert sorted(KOI2WIN) == list(range(256))


SHOWN = ("utf-8", "koi8-r", "windows-1251")


def by_table(chain):
    """For each reading (at 1, 3, ...), whether the command takes it as a translator's table: a
    step between koi8-r and Windows-1251 of text in one of SHOWN that is the chain's last or is
    followed by another such step."""
    tables = {}
    for i in range(len(chain) - 2, 0, -2):
        last = i + 2 >= len(chain)
        tables[i] = ((last or tables[i + 2]) and chain[i - 1] in SHOWN
                     and (chain[i], chain[i + 1]) in TRANSLATORS)
    return tables


def translate(read, written, data):
    return bytes(TRANSLATORS[(read, written)][b] for b in data)


ROWS = [(row, False) for row in CHAINS] + [(row, True) for row in TABLE_CHAINS]

# English words for the mixed texts (our own list: the model never counted English).
ENGLISH = ("the report is attached please see below meeting at noon thanks best regards version "
           "update server error file folder price order invoice deadline draft final").split()
CLEAN_KINDS = ["capitals", "repeated words", "short lines", "list", "table",
               "code with comments", "numbers", "with English"]


def row_name(row, tables):
    return (row if isinstance(row, str) else " > ".join(row)) + (TABLE_SUFFIX if tables else "")


def with_signs(text, rng, length):
    """A piece of length characters with « » around one word and a — before another."""
    words = text.split(" ")
    plain = [i for i, w in enumerate(words) if w.rstrip(".,!?:;").isalpha()]
    if len(plain) < 2:
        return None
    i, j = rng.sample(plain, 2)
    word = words[i].rstrip(".,!?:;")
    words[i] = "«" + word + "»" + words[i][len(word):]
    words[j] = "— " + words[j]
    out = " ".join(words)
    return out if len(out) == length else None


def apply(chain, text, tables=False):
    data = model.encode(chain[0], text, strict=True)
    table = by_table(chain)
    for i in range(1, len(chain), 2):
        if data is None:
            return None
        if tables and table[i]:
            data = translate(chain[i], chain[i + 1], data)
            continue
        shown = model.decode(chain[i], data)
        if chain[i] != "utf-8" and "\ufffd" in shown:
            return None
        data = model.encode(chain[i + 1], shown, strict=True)
    return data


def undo(chain, data):
    table = by_table(chain)
    for i in range(len(chain) - 1, 0, -2):
        if table[i - 1]:  # the command undoes such a step by the other table
            data = translate(chain[i], chain[i - 1], data)
            continue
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


def piece(text, length, rng):
    while True:
        start = rng.randrange(0, len(text) - length)
        start = text.find(" ", start) + 1
        out = text[start:start + length]
        if len(out) == length and sum(ch.isalpha() and ord(ch) > 0x400 for ch in out) > length // 3:
            return out


def words_of(text):
    return [w for w in (w.strip(".,!?:;()\"'«»—-") for w in text.split()) if len(w) >= 2]


def clean_text(kind, words, rng):
    """A clean text of the kind, made of held-out words."""
    pick = lambda n: [rng.choice(words) for _ in range(n)]  # noqa: E731
    if kind == "capitals":
        return " ".join(pick(rng.randint(2, 8))).upper() + rng.choice(["!", ".", "", "!!!"])
    if kind == "repeated words":
        word = rng.choice(words)
        word = rng.choice([word, word.upper(), word.capitalize()])
        return (word + rng.choice([" ", "\n", ", "])) * rng.randint(3, 40)
    if kind == "short lines":
        return "\n".join(" ".join(pick(rng.randint(1, 3))) for _ in range(rng.randint(2, 8))) + "\n"
    if kind == "list":
        marks = rng.choice(["{n}. ", "- ", "* ", "{n}) "])
        return "".join(marks.format(n=i + 1) + " ".join(pick(rng.randint(1, 4))).capitalize() + "\n"
                       for i in range(rng.randint(2, 8)))
    if kind == "table":
        rows = ["| " + " | ".join(w.capitalize() for w in pick(3)) + " |", "|---|---|---|"]
        rows += [f"| {rng.choice(words)} | {rng.randint(1, 9999)} | {rng.randint(1, 99)},"
                 f"{rng.randint(0, 99):02d} |" for _ in range(rng.randint(1, 6))]
        return "\n".join(rows) + "\n"
    if kind == "code with comments":
        lines = []
        for i in range(rng.randint(1, 6)):
            lines.append(f"    int x{i} = {rng.randint(0, 999)};  // " + " ".join(pick(rng.randint(1, 5))))
        return "for (int i = 0; i < n; ++i) {\n" + "\n".join(lines) + "\n}\n"
    if kind == "numbers":
        return (f"{rng.choice(words).capitalize()}: {rng.randint(1, 999)} {rng.randint(100, 999)},"
                f"{rng.randint(0, 99):02d} руб. от {rng.randint(1, 28):02d}.{rng.randint(1, 12):02d}."
                f"{rng.randint(1990, 2030)}, № {rng.randint(1, 99999)}, "
                f"тел. +7 {rng.randint(900, 999)} {rng.randint(100, 999)}-{rng.randint(10, 99)}-"
                f"{rng.randint(10, 99)}")
    if kind == "with English":
        out = []
        for _ in range(rng.randint(3, 12)):
            out.append(rng.choice(ENGLISH) if rng.random() < 0.5 else rng.choice(words))
        return " ".join(out).capitalize() + "."
    raise ValueError(kind)


def wilson(k, n):
    if n == 0:
        return (0.0, 0.0)
    z = 1.96
    p = k / n
    d = 1 + z * z / n
    c = (p + z * z / (2 * n)) / d
    h = z * math.sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / d
    return (100 * max(0.0, c - h), 100 * min(1.0, c + h))


def judge(vorn, paths, jobs):
    batches = [paths[i:i + 2000] for i in range(0, len(paths), 2000)]

    def run(batch):
        out = subprocess.run([vorn, "analyze", "--json"] + batch, capture_output=True,
                             check=True).stdout.decode()
        return [json.loads(line) for line in out.splitlines()]

    with ThreadPoolExecutor(jobs) as pool:
        return [r for batch in pool.map(run, batches) for r in batch]


def outcome(result, data, chain, original):
    """0 right, 1 confidently wrong, 2 unsure, 3 confidently right but for case."""
    if "script" in result:
        return 2  # read as another language: left unchanged, as an unsure text is
    judged = result["damage"] or [result["charset"]]
    sure = result["confidence"] >= 0.9 and result["charset"] not in (None, "us-ascii")
    if not sure:
        return 2
    text = undo(judged, data)
    if text == original:
        return 0
    # The bytes are those of the same letters in another case, which no reading can tell (a
    # text in capitals after a chain through ISO-8859-5 is clean Windows-1251 in small letters).
    return 3 if text is not None and text.lower() == original.lower() else 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("vorn")
    parser.add_argument("--samples", type=int, default=1000)
    parser.add_argument("--dev", action="store_true", help="the development split")
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--chains", action="store_true", help="only the chains")
    parser.add_argument("--tables", action="store_true", help="only the translator-table rows")
    args = parser.parse_args()
    global ROWS
    if args.tables:
        ROWS = [(row, True) for row in TABLE_CHAINS]
        args.chains = True
    rng = random.Random(15 if not args.dev else 16)
    _, fortunes = model.read_fortunes()
    _, held = model.split(fortunes)
    split = held[1::2] if args.dev else held[0::2]
    # Characters no charset of a chain has would turn into "?" on the first writing already.
    text = " ".join(t.replace("\n", " ") for t in split)
    words = [w for w in words_of(text) if any(0x400 <= ord(ch) < 0x460 for ch in w)]
    cases = []  # (table key, chain, original, bytes, path)
    with tempfile.TemporaryDirectory() as tmp:
        def add(key, chain, original, data):
            path = os.path.join(tmp, f"{len(cases)}.txt")
            with open(path, "wb") as f:
                f.write(data)
            cases.append((key, chain, original, data, path))

        for row, tables in ROWS:
            name = row_name(row, tables)
            for form in FORMS:
                for length in LENGTHS:
                    made = tries = 0
                    while made < args.samples and tries < args.samples * 50:
                        tries += 1
                        original = piece(text, length, rng)
                        if tables and row[0] == "windows-1251":
                            original = with_signs(piece(text, length - 4, rng), rng, length)
                        elif tables and not any(ch in "ёЁ" for ch in original):
                            continue
                        if original is None:
                            continue
                        if form == "caps":
                            original = original.upper()
                        chain = row if isinstance(row, list) else random_chain(
                            rng, 1 if row == "any one reading" else 2)
                        data = apply(chain, original, tables)
                        if data is None or (len(chain) > 1 and undo(chain, data) != original):
                            continue
                        add(("chain", name, form, length), chain, original, data)
                        made += 1
        if not args.chains:
            for kind in CLEAN_KINDS:
                for charset in model.WRITERS:
                    made = 0
                    while made < args.samples:
                        original = clean_text(kind, words, rng)
                        data = model.encode(charset, original, strict=True)
                        if data is None:  # koi8-r has no "№": the number sign of such mail
                            original = original.replace("№", "N")
                            data = model.encode(charset, original, strict=True)
                        if data is None:
                            continue
                        add(("clean", kind, charset), [charset], original, data)
                        made += 1
        results = judge(args.vorn, [c[4] for c in cases], args.jobs)
    table = {}
    for (key, chain, original, data, _), result in zip(cases, results):
        table.setdefault(key, [0, 0, 0, 0])[outcome(result, data, chain, original)] += 1

    split_name = "development" if args.dev else "test"
    print(f"held-out fortunes-ru, {split_name} split, {args.samples} pieces per cell; "
          "right % / confidently wrong % [95 % interval of right]; case: confidently repaired "
          "into the right letters in another case (the bytes are those of a clean text in that "
          "case), % where any; clean rows: left alone %")
    for form in FORMS:
        print(f"\n{form} case:\n")
        print("| chain | " + " | ".join(str(n) for n in LENGTHS) + " |")
        print("|---|" + "---:|" * len(LENGTHS))
        for row, tables in ROWS:
            name = row_name(row, tables)
            cells = []
            for n in LENGTHS:
                right, wrong, unsure, cased = table.get(("chain", name, form, n), [0, 0, 0, 0])
                total = right + wrong + unsure + cased
                if not total:
                    cells.append("-")
                    continue
                lo, hi = wilson(right, total)
                cell = f"{100 * right / total:.1f}/{100 * wrong / total:.1f} [{lo:.1f}-{hi:.1f}]"
                if cased:
                    cell += f" case {100 * cased / total:.1f}"
                if isinstance(row, list) and len(row) == 1:
                    cell += f" alone {100 * (right + unsure) / total:.1f}"
                cells.append(cell)
            print(f"| {name} | " + " | ".join(cells) + " |")
    if args.chains:
        return
    print("\nclean texts of these kinds, judged clean % / left alone % [95 % interval of judged clean]:\n")
    print("| kind | " + " | ".join(model.WRITERS) + " |")
    print("|---|" + "---:|" * len(model.WRITERS))
    for kind in CLEAN_KINDS:
        cells = []
        for charset in model.WRITERS:
            right, wrong, unsure, cased = table.get(("clean", kind, charset), [0, 0, 0, 0])
            total = right + wrong + unsure + cased
            lo, hi = wilson(right, total)
            cells.append(f"{100 * right / total:.1f}/{100 * (right + unsure) / total:.1f} "
                         f"[{lo:.1f}-{hi:.1f}]")
        print(f"| {kind} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
