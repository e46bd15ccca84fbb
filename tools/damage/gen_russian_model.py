#!/usr/bin/env python3
"""Builds the damage model of `vorn`: the code tables of the charsets a Russian text is written
in or read as (codec/CyrillicTables.h) and the statistical model of Russian text in Unicode
that judges every candidate reading (analysis/RussianModel.h and .cpp).

Inputs (Debian packages, installed by tools/install-deps.sh):
  - fortunes-ru: the Russian texts of /usr/share/games/fortunes/ru (every text file, not the .dat
    indexes, not the .u8 links to the same files). The "%" separators and "-- author" lines are
    dropped, as for the digram table. Every tenth fortune (counting from the first file in
    sorted order, the first fortune is number 0) is held out for tools/damage/measure_accuracy.py
    and never counted here. A quarter of the training fortunes are set as a word processor sets
    them: « » for a pair of '"', — for a dash between words, … for '...', № before a number.
  - hunspell-ru: the word list /usr/share/hunspell/ru_RU.dic (UTF-8), each word without its
    affix flags, one word a line, counted with a quarter of the weight of running text.
Nothing else: no gettext catalogue, manual page or documentation.

Code tables: Python's codecs cp1251, koi8_r, cp866, iso8859_5, mac_cyrillic (WHATWG's
x-mac-cyrillic, with Ґ ґ € at A2 B6 FF) and cp1252; a byte a table leaves undefined decodes to
the C1 control of the same value (as Windows and browsers read it), so every reading decodes
every byte and can be undone.

Model: every character falls into one of the classes below (the 66 Russian letters with case,
space, digits, Latin letters, punctuation, other Cyrillic, accented Latin, symbols, controls).
Case is no damage: capitals are everyday mail (subjects, headlines, signatures), so the letters
are scored without case and the case pattern on its own.
  - pair table: ln P_ru(b | a) - ln P_moji(b | a) over the classes without case (the capitals
    and small letters of each Russian and Latin letter one class), in 1/64 nat. P_ru counts the
    corpus; P_moji counts what the corpus looks like after wrong readings: every sample written
    in each charset and decoded with each other one, once and twice, both as it stands and in
    capitals, so that scoring a reading weighs how Russian it looks against how much it looks
    like mojibake.
  - triple table: ln P_ru(z | x y) - ln P_ru(z | y) over letters without case, space and the
    rest, in 1/64 nat: what a third letter adds to the pair.
  - case table: within a run of Russian letters, a capital after a small letter and a small one
    after two capitals (the marks of a wrong table: "рТЙЧЕФ", "ПРивет") weigh
    ln P_ru - ln P_moji of that step; every other step (small letters, Title Case, ALL CAPS)
    weighs 0, so that no case pattern of clean text counts against it.
  - glue table: a sign no Russian word has (other Cyrillic, accented Latin, symbols, controls)
    right after a Russian letter, and a Russian letter right after such a sign ("¬ам", "€з",
    "заниматьс¤": a capital or "я" read with the wrong table), weigh ln P_ru - ln P_moji of
    that step, at most 0: the marks of a wrong table in a text that is otherwise Russian.
  - single table: ln P_ru(a) - ln P_moji(a) over the classes without case, for the cheap first
    ranking of candidates.

The generated files are committed; the build never needs the corpus.
Run: python3 tools/damage/gen_russian_model.py > tools/damage/run.log, then
clang-format -i codec/CyrillicTables.h analysis/RussianModel.h analysis/RussianModel.cpp
(the committed files are the formatted ones; the same inputs give the same bytes).
Standard library only.
"""

import math
import os
import re
import sys
import zlib
from collections import Counter

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
import model_sources  # noqa: E402
from model_sources import (HOLD_OUT_EVERY, byte_table, held_out, log,  # noqa: E402
                           package_version, upper_half)

FORTUNES = os.path.join(model_sources.FORTUNES, "ru")
HUNSPELL = "/usr/share/hunspell/ru_RU.dic"
WORD_WEIGHT = 0.25
SCALE = 64
MIXED_SCRIPT = 6  # nat
CASE_LIMIT = 10  # nat

# The order of codec/Charsets.h's TCharsetId.
CHARSETS = [
    ("utf-8", "UTF8", None),
    ("windows-1251", "Windows1251", "cp1251"),
    ("koi8-r", "KOI8R", "koi8_r"),
    ("cp866", "CP866", "cp866"),
    ("iso-8859-5", "ISO88595", "iso8859_5"),
    ("x-mac-cyrillic", "MacCyrillic", "mac_cyrillic"),
    ("windows-1252", "Windows1252", "cp1252"),
]
WRITERS = [c[0] for c in CHARSETS[:6]]
READERS = [c[0] for c in CHARSETS[1:]]

TABLES = {name: upper_half(codec) for name, _, codec in CHARSETS if codec}
DECODE = {name: byte_table(codec) for name, _, codec in CHARSETS if codec}
ENCODE = {name: {ch: b for b, ch in enumerate(DECODE[name])} for name in TABLES}


def decode(charset, data):
    if charset == "utf-8":
        return data.decode("utf-8", errors="replace")
    table = DECODE[charset]
    return "".join(table[b] for b in data)


def encode(charset, text, strict):
    """The bytes of text in charset; None when strict and a character is missing, else '?'."""
    if charset == "utf-8":
        return text.encode("utf-8", errors="surrogatepass")
    table = ENCODE[charset]
    out = bytearray()
    for ch in text:
        b = table.get(ch)
        if b is None:
            if strict:
                return None
            b = 0x3F
        out.append(b)
    return bytes(out)


# Character classes.
SPACE = 0
LOWER = "абвгдежзийклмнопрстуфхцчшщъыьэюяё"
UPPER = LOWER.upper()
LAT_LOWER, LAT_UPPER, DIGIT = 67, 68, 69
PUNCT = {".": 70, ",": 71, "!": 72, "?": 73, ":": 74, ";": 75, "-": 76, "(": 77, ")": 78,
         '"': 79, "'": 80}
ASCII_OTHER, QUOTE, DASH, TYPO, CYR_OTHER, LATIN_EXT, SYMBOL, CONTROL, NBSP, GUILLEMET = range(81, 91)
CLASS_COUNT = 91
CLASS_NAMES = (["space"] + list(LOWER) + list(UPPER) +
               ["a-z", "A-Z", "0-9", ".", ",", "!", "?", ":", ";", "-", "(", ")", '"', "'",
                "ascii-other", "quote", "dash", "typographic", "cyrillic-other", "latin-accented",
                "symbol", "control", "nbsp", "guillemet"])
assert len(CLASS_NAMES) == CLASS_COUNT
FOLD_SPACE, FOLD_OTHER, FOLD_COUNT = 33, 34, 35


def char_class(cp):
    ch = chr(cp)
    if ch in " \t\n\r\f\v":
        return SPACE
    if cp == 0xA0:
        return NBSP
    i = LOWER.find(ch)
    if i >= 0:
        return 1 + i
    i = UPPER.find(ch)
    if i >= 0:
        return 34 + i
    if "a" <= ch <= "z":
        return LAT_LOWER
    if "A" <= ch <= "Z":
        return LAT_UPPER
    if "0" <= ch <= "9":
        return DIGIT
    if ch in PUNCT:
        return PUNCT[ch]
    if 0x21 <= cp <= 0x7E:
        return ASCII_OTHER
    if cp < 0x20 or 0x7F <= cp <= 0x9F or cp in (0xFFFD, 0xFFFE, 0xFFFF) or \
            0xD800 <= cp <= 0xDFFF:
        return CONTROL
    # "‚" "‹" "›" are no quotes of Russian or English prose: in a text they are a letter read
    # with the wrong table ("‚от" for "Вот").
    # « » stand apart from the other quotes: Russian typography has them, and a wrong table
    # that makes other quotes of letters ("“ише" for "Тише") must not pass for it.
    if ch in "«»":
        return GUILLEMET
    if ch in "„“”‘’":
        return QUOTE
    if ch in "–—‒―":
        return DASH
    if ch in "…№":
        return TYPO
    if 0x400 <= cp <= 0x52F:
        return CYR_OTHER
    if 0xC0 <= cp <= 0x24F and cp not in (0xD7, 0xF7):
        return LATIN_EXT
    return SYMBOL


def fold(c):
    if 1 <= c <= 33:
        return c - 1
    if 34 <= c <= 66:
        return c - 34
    if c == SPACE:
        return FOLD_SPACE
    return FOLD_OTHER


# Every character the code tables hold, and the typographic ones, get a listed class; anything
# else above U+04FF is a symbol.
LOW_LIMIT = 0x500
LISTED = sorted({c for t in TABLES.values() for c in t if c >= LOW_LIMIT} |
                {ord(ch) for ch in "«»„“”‘’‹›‚–—‒―…№\ufffd\ufffe\uffff"})


def to_classes(text):
    return [char_class(ord(ch)) for ch in text]


# Classes without case, for the pair and single tables: 0 space, 1-33 the Russian letters, then
# one class for Latin letters and the rest of the classes after A-Z in their order.
def pair_class(c):
    if 34 <= c <= 66:
        return c - 33
    if c == LAT_UPPER:
        return LAT_LOWER - 33
    if c < LAT_UPPER:
        return c if c < 34 else c - 33
    return c - 34


PAIR_COUNT = pair_class(CLASS_COUNT - 1) + 1
PAIR_NAMES = [None] * PAIR_COUNT
for _c in range(CLASS_COUNT):
    if PAIR_NAMES[pair_class(_c)] is None:
        PAIR_NAMES[pair_class(_c)] = CLASS_NAMES[_c].replace("a-z", "latin")
assert PAIR_COUNT == 57 and None not in PAIR_NAMES

# The case pattern: the state after each character (0 no Russian letter before it, 1 after a small
# letter, 2 after a word's first capital, 3 after a capital that followed another letter) and
# the kind of each character (0 no Russian letter, 1 small, 2 capital).
CASE_STATES, CASE_KINDS = 4, 3


def case_kind(c):
    return 1 if 1 <= c <= 33 else 2 if 34 <= c <= 66 else 0


def case_next(state, kind):
    return 0 if kind == 0 else 1 if kind == 1 else (2 if state == 0 else 3)


# The steps that may weigh: a capital after a small letter, a small letter after two capitals.
MIXED_STEPS = [(1, 2), (3, 1)]
# The signs whose glue to Russian letters weighs (quotes, dashes, the ellipsis and the no-break
# space stand beside words in Russian prose).
GLUE_SIGNS = [CYR_OTHER, LATIN_EXT, SYMBOL, CONTROL]
# A dash weighs only when a letter follows it with no space ("—ильнее" for "Сильнее"): between
# two words ("Москва—Петербург") it is the typography of some mail.
GLUE_OPENING = [DASH]
GLUE_LONE = [CYR_OTHER]


def count_case(texts, weight, steps):
    for text in texts:
        state = 0
        for c in to_classes(text):
            kind = case_kind(c)
            if kind and state:
                steps[(state, kind)] += weight
            state = case_next(state, kind)


def read_fortunes():
    files, fortunes = model_sources.read_fortunes(FORTUNES)
    if not files:
        sys.exit(f"no corpus files in {FORTUNES}; install fortunes-ru (tools/install-deps.sh)")
    return files, fortunes


def split(fortunes):
    train = [t for i, t in enumerate(fortunes) if not held_out(i)]
    held = [t for i, t in enumerate(fortunes) if held_out(i)]
    return train, held


# The corpus is typed on a keyboard: '"', ' - ', '...'. Russian mail written in a word processor
# or a mail client that sets type carries « » — … № instead, which must read as Russian, not as
# the signs a wrong table leaves. A quarter of the training texts (chosen by a checksum of each,
# so the mojibake samples get their share) are set that way.
OPEN_QUOTE_AFTER = " \t\n([-—"
DASH_BETWEEN = re.compile(r"(?<=\S) --? (?=\S)")
DASH_OPENING = re.compile(r"(?m)^--? ")
NUMBER_SIGN = re.compile(r"\b(?:No\.|N) ?(?=\d)")


def typeset(text):
    text = text.replace("...", "…")
    text = DASH_BETWEEN.sub(" — ", text)
    text = DASH_OPENING.sub("— ", text)
    text = NUMBER_SIGN.sub("№ ", text)
    out = []
    for i, ch in enumerate(text):
        if ch == '"':
            ch = "«" if i == 0 or text[i - 1] in OPEN_QUOTE_AFTER else "»"
        out.append(ch)
    return "".join(out)


def typeset_half(texts):
    return [typeset(t) if zlib.crc32(t.encode("utf-8")) % 4 == 0 else t for t in texts]


def read_words():
    words = []
    with open(HUNSPELL, encoding="utf-8") as f:
        next(f)  # the count
        for line in f:
            w = line.split("/")[0].strip()
            if w:
                words.append(w)
    return words


def count(texts, weight, uni, bi, tri=None):
    for text in texts:
        cls = [pair_class(c) for c in to_classes(text)]
        for c in cls:
            uni[c] += weight
        for a, b in zip(cls, cls[1:]):
            bi[(a, b)] += weight
        if tri is not None:
            f = [fold(c) for c in to_classes(text)]
            for x, y, z in zip(f, f[1:], f[2:]):
                tri[(x, y, z)] += weight


def mojibake(texts, depth):
    """Every text written in each charset and read with another, depth times."""
    out = []
    for text in texts:
        for w in WRITERS:
            data = encode(w, text, strict=False)
            for a in READERS:
                if a == w:
                    continue
                shown = decode(a, data)
                out.append(shown)
                if depth < 2:
                    continue
                for b in WRITERS:
                    if b == a:
                        continue
                    again = encode(b, shown, strict=True)
                    if again is None:
                        continue
                    for a2 in READERS:
                        if a2 != b:
                            out.append(decode(a2, again))
    return out


def conditional(bi, uni, n_classes, k):
    total = sum(uni.values())
    p1 = [(uni.get(c, 0) + 0.5) / (total + 0.5 * n_classes) for c in range(n_classes)]
    row = Counter()
    for (a, _), v in bi.items():
        row[a] += v
    return p1, lambda a, b: (bi.get((a, b), 0) + k * p1[b]) / (row.get(a, 0) + k)


def clamp16(x):
    return max(-32767, min(32767, int(round(x))))


def main():
    files, fortunes = read_fortunes()
    train, held = split(fortunes)
    train = typeset_half(train)
    words = read_words()
    log(f"fortunes-ru {package_version('fortunes-ru')}, hunspell-ru {package_version('hunspell-ru')}, "
        f"Python {sys.version.split()[0]}")
    log(f"fortunes-ru: {FORTUNES}: {len(files)} files, {len(fortunes)} fortunes; "
        f"{len(train)} for the model, {len(held)} held out (every {HOLD_OUT_EVERY}th)")
    log(f"hunspell-ru: {HUNSPELL}: {len(words)} words, weight {WORD_WEIGHT}")
    log("typeset training texts: " + ", ".join(
        f"{ch} {sum(t.count(ch) for t in train)}" for ch in "«»—…№"))

    ru_uni, ru_bi, ru_tri, ru_case = Counter(), Counter(), Counter(), Counter()
    count(train, 1.0, ru_uni, ru_bi, ru_tri)
    count(["\n".join(words)], WORD_WEIGHT, ru_uni, ru_bi, ru_tri)
    count_case(train, 1.0, ru_case)
    count_case(["\n".join(words)], WORD_WEIGHT, ru_case)
    log(f"russian: {sum(ru_uni.values()):.0f} characters, {len(ru_bi)} class pairs, "
        f"{len(ru_tri)} folded triples")

    # Samples for the mojibake model: a spread of the training fortunes.
    # Every tenth of them in capitals: the damage of a text in capitals looks otherwise.
    sample1 = [t.upper() if i % 10 == 5 else t for i, t in enumerate(train[::20])]
    sample2 = [t.upper() if i % 10 == 5 else t for i, t in enumerate(train[::400])]
    moji_uni, moji_bi, moji_case = Counter(), Counter(), Counter()
    m1 = mojibake(sample1, 1)
    m2 = mojibake(sample2, 2)
    count(m1, 1.0, moji_uni, moji_bi)
    count_case(m1, 1.0, moji_case)
    # Two readings in a row weigh as much in all as one.
    w2 = sum(len(t) for t in m1) / max(1, sum(len(t) for t in m2))
    count(m2, w2, moji_uni, moji_bi)
    count_case(m2, w2, moji_case)
    log(f"mojibake: {len(m1)} texts after one reading, {len(m2)} after two (weight {w2:.3f}); "
        f"{sum(moji_uni.values()):.0f} characters, {len(moji_bi)} class pairs")

    ru_p1, ru_p2 = conditional(ru_bi, ru_uni, PAIR_COUNT, 1.0)
    mo_p1, mo_p2 = conditional(moji_bi, moji_uni, PAIR_COUNT, 1.0)
    single = [clamp16(SCALE * (math.log(ru_p1[a]) - math.log(mo_p1[a]))) for a in range(PAIR_COUNT)]
    # A pair seen less than twice in Russian text is no evidence for a reading, however rare it
    # is in mojibake: its weight is at most 0.
    pair = [[clamp16(SCALE * (math.log(ru_p2(a, b)) - math.log(mo_p2(a, b))))
             for b in range(PAIR_COUNT)] for a in range(PAIR_COUNT)]
    for a in range(PAIR_COUNT):
        for b in range(PAIR_COUNT):
            if ru_bi.get((a, b), 0) < 2:
                pair[a][b] = min(pair[a][b], 0)
    # A word of Latin and Cyrillic letters is what undoing the wrong chain on Western text
    # makes: neither Russian nor the mojibake a reading leaves.
    latin = [pair_class(LAT_LOWER), pair_class(LATIN_EXT)]
    cyrillic = list(range(1, 34)) + [pair_class(CYR_OTHER)]
    for a in latin:
        for b in cyrillic:
            pair[a][b] = min(pair[a][b], -MIXED_SCRIPT * SCALE)
            pair[b][a] = min(pair[b][a], -MIXED_SCRIPT * SCALE)

    case = [[0] * CASE_KINDS for _ in range(CASE_STATES)]
    case_log = []
    for state, kind in MIXED_STEPS:
        def rate(steps):
            n = sum(steps.get((state, k), 0) for k in (1, 2))
            return (steps.get((state, kind), 0) + 0.5) / (n + 1.0)
        # At most CASE_LIMIT: one word in CamelCase (a firm's name) must not outweigh a line.
        case[state][kind] = max(-CASE_LIMIT * SCALE, min(0, clamp16(
            SCALE * (math.log(rate(ru_case)) - math.log(rate(moji_case))))))
        case_log.append(f"state {state} kind {kind}: russian {rate(ru_case):.5f}, "
                        f"mojibake {rate(moji_case):.5f}, weight {case[state][kind]}")

    # The glue: of the steps from a Russian letter, the share that go to each sign; of the steps
    # to a Russian letter, the share that come from each sign.
    # Other Cyrillic letters weigh beside a space too: a word of one of them ("Ђ" for "А",
    # "Љ" for "К") is a capital read with the wrong table as surely.
    letters = set(range(1, 34))
    glue = {side: [0] * PAIR_COUNT for side in ("after letter", "before letter", "after space",
                                                "before space")}
    glue_log = []
    for sign in GLUE_SIGNS + GLUE_OPENING:
        p = pair_class(sign)

        def after(near):
            return lambda bi: (sum(bi.get((a, p), 0) for a in near) + 0.5) / (
                sum(v for (a, _), v in bi.items() if a in near) + 1.0)

        def before(near):
            return lambda bi: (sum(bi.get((p, b), 0) for b in near) + 0.5) / (
                sum(v for (_, b), v in bi.items() if b in near) + 1.0)

        steps = [("before letter", before(letters), "a letter after it")]
        if sign in GLUE_SIGNS:
            steps.insert(0, ("after letter", after(letters), "after a letter"))
        if sign in GLUE_LONE:
            steps += [("after space", after({SPACE}), "after a space"),
                      ("before space", before({SPACE}), "a space after it")]
        for side, rate, name in steps:
            table = glue[side]
            table[p] = max(-CASE_LIMIT * SCALE, min(0, clamp16(
                SCALE * (math.log(rate(ru_bi)) - math.log(rate(moji_bi))))))
            glue_log.append(f"{PAIR_NAMES[p]} {name}: russian {rate(ru_bi):.5f}, "
                            f"mojibake {rate(moji_bi):.5f}, weight {table[p]}")

    def pair_fold(p):
        return p - 1 if 1 <= p <= 33 else FOLD_SPACE if p == SPACE else FOLD_OTHER

    f_uni, f_bi = Counter(), Counter()
    for c, v in ru_uni.items():
        f_uni[pair_fold(c)] += v
    for (a, b), v in ru_bi.items():
        f_bi[(pair_fold(a), pair_fold(b))] += v
    _, f_p2 = conditional(f_bi, f_uni, FOLD_COUNT, 1.0)
    k3 = 2.0
    triple = []
    for x in range(FOLD_COUNT):
        for y in range(FOLD_COUNT):
            n = f_bi.get((x, y), 0)
            for z in range(FOLD_COUNT):
                p2 = f_p2(y, z)
                p3 = (ru_tri.get((x, y, z), 0) + k3 * p2) / (n + k3)
                triple.append(clamp16(SCALE * (math.log(p3) - math.log(p2))))

    log("single (1/64 nat): " + " ".join(f"{PAIR_NAMES[a]}={single[a]}" for a in range(PAIR_COUNT)))
    for a in (1 + LOWER.index("о"), 1 + LOWER.index("р"), SPACE, pair_class(CONTROL)):
        best = sorted(range(PAIR_COUNT), key=lambda b: -pair[a][b])[:8]
        log(f"pair after {PAIR_NAMES[a]!r}: " +
            " ".join(f"{PAIR_NAMES[b]}={pair[a][b]}" for b in best))
    for line in case_log:
        log("case " + line)
    for line in glue_log:
        log("glue " + line)

    write_tables()
    write_model(single, pair, triple, case, glue)
    log("wrote codec/CyrillicTables.h, analysis/RussianModel.h, analysis/RussianModel.cpp")


HEADER = ("// Generated by tools/damage/gen_russian_model.py; see its run.log. Edit the generator, "
          "not this file.\n")


def write_tables():
    lines = [HEADER, "#pragma once", "", "#include <array>", "", "namespace vorn {", "",
             "// The characters of bytes 0x80 to 0xFF in each single-byte charset, in the order of",
             "// TCharsetId from Windows-1251 on; undefined bytes hold the C1 control of their value.",
             f"inline constexpr std::array<std::array<char16_t, 128>, {len(TABLES)}> "
             "kCharsetUpperHalves = {{"]
    for name, _, codec in CHARSETS:
        if not codec:
            continue
        t = TABLES[name]
        lines.append(f"    {{ // {name} ({codec})")
        for i in range(0, 128, 8):
            lines.append("        " + " ".join(f"0x{c:04X}," for c in t[i:i + 8]))
        lines.append("    },")
    lines += ["}};", "", "} // namespace vorn", ""]
    with open(os.path.join(ROOT, "codec", "CyrillicTables.h"), "w") as f:
        f.write("\n".join(lines))


def write_model(single, pair, triple, case, glue):
    low = [char_class(cp) for cp in range(LOW_LIMIT)]
    h = [HEADER, "#pragma once", "", "#include <array>", "#include <cstdint>", "",
         "namespace vorn {", "",
         "// Character classes: 0 space, 1-33 the small Russian letters (а-я, ё), 34-66 the",
         "// capitals, then Latin, digits, punctuation, other Cyrillic, accented Latin, symbols,",
         "// controls (C0, C1, U+FFFD) and the no-break space.",
         f"inline constexpr int kClassCount = {CLASS_COUNT};",
         f"inline constexpr std::uint8_t kSpaceClass = {SPACE};",
         f"inline constexpr std::uint8_t kControlClass = {CONTROL};",
         "// The characters of Russian prose above ASCII besides the letters: quotes, dashes,",
         "// the ellipsis and the number sign, the no-break space.",
         f"inline constexpr std::uint8_t kQuoteClass = {QUOTE};",
         f"inline constexpr std::uint8_t kGuillemetClass = {GUILLEMET};",
         f"inline constexpr std::uint8_t kDashClass = {DASH};",
         f"inline constexpr std::uint8_t kTypographicClass = {TYPO};",
         f"inline constexpr std::uint8_t kNoBreakSpaceClass = {NBSP};",
         f"inline constexpr std::uint8_t kFirstLetterClass = 1;",
         f"inline constexpr std::uint8_t kLastLetterClass = 66;",
         "// Classes of the pair and single tables: the classes without case (each letter's small",
         "// and capital one class, a-z and A-Z one).",
         f"inline constexpr int kPairCount = {PAIR_COUNT};",
         "// Classes of the triple table: letters without case (0-32), space, anything else.",
         f"inline constexpr int kFoldCount = {FOLD_COUNT};",
         f"inline constexpr int kModelScale = {SCALE}; // table values are 1/kModelScale nat",
         "",
         f"// The class of U+0000 to U+{LOW_LIMIT - 1:04X}.",
         f"extern const std::array<std::uint8_t, {LOW_LIMIT}> kLowClasses;",
         "// Characters above those with a class other than the symbol class's, by code point.",
         "struct TListedClass {", "    char32_t Char;", "    std::uint8_t Class;", "};",
         f"extern const std::array<TListedClass, {len(LISTED)}> kListedClasses;",
         f"inline constexpr std::uint8_t kSymbolClass = {SYMBOL};",
         "// The fold of each class into the triple table's classes.",
         "extern const std::array<std::uint8_t, kClassCount> kFoldOfClass;",
         "// The class without case of each class.",
         "extern const std::array<std::uint8_t, kClassCount> kPairClassOf;",
         "extern const std::array<std::int16_t, kPairCount> kSingleWeights;",
         "extern const std::array<std::array<std::int16_t, kPairCount>, kPairCount> kPairWeights;",
         "// The case pattern: each character's kind (0 no Russian letter, 1 small, 2 capital), the",
         "// state after it (0 no letter before, 1 after a small one, 2 after a word's first capital,",
         "// 3 after a capital that followed a letter) and the weight of each kind in each state.",
         f"inline constexpr int kCaseStates = {CASE_STATES};",
         f"inline constexpr int kCaseKinds = {CASE_KINDS};",
         "extern const std::array<std::uint8_t, kClassCount> kCaseKindOf;",
         "extern const std::array<std::array<std::uint8_t, kCaseKinds>, kCaseStates> kCaseNext;",
         "extern const std::array<std::array<std::int16_t, kCaseKinds>, kCaseStates> kCaseWeights;",
         "extern const std::array<std::int16_t, kFoldCount * kFoldCount * kFoldCount> kTripleWeights;",
         "// The glue: the weight of each class without case right after a Russian letter, and of a",
         "// Russian letter right after it (0 but for the signs no Russian word has); the same",
         "// beside a space.",
         "extern const std::array<std::int16_t, kPairCount> kGlueAfterLetter;",
         "extern const std::array<std::int16_t, kPairCount> kGlueBeforeLetter;",
         "extern const std::array<std::int16_t, kPairCount> kGlueAfterSpace;",
         "extern const std::array<std::int16_t, kPairCount> kGlueBeforeSpace;",
         "", "} // namespace vorn", ""]
    with open(os.path.join(ROOT, "analysis", "RussianModel.h"), "w") as f:
        f.write("\n".join(h))

    def rows(values, per):
        return ["    " + " ".join(f"{v}," for v in values[i:i + per]) for i in range(0, len(values), per)]

    c = [HEADER, '#include "analysis/RussianModel.h"', "", "namespace vorn {", "",
         f"const std::array<std::uint8_t, {LOW_LIMIT}> kLowClasses = {{"]
    c += rows(low, 32)
    c += ["};", "", f"const std::array<TListedClass, {len(LISTED)}> kListedClasses = {{{{"]
    c += [f"    {{0x{cp:04X}, {char_class(cp)}}}," for cp in LISTED]
    c += ["}};", "", "const std::array<std::uint8_t, kClassCount> kFoldOfClass = {"]
    c += rows([fold(k) for k in range(CLASS_COUNT)], 30)
    c += ["};", "", "const std::array<std::uint8_t, kClassCount> kPairClassOf = {"]
    c += rows([pair_class(k) for k in range(CLASS_COUNT)], 30)
    c += ["};", "", "const std::array<std::int16_t, kPairCount> kSingleWeights = {"]
    c += rows(single, 16)
    c += ["};", "", "const std::array<std::uint8_t, kClassCount> kCaseKindOf = {"]
    c += rows([case_kind(k) for k in range(CLASS_COUNT)], 30)
    c += ["};", "", "const std::array<std::array<std::uint8_t, kCaseKinds>, kCaseStates> "
          "kCaseNext = {{"]
    c += ["    {" + ", ".join(str(case_next(st, k)) for k in range(CASE_KINDS)) + "},"
          for st in range(CASE_STATES)]
    c += ["}};", "", "const std::array<std::array<std::int16_t, kCaseKinds>, kCaseStates> "
          "kCaseWeights = {{"]
    c += ["    {" + ", ".join(str(v) for v in case[st]) + "}," for st in range(CASE_STATES)]
    c += ["}};"]
    for side, name in (("after letter", "kGlueAfterLetter"), ("before letter", "kGlueBeforeLetter"),
                       ("after space", "kGlueAfterSpace"), ("before space", "kGlueBeforeSpace")):
        c += ["", f"const std::array<std::int16_t, kPairCount> {name} = {{"]
        c += rows(glue[side], 16)
        c += ["};"]
    c += ["", "const std::array<std::array<std::int16_t, kPairCount>, kPairCount> "
          "kPairWeights = {{"]
    for a in range(PAIR_COUNT):
        c.append(f"    {{ // after {PAIR_NAMES[a]}")
        c += ["    " + r for r in rows(pair[a], 15)]
        c.append("    },")
    c += ["}};", "", "const std::array<std::int16_t, kFoldCount * kFoldCount * kFoldCount> "
          "kTripleWeights = {"]
    c += rows(triple, 20)
    c += ["};", "", "} // namespace vorn", ""]
    with open(os.path.join(ROOT, "analysis", "RussianModel.cpp"), "w") as f:
        f.write("\n".join(c))


if __name__ == "__main__":
    main()
