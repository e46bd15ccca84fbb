#!/usr/bin/env python3
"""Measures what `vorn repair` does with text that is not Russian, and with Russian text that
holds a few words of other languages: pieces of 16 to 1024 characters of the texts
tools/damage/gen_foreign_model.py holds out (and of fortunes-ru's held-out fortunes), each in
the charsets its language is written in, each piece one file given to `vorn repair`.

Rows of another language: clean % (exit 0, the file given back byte for byte, "not Cyrillic" in
the report) / harmed % (changed, or refused with exit 1); the rest is left unchanged (exit 3,
unsure, or exit 0 taken for clean Russian).
Rows of Russian: right % (exit 0 and the text as it was written, in the charset it was last
written in) / wrong % (anything else with exit 0 or 1); the rest unsure.

fortunes-it writes its accents as apostrophes; the generator puts them back, and so does this
table. Han and Hangul rows are characters of Python's gb2312 and euc_kr codecs drawn at random in
words of 1 to 4, no language text: they show the rule for scripts no wrong reading can show.

The second table is of mail as people write it (tools/damage/mail_lines.py, lines written for
it): each line alone, mails of 3 to 6 lines (about 200 characters) and of 12 to 20 lines (about
900), each ending in a line end, in every charset the language is written in; and the Russian
lines of the same kinds as controls, clean and through the common chains. A sign the charset
lacks is written as mail writers do (EUR for the euro sign, N for the numero sign).

Run: python3 tools/damage/measure_foreign.py build/native/vorn [SAMPLES] > tools/damage/foreign.txt
     (--mail [SAMPLES]: the second table alone, SAMPLES mails per cell, 100 unless given)
"""

import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_foreign_model as foreign  # noqa: E402
import gen_russian_model as russian  # noqa: E402
import mail_lines  # noqa: E402

LENGTHS = [16, 64, 256, 1024]

# (row name, language, charsets)
FOREIGN_ROWS = [
    ("German", "German", ["cp1252", "utf-8"]),
    ("Spanish", "Spanish", ["iso8859_1", "utf-8"]),
    ("French", "French", ["iso8859_15", "cp1252", "utf-8"]),
    ("Italian", "Italian", ["iso8859_1", "utf-8"]),
    ("Polish", "Polish", ["iso8859_2", "cp1250", "utf-8"]),
    ("Czech", "Czech", ["iso8859_2", "cp1250", "utf-8"]),
    ("Hungarian", "Hungarian", ["iso8859_2", "utf-8"]),
    ("Turkish", "Turkish", ["iso8859_9", "cp1254", "utf-8"]),
    ("Greek", "Greek", ["iso8859_7", "cp1253", "utf-8"]),
    ("Hebrew", "Hebrew", ["cp1255", "iso8859_8", "utf-8"]),
    ("Han", "Han", ["utf-8"]),
    ("Hangul", "Hangul", ["utf-8"]),
]

# Russian with a few foreign words: (row name, chain); the words come from the languages whose
# letters the chain's charsets can hold.
RUSSIAN_ROWS = [
    ("utf-8", ["utf-8"]),
    ("windows-1251", ["windows-1251"]),
    ("koi8-r", ["koi8-r"]),
    ("ibm855", ["ibm855"]),
    ("utf-8 > windows-1252 > utf-8", ["utf-8", "windows-1252", "utf-8"]),
    ("windows-1251 > windows-1252 > utf-8", ["windows-1251", "windows-1252", "utf-8"]),
    ("koi8-r > windows-1251 > koi8-r", ["koi8-r", "windows-1251", "koi8-r"]),
    ("utf-8 > windows-1251 > utf-8", ["utf-8", "windows-1251", "utf-8"]),
]

CODEC = {"utf-8": "utf-8", "windows-1251": "cp1251", "koi8-r": "koi8_r", "ibm855": "cp855",
         "windows-1252": "cp1252"}


PLAIN_MARKS = str.maketrans({"\u201c": '"', "\u201d": '"', "\u201e": '"', "\u2018": "'",
                             "\u2019": "'", "\u2013": "-", "\u2014": "-", "\u2026": "...",
                             "\u00ab": '"', "\u00bb": '"'})


def random_script_text(codec, rng, length):
    chars = []
    for lead in range(0xB0, 0xC8):
        for trail in range(0xA1, 0xFF):
            try:
                chars.append(bytes([lead, trail]).decode(codec))
            except UnicodeDecodeError:
                pass
    out = []
    total = 0
    while total < length:
        out.append("".join(rng.choice(chars) for _ in range(rng.randint(1, 4))))
        total += len(out[-1]) + 1
    return " ".join(out)


def piece_of(text, length, rng, need_foreign=True):
    for _ in range(5000):
        start = rng.randrange(0, max(1, len(text) - length))
        start = text.find(" ", start) + 1
        piece = text[start:start + length]
        if len(piece) == length and (not need_foreign or any(ord(c) > 0x7F for c in piece)):
            return piece
    return None


def encodable(text, codec):
    try:
        text.encode(codec)
        return True
    except UnicodeEncodeError:
        return False


def russian_with_words(text, words, length, rng):
    piece = piece_of(text, length, rng, need_foreign=False)
    tokens = piece.split(" ")
    for _ in range(max(1, len(tokens) // 8)):
        tokens.insert(rng.randrange(len(tokens) + 1), rng.choice(words))
    return " ".join(tokens)[:length]


def apply_chain(chain, text):
    data = text.encode(CODEC[chain[0]])
    for i in range(1, len(chain), 2):
        shown = russian.decode(chain[i], data)
        if "\ufffd" in shown:
            return None
        try:
            data = shown.encode(CODEC[chain[i + 1]])
        except UnicodeEncodeError:
            return None
    return data


def run(vorn, path):
    proc = subprocess.run([vorn, "repair", path], capture_output=True)
    return proc.returncode, proc.stdout, b"not Cyrillic" in proc.stderr


def outcome(kind, result, data, expected):
    """0 right, 1 wrong (harmed), 2 left unchanged. Text of another language is right only when
    repair says it is not Cyrillic (or it is ASCII): one taken for clean Russian, given back as it
    came, would be relabelled by the header corrector."""
    code, out, foreign = result
    if code == 0 and out == expected and (kind != "foreign" or foreign or max(data) < 0x80):
        return 0
    if out == data and (code == 3 or (code == 0 and kind == "foreign")):
        return 2
    return 1


def run_all(vorn, cases):
    """[(exit status, output)] of `vorn repair` on each case's bytes."""
    with tempfile.TemporaryDirectory() as tmp:
        paths = []
        for i, case in enumerate(cases):
            path = os.path.join(tmp, f"{i}.txt")
            with open(path, "wb") as f:
                f.write(case[3])
            paths.append(path)
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
            return list(pool.map(lambda p: run(vorn, p), paths))


MAIL_SIGNS = str.maketrans({"\u20ac": "EUR", "\u2116": "N"})
MAIL_KINDS = [("line", 1, 1), ("mail", 3, 6), ("long mail", 12, 20)]
RUSSIAN_MAIL_ROWS = [
    ("utf-8", ["utf-8"]),
    ("windows-1251", ["windows-1251"]),
    ("koi8-r", ["koi8-r"]),
    ("utf-8 > windows-1252 > utf-8", ["utf-8", "windows-1252", "utf-8"]),
    ("windows-1251 > windows-1252 > utf-8", ["windows-1251", "windows-1252", "utf-8"]),
    ("koi8-r > windows-1251 > koi8-r", ["koi8-r", "windows-1251", "koi8-r"]),
    ("utf-8 > windows-1251 > utf-8", ["utf-8", "windows-1251", "utf-8"]),
]


def mail_texts(lines, kind, samples, rng):
    """Each line alone, or samples mails of lines drawn in a random order."""
    _, least, most = kind
    if most == 1:
        return [line + "\n" for line in lines]
    out = []
    for _ in range(samples):
        n = min(len(lines), rng.randint(least, most))
        out.append("\n".join(rng.sample(lines, n)) + "\n")
    return out


def mail_table(vorn, samples):
    rng = random.Random(2027)
    cases = []  # (row, kind, kind name, bytes, expected)
    for language, codecs, lines in mail_lines.LANGUAGES:
        for codec in codecs:
            for kind in MAIL_KINDS:
                for text in mail_texts(lines, kind, samples, rng):
                    if not encodable(text, codec):
                        text = text.translate(MAIL_SIGNS).translate(PLAIN_MARKS)
                    data = text.encode(codec)
                    cases.append((f"{language}, {codec.replace('_', '-')}", kind[0], "foreign",
                                  data, data))
    for name, chain in RUSSIAN_MAIL_ROWS:
        for kind in MAIL_KINDS:
            for text in mail_texts(mail_lines.RUSSIAN, kind, samples, rng):
                if not all(encodable(text, CODEC[c]) for c in chain[::2]):
                    text = text.translate(MAIL_SIGNS)
                data = apply_chain(chain, text)
                if data is None:
                    continue
                cases.append((f"Russian, {name}", kind[0], "russian", data,
                              text.encode(CODEC[chain[-1]])))
    results = run_all(vorn, cases)
    table = {}
    for case, result in zip(cases, results):
        row, kind, what, data, expected = case
        table.setdefault((row, kind), [0, 0, 0])[outcome(what, result, data, expected)] += 1
    kinds = [k[0] for k in MAIL_KINDS]
    print(f"Mail as people write it: every line alone, {samples} mails per cell; another "
          "language: clean % / harmed % (changed or refused), Russian: right % / wrong %; the "
          "rest left unchanged (unsure, or taken for clean Russian)")
    print("| language, charset | " + " | ".join(kinds) + " |")
    print("|---|" + "---:|" * len(kinds))
    rows = []
    for row, *_ in cases:
        if row not in rows:
            rows.append(row)
    for row in rows:
        cells = []
        for k in kinds:
            right, wrong, unsure = table.get((row, k), [0, 0, 0])
            total = right + wrong + unsure
            cells.append(f"{100 * right / total:.1f}/{100 * wrong / total:.1f}" if total else "-")
        print(f"| {row} | " + " | ".join(cells) + " |")


def main():
    vorn = sys.argv[1]
    if len(sys.argv) > 2 and sys.argv[2] == "--mail":
        mail_table(vorn, int(sys.argv[3]) if len(sys.argv) > 3 else 100)
        return
    samples = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    rng = random.Random(27)
    held = foreign.load_language_texts(held_out=True)
    texts = {lang: " ".join(t.replace("\n", " ") for t in items) for lang, items in held.items()}
    texts["Han"] = random_script_text("gb2312", rng, 200000)
    texts["Hangul"] = random_script_text("euc_kr", rng, 200000)
    _, fortunes = russian.read_fortunes()
    _, ru_held = russian.split(fortunes)
    ru_text = " ".join(t.replace("\n", " ") for t in ru_held)
    cases = []  # (row, length, kind, bytes, expected)
    for name, language, codecs in FOREIGN_ROWS:
        for codec in codecs:
            for length in LENGTHS:
                made = 0
                while made < samples:
                    piece = piece_of(texts[language], length, rng)
                    if piece is None:
                        continue
                    # Typographic marks the charset lacks are written as mail writers do.
                    if not encodable(piece, codec):
                        piece = piece.translate(PLAIN_MARKS)
                    data = piece.encode(codec, errors="replace")
                    cases.append((f"{name}, {codec.replace('_', '-')}", length, "foreign", data,
                                  data))
                    made += 1
    words = {}
    for lang, text in texts.items():
        if lang in ("Han", "Hangul"):
            continue
        words[lang] = [w.strip(".,!?;:\"'()") for w in text.split(" ")[:200000:7]]
        words[lang] = [w for w in words[lang] if len(w) > 2]
    for name, chain in RUSSIAN_ROWS:
        for length in LENGTHS:
            made = 0
            while made < samples:
                lang = rng.choice(sorted(words))
                text = russian_with_words(ru_text, words[lang], length, rng)
                if not all(encodable(text, CODEC[c]) for c in chain[::2]):
                    continue
                data = apply_chain(chain, text)
                if data is None:
                    continue
                cases.append((f"Russian with a few foreign words, {name}", length, "russian",
                              data, text.encode(CODEC[chain[-1]])))
                made += 1
    results = run_all(vorn, cases)
    table = {}
    for case, result in zip(cases, results):
        row, length, kind, data, expected = case
        table.setdefault((row, length), [0, 0, 0])[outcome(kind, result, data, expected)] += 1
    print(f"{samples} pieces per cell; another language: clean % / harmed % (changed or refused), "
          "Russian: right % / wrong %; the rest left unchanged (unsure, or taken for clean "
          "Russian)")
    print("| text, charset | " + " | ".join(str(n) for n in LENGTHS) + " |")
    print("|---|" + "---:|" * len(LENGTHS))
    rows = []
    for row, _, _, _, _ in cases:
        if row not in rows:
            rows.append(row)
    for row in rows:
        cells = []
        for n in LENGTHS:
            right, wrong, unsure = table.get((row, n), [0, 0, 0])
            total = right + wrong + unsure
            cells.append(f"{100 * right / total:.1f}/{100 * wrong / total:.1f}" if total else "-")
        print(f"| {row} | " + " | ".join(cells) + " |")
    print()
    mail_table(vorn, 100)


if __name__ == "__main__":
    main()
