#!/usr/bin/env python3
"""Builds the model of text that is not Russian, which the damage model weighs against its
chains of wrong readings (analysis/ForeignModel.h and .cpp), and the IBM855 code table
(codec/Ibm855Table.h).

Inputs (Debian packages; install them with
  apt-get install fortunes-de fortunes-it fortunes-es fortunes-pl fortunes-cs wfrench wngerman
      wpolish hunspell-el hunspell-he hunspell-hu hunspell-tr fortunes-ru):
  - running text: the fortunes of fortunes-de, -it, -es, -pl and -cs (/usr/share/games/fortunes/
    de, it, es, pl, cs; every text file, not the .dat indexes or .u8 links). "%" separators and
    "-- author" lines are dropped. fortunes-it writes its accents as an apostrophe after the
    vowel, as typewriters did ("e'", "perche'", "citta'"); they are put back (italian_accents)
    so that Italian's final accented vowels, the commonest in mail, count. Every tenth fortune
    (counting from the first file in sorted order, the first is number 0) is held out for
    tools/damage/measure_foreign.py.
  - words: /usr/share/dict/french, ngerman and polish, and the hunspell dictionaries el_GR,
    he_IL, hu_HU and tr_TR (each word without its affix flags). Every tenth word is held out.
    Words are put into sentences of our own: 3 to 12 words drawn at random (seeded), the first
    capitalised, commas now and then, a full stop at the end, and now and then a figure in
    place of a word (a price in euros, a share, a date, "n\u00b0 12"), which the fortunes,
    older than the euro, lack.
  - the other hypothesis: the training fortunes of fortunes-ru (the ones
    tools/damage/gen_russian_model.py counts) as they are, and written in each Cyrillic charset
    and read with each charset below, some of them in capitals: what Russian text and its
    mojibake look like in a reading of another language.
Nothing else: no gettext catalogue, manual page or documentation.

Charsets of the readings: Python's codecs cp1252, iso8859_15, cp1250, iso8859_2, cp1254,
cp1253, iso8859_7, cp1255, iso8859_8; a byte a codec leaves undefined decodes to the C1
control of its value. IBM855: Python's cp855.

Model: every character falls into a class (space and line ends, digits, ASCII punctuation, the
letters a-z, each other Latin, Greek and Hebrew letter of those charsets, Hebrew points, any
Cyrillic letter, any other letter, other punctuation, symbols, controls); letters without case.
  - pair table: ln P_lang(b | a) - ln P_ru(b | a) over classes, in 1/64 nat; P_lang counts every
    language alike (the same number of characters of each), P_ru the other hypothesis. Each is
    mixed with a little of P(kind of b | kind of a) P(b | its kind) (conditional), and a pair of
    a letter of a-z and an accented Latin letter gains MIXED_WORD (mixed_word).
  - case table: the same ratio for the case of a letter given the case of the letter before it
    (lower, upper, no letter), which mojibake mixes inside words.
The generated files are committed; the build never needs the corpora.
Run: python3 tools/damage/gen_foreign_model.py > tools/damage/foreign-run.log, then
clang-format -i analysis/ForeignModel.h analysis/ForeignModel.cpp codec/Ibm855Table.h.
Standard library only.
"""

import functools
import math
import os
import random
import sys
import unicodedata
from collections import Counter

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
import gen_russian_model as russian  # noqa: E402
import model_sources  # noqa: E402
from model_sources import byte_table, log, package_version, upper_half  # noqa: E402

SCALE = 64
CHARS_PER_LANGUAGE = 1_500_000
SMOOTHING = 2.0
MIXTURE = 0.02
CAPS_SHARE = 24  # of the background in each reading, 1/24 of its characters in capitals
MIXED_WORD = 4.0  # nat, in the damage model's units of a score
LIMIT = 10 * SCALE  # no pair weighs more than 10 nat either way
SEED = 1251

# (language, source kind, path, file encoding)
SOURCES = [
    ("German", "fortunes", "de", "utf-8"),
    ("Italian", "fortunes", "it", "utf-8"),
    ("Spanish", "fortunes", "es", "utf-8"),
    ("Polish", "fortunes", "pl", "utf-8"),
    ("Czech", "fortunes", "cs", "utf-8"),
    ("French", "words", "/usr/share/dict/french", "utf-8"),
    ("German", "words", "/usr/share/dict/ngerman", "utf-8"),
    ("Polish", "words", "/usr/share/dict/polish", "utf-8"),
    ("Greek", "words", "/usr/share/hunspell/el_GR.dic", "iso8859_7"),
    ("Hebrew", "words", "/usr/share/hunspell/he_IL.dic", "utf-8"),
    ("Hungarian", "words", "/usr/share/hunspell/hu_HU.dic", "utf-8"),
    ("Turkish", "words", "/usr/share/hunspell/tr_TR.dic", "utf-8"),
]

# The readings of another language's single-byte text: (name in mail, Python codec, script).
READINGS = [
    ("windows-1252", "cp1252", "Latin"),
    ("iso-8859-15", "iso8859_15", "Latin"),
    ("windows-1250", "cp1250", "Latin"),
    ("iso-8859-2", "iso8859_2", "Latin"),
    ("windows-1254", "cp1254", "Latin"),
    ("windows-1253", "cp1253", "Greek"),
    ("iso-8859-7", "iso8859_7", "Greek"),
    ("windows-1255", "cp1255", "Hebrew"),
    ("iso-8859-8", "iso8859_8", "Hebrew"),
]
CYRILLIC_WRITERS = ["cp1251", "koi8_r", "cp866", "iso8859_5", "mac_cyrillic", "utf-8"]


TABLES = {name: upper_half(codec) for name, codec, _ in READINGS}
# Readings whose table codec/CyrillicTables.h already holds, by their TCharsetId: the model takes
# that one.
CODEC_TABLES = {name: charset_id for name, charset_id, codec in russian.CHARSETS
                if codec and name in TABLES}
assert all(TABLES[name] == russian.TABLES[name] for name in CODEC_TABLES)


@functools.lru_cache(maxsize=None)
def decode_table(codec):
    return byte_table(codec)


def decode(codec, data):
    if codec == "utf-8":
        return data.decode("utf-8", errors="replace")
    table = decode_table(codec)
    return "".join(table[b] for b in data)


# Classes.
SPACE, DIGIT, PUNCT = 0, 1, 2
FIRST_ASCII_LETTER = 3


def fold(ch):
    low = ch.lower()
    return low if len(low) == 1 else ch


def build_classes():
    letters = []
    for name, _, _ in READINGS:
        for cp in TABLES[name]:
            ch = chr(cp)
            if unicodedata.category(ch).startswith("L"):
                f = fold(ch)
                if f not in letters and not ("a" <= f <= "z"):
                    letters.append(f)
    # The Hebrew letters and Greek letters every reading above can show, in code point order
    # within each script, after the accented Latin ones.
    latin = sorted(c for c in letters if ord(c) < 0x370)
    greek = sorted(c for c in letters if 0x370 <= ord(c) < 0x400)
    hebrew = sorted(c for c in letters if 0x590 <= ord(c) < 0x600)
    rest = [c for c in letters if c not in latin + greek + hebrew]
    names = ["space", "digit", "punctuation"] + [chr(c) for c in range(ord("a"), ord("z") + 1)]
    names += latin + greek + hebrew + rest
    special = ["hebrew-point", "cyrillic", "other-letter", "other-punctuation", "symbol", "control",
               "euro"]
    return names + special


CLASS_NAMES = build_classes()
CLASS_OF_LETTER = {c: i for i, c in enumerate(CLASS_NAMES) if len(c) == 1}
HEBREW_POINT = CLASS_NAMES.index("hebrew-point")
CYRILLIC = CLASS_NAMES.index("cyrillic")
OTHER_LETTER = CLASS_NAMES.index("other-letter")
OTHER_PUNCT = CLASS_NAMES.index("other-punctuation")
SYMBOL = CLASS_NAMES.index("symbol")
CONTROL = CLASS_NAMES.index("control")
EURO = CLASS_NAMES.index("euro")  # prices stand beside figures, the other signs seldom do
N = len(CLASS_NAMES)


@functools.lru_cache(maxsize=None)
def char_class(ch):
    if ch in " \t\r\n\f":
        return SPACE
    if ch == "\u20ac":
        return EURO
    cp = ord(ch)
    if cp < 0x80:
        if "0" <= ch <= "9":
            return DIGIT
        if ch.isalpha():
            return FIRST_ASCII_LETTER + ord(ch.lower()) - ord("a")
        return CONTROL if cp < 0x20 or cp == 0x7F else PUNCT
    f = fold(ch)
    if f in CLASS_OF_LETTER:
        return CLASS_OF_LETTER[f]
    cat = unicodedata.category(ch)
    if 0x591 <= cp <= 0x5C7 and cat.startswith("M"):
        return HEBREW_POINT
    if cat.startswith("L"):
        return CYRILLIC if 0x400 <= cp < 0x530 else OTHER_LETTER
    if cat.startswith("N"):
        return DIGIT
    if cat.startswith("P") or cp == 0xA0:
        return OTHER_PUNCT
    if cat.startswith("C") or cp == 0xFFFD:
        return CONTROL
    return SYMBOL


@functools.lru_cache(maxsize=None)
def case_of(ch):
    """0 lower, 1 upper, 2 no letter."""
    if ch.isalpha():
        return 1 if ch.isupper() else 0
    return 2


def read_fortune_dir(path):
    files, fortunes = model_sources.read_fortunes(os.path.join(model_sources.FORTUNES, path))
    return files, [t for t in fortunes if "\ufffd" not in t]


def read_words(path, encoding):
    words = []
    with open(path, encoding=encoding, errors="replace") as f:
        for line in f:
            w = line.split("/")[0].split("\t")[0].strip()
            if w and not w.isdigit() and "\ufffd" not in w:
                words.append(w)
    if words and words[0].isdigit():
        words = words[1:]
    return words


def figure(rng):
    """A price, a share, a date or a number as mail writes them beside words."""
    n = rng.randint(1, 2000)
    return rng.choice([f"{n},{rng.randint(0, 99):02d} \u20ac", f"{n} \u20ac", f"\u20ac {n}",
                       f"\u20ac{n},-", f"{n} %", f"{rng.randint(1, 28)}.{rng.randint(1, 12):02d}."
                       f"{rng.randint(1990, 2030)}", f"n\u00b0 {n}", f"{n}\u00b0"])


def make_sentences(words, rng, chars, figures=True):
    """Sentences of our own from the words: 3 to 12 of them (now and then a figure among them,
    unless figures is false), until chars characters."""
    out = []
    total = 0
    while total < chars:
        n = rng.randint(3, 12)
        picked = [rng.choice(words) if not figures or rng.random() >= 0.03 else figure(rng)
                  for _ in range(n)]
        picked[0] = picked[0][:1].upper() + picked[0][1:]
        text = ""
        for i, w in enumerate(picked):
            text += w
            if i + 1 < n:
                text += ", " if rng.random() < 0.12 else " "
        text += rng.choice([". ", ". ", ". ", "? ", "! ", ".\n"])
        out.append(text)
        total += len(text)
    return out


# Words whose final vowel and apostrophe are an elision or an imperative, not an accent.
ELIDED = {"po", "mo", "be", "to", "va", "fa", "sta", "di", "ca", "pro", "zuse"}


def italian_accents(text):
    """The accents of an Italian text typed with apostrophes: a vowel and an apostrophe at the end
    of a word become the accented vowel (grave, but acute for -che and the words ne, se, -tre)."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        ch = text[i]
        if (ch == "'" and i > 0 and text[i - 1] in "aeiouAEIOU"
                and (i + 1 == n or not text[i + 1].isalpha())):
            start = i
            while start > 0 and text[start - 1].isalpha():
                start -= 1
            word = text[start:i].lower()
            # 'parola' in single quotes keeps its closing quote; c'e' is c'è.
            quoted = start > 0 and text[start - 1] == "'" and not (
                start > 1 and text[start - 2].isalpha())
            if word not in ELIDED and not quoted:
                vowel = out.pop()
                acute = vowel in "eE" and (word.endswith("che") or word in ("ne", "se")
                                           or word.endswith("tre"))
                grave = {"a": "\u00e0", "e": "\u00e8", "i": "\u00ec", "o": "\u00f2",
                         "u": "\u00f9"}[vowel.lower()]
                accented = "\u00e9" if acute else grave
                out.append(accented.upper() if vowel.isupper() else accented)
                i += 1
                continue
        out.append(ch)
        i += 1
    return "".join(out)


def load_language_texts(held_out=False):
    """{language: [texts]} for training (or the held-out part)."""
    rng = random.Random(SEED)
    texts = {}
    for language, kind, path, encoding in SOURCES:
        if kind == "fortunes":
            files, items = read_fortune_dir(path)
            if not files:
                sys.exit(f"no fortunes in {model_sources.FORTUNES}/{path}; "
                         f"install the fortunes-{path} package")
            part = [t for i, t in enumerate(items) if model_sources.held_out(i) == held_out]
            if language == "Italian":
                part = [italian_accents(t) for t in part]
            texts.setdefault(language, []).extend(part)
        else:
            if not os.path.exists(path):
                sys.exit(f"no word list {path}; install the package that holds it")
            words = read_words(path, encoding)
            part = [w for i, w in enumerate(words) if model_sources.held_out(i) == held_out]
            texts.setdefault(language, []).extend(make_sentences(part, rng, CHARS_PER_LANGUAGE,
                                                                 figures=not held_out))
    return texts


def capped(items, chars, rng):
    items = list(items)
    rng.shuffle(items)
    out, total = [], 0
    for t in items:
        if total >= chars:
            break
        out.append(t)
        total += len(t)
    return out


def russian_background(rng):
    _, fortunes = russian.read_fortunes()
    train, _ = russian.split(fortunes)
    texts = capped(train, CHARS_PER_LANGUAGE, rng)
    out = list(texts)
    for writer in CYRILLIC_WRITERS:
        for _, codec, _ in READINGS:
            sample = capped(texts, CHARS_PER_LANGUAGE // 6, rng)
            # A part in capitals, as subjects and headlines are written: their bytes are
            # others than those of small letters in every Cyrillic charset.
            caps = capped(texts, CHARS_PER_LANGUAGE // CAPS_SHARE, rng)
            for t in sample + [t.upper() for t in caps]:
                data = t.encode(writer, errors="replace")
                out.append(decode(codec, data))
    return out


def count(texts, weight, pairs, cases):
    for t in texts:
        prev = SPACE
        prev_case = 2
        for ch in t:
            c = char_class(ch)
            k = case_of(ch)
            pairs[prev * N + c] += weight
            if c != SPACE:
                cases[prev_case * 3 + k] += weight
            prev = c
            prev_case = k


def group_of(c):
    """The kind of a class, for the back-off of pairs seldom seen: space, digit, ASCII
    punctuation, a-z, the other letters by script, Hebrew points, Cyrillic, other letters, other
    punctuation, symbols, controls."""
    if c < FIRST_ASCII_LETTER:
        return c
    if c < FIRST_ASCII_LETTER + 26:
        return 3
    if c >= HEBREW_POINT:
        return 7 + c - HEBREW_POINT
    cp = ord(CLASS_NAMES[c])
    return 4 if cp < 0x370 else 5 if cp < 0x590 else 6


GROUPS = [group_of(c) for c in range(N)]
G = max(GROUPS) + 1


def conditional(pairs, n, groups=None):
    """P(b | a). Without groups (the case table), smoothed towards P(b) by SMOOTHING counts. With
    groups, a mixture: (1 - MIXTURE) of the counts' own P(b | a), and MIXTURE of
    P(kind of b | kind of a) P(b | its kind), so that a pair neither side has seen (an accented
    letter no language of the sources puts after an "i") weighs by what follows a letter of
    a-z, an accented letter or a space on each side, which is where another language and the
    wrong readings of Russian differ most, and not by how many letters each side counted."""
    uni = Counter()
    for key, v in pairs.items():
        uni[key % n] += v
    total = sum(uni.values())
    p_uni = [(uni[b] + 1) / (total + n) for b in range(n)]
    rows = [0.0] * n
    for key, v in pairs.items():
        rows[key // n] += v
    if groups is None:
        return [[(pairs[a * n + b] + SMOOTHING * p_uni[b]) / (rows[a] + SMOOTHING)
                 for b in range(n)] for a in range(n)]
    g = max(groups) + 1
    in_group = [0.0] * g
    for b in range(n):
        in_group[groups[b]] += p_uni[b]
    coarse = Counter()
    for key, v in pairs.items():
        coarse[groups[key // n] * g + groups[key % n]] += v
    coarse_rows = Counter()
    for key, v in coarse.items():
        coarse_rows[key // g] += v
    p_group = [[(1 - MIXTURE) * coarse[x * g + y] / coarse_rows[x] + MIXTURE * in_group[y]
                if coarse_rows[x] else in_group[y] for y in range(g)] for x in range(g)]
    table = []
    for a in range(n):
        backoff = [p_group[groups[a]][groups[b]] * p_uni[b] / in_group[groups[b]]
                   for b in range(n)]
        if not rows[a]:
            table.append(backoff)
            continue
        table.append([(1 - MIXTURE) * pairs[a * n + b] / rows[a] + MIXTURE * backoff[b]
                      for b in range(n)])
    return table


def mixed_word(a, b):
    """What a letter of a-z beside an accented Latin letter adds: the damage model reads every
    byte above ASCII as a Cyrillic letter in its readings of Russian, so there the same bytes
    make a word half in Latin, half in Cyrillic, which Russian mail does not write (the other
    side of these tables, Russian in Latin readings, never shows it either, so they cannot tell
    how rare it is)."""
    if {GROUPS[a], GROUPS[b]} == {3, 4}:
        return MIXED_WORD
    return 0.0


def clamp(x):
    return max(-LIMIT, min(LIMIT, int(round(x))))


def cpp_list(values, per_line=16):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append("    " + ", ".join(str(v) for v in values[i:i + per_line]) + ",")
    return "\n".join(lines)


def main():
    rng = random.Random(SEED)
    versions = ", ".join(f"{p} {package_version(p)}" for p in [
        "fortunes-de", "fortunes-it", "fortunes-es", "fortunes-pl", "fortunes-cs", "wfrench",
        "wngerman", "wpolish", "hunspell-el", "hunspell-he", "hunspell-hu", "hunspell-tr",
        "fortunes-ru"])
    log(versions + f", Python {sys.version.split()[0]}")
    log(f"{N} classes")
    texts = load_language_texts()
    lang_pairs, lang_cases = Counter(), Counter()
    for language in sorted(texts):
        chosen = capped(texts[language], CHARS_PER_LANGUAGE, rng)
        chars = sum(len(t) for t in chosen)
        log(f"{language}: {len(texts[language])} texts, {len(chosen)} counted ({chars} characters)")
        count(chosen, CHARS_PER_LANGUAGE / max(chars, 1), lang_pairs, lang_cases)
    background = russian_background(rng)
    log(f"Russian and its readings: {len(background)} texts, "
        f"{sum(len(t) for t in background)} characters")
    ru_pairs, ru_cases = Counter(), Counter()
    count(background, 1.0, ru_pairs, ru_cases)

    p_lang = conditional(lang_pairs, N, GROUPS)
    p_ru = conditional(ru_pairs, N, GROUPS)
    pair = [clamp(SCALE * (math.log(p_lang[a][b]) - math.log(p_ru[a][b]) + mixed_word(a, b)))
            for a in range(N) for b in range(N)]
    case_lang = conditional(lang_cases, 3)
    case_ru = conditional(ru_cases, 3)
    case = [clamp(SCALE * (math.log(case_lang[a][b]) - math.log(case_ru[a][b])))
            for a in range(3) for b in range(3)]
    log("case table (rows: lower, upper, none before):", case)

    # Classes of U+0000 to U+05FF, then the characters above with a class of their own.
    low = [char_class(chr(cp)) for cp in range(0x600)]
    listed = []
    for name, _, _ in READINGS:
        for cp in TABLES[name]:
            if cp >= 0x600:
                c = char_class(chr(cp))
                if c != SYMBOL and (cp, c) not in listed:
                    listed.append((cp, c))
    for cp in [0x2010, 0x2011, 0x2012, 0x2013, 0x2014, 0x2015, 0x2018, 0x2019, 0x201A, 0x201B,
               0x201C, 0x201D, 0x201E, 0x2020, 0x2021, 0x2022, 0x2026, 0x2030, 0x2039, 0x203A]:
        if (cp, char_class(chr(cp))) not in listed:
            listed.append((cp, char_class(chr(cp))))
    listed.sort()

    write_model(low, listed, pair, case)
    write_ibm855()
    log("written: analysis/ForeignModel.h, analysis/ForeignModel.cpp, codec/Ibm855Table.h")


HEADER = """// Generated by tools/damage/gen_foreign_model.py; see its foreign-run.log. Edit the generator,
// not this file.
"""


def write_model(low, listed, pair, case):
    h = HEADER + f"""
#pragma once

#include <array>
#include <cstdint>

namespace vorn {{

// Classes of the model of other languages: {N}, space first, then digits, ASCII punctuation,
// a-z and the other letters of the readings below without case, then Hebrew points, any
// Cyrillic letter, any other letter, other punctuation, symbols, controls and the euro sign.
inline constexpr int kForeignClassCount = {N};
inline constexpr std::uint8_t kForeignSpace = {SPACE};
inline constexpr std::uint8_t kForeignCyrillic = {CYRILLIC};
inline constexpr std::uint8_t kForeignOtherLetter = {OTHER_LETTER};
inline constexpr std::uint8_t kForeignSymbol = {SYMBOL};
inline constexpr std::uint8_t kForeignControl = {CONTROL};
inline constexpr int kForeignScale = {SCALE}; // table values are 1/kForeignScale nat

// The single-byte readings of another language's text.
inline constexpr int kForeignReadingCount = {len(READINGS)};
struct TForeignReadingDef {{
    const char* Name;   // as mail names it
    const char* Script; // of its letters
    std::array<char16_t, 128> UpperHalf; // bytes 0x80 to 0xFF; an undefined one is its C1 control
}};
extern const std::array<TForeignReadingDef, kForeignReadingCount> kForeignReadings;

// The class of U+0000 to U+05FF; above, the characters listed, and kForeignSymbol for others
// that are no letters.
extern const std::array<std::uint8_t, 0x600> kForeignLowClasses;
struct TForeignListedClass {{
    char32_t Char;
    std::uint8_t Class;
}};
extern const std::array<TForeignListedClass, {len(listed)}> kForeignListedClasses;

// ln P(b | a) in other languages minus the same in Russian and its wrong readings.
extern const std::array<std::int16_t, kForeignClassCount * kForeignClassCount> kForeignPairWeights;
// The same for the case of a letter after the case before it: lower, upper, no letter.
extern const std::array<std::int16_t, 9> kForeignCaseWeights;

}} // namespace vorn
"""
    with open(os.path.join(ROOT, "analysis", "ForeignModel.h"), "w", encoding="utf-8") as f:
        f.write(h)
    readings = []
    for name, codec, script in READINGS:
        if name in CODEC_TABLES:
            readings.append(f'    {{"{name}", "{script}", kCharsetUpperHalves[static_cast<std::size_t>('
                            f'TCharsetId::{CODEC_TABLES[name]}) - 1]}},')
            continue
        readings.append(f'    {{"{name}", "{script}", {{{{\n' +
                        cpp_list([f"0x{c:04X}" for c in TABLES[name]], 12) + "\n    }}},")
    cpp = HEADER + f"""
#include "analysis/ForeignModel.h"

#include <cstddef>

#include "codec/Charsets.h"
#include "codec/CyrillicTables.h"

namespace vorn {{

// A reading whose table the codec holds (windows-1252) takes the codec's.
const std::array<TForeignReadingDef, kForeignReadingCount> kForeignReadings = {{{{
""" + "\n".join(readings) + f"""
}}}};

const std::array<std::uint8_t, 0x600> kForeignLowClasses = {{
{cpp_list(low, 24)}
}};

const std::array<TForeignListedClass, {len(listed)}> kForeignListedClasses = {{{{
{cpp_list([f"{{0x{cp:04X}, {c}}}" for cp, c in listed], 8)}
}}}};

const std::array<std::int16_t, kForeignClassCount * kForeignClassCount> kForeignPairWeights = {{
{cpp_list(pair, 16)}
}};

const std::array<std::int16_t, 9> kForeignCaseWeights = {{
{cpp_list(case, 9)}
}};

}} // namespace vorn
"""
    with open(os.path.join(ROOT, "analysis", "ForeignModel.cpp"), "w", encoding="utf-8") as f:
        f.write(cpp)


def write_ibm855():
    table = upper_half("cp855")
    h = HEADER + f"""
#pragma once

#include <array>

namespace vorn {{

// The characters of bytes 0x80 to 0xFF in IBM855 (cp855), the DOS charset of Cyrillic beside
// cp866.
inline constexpr std::array<char16_t, 128> kIbm855UpperHalf = {{
{cpp_list([f"0x{c:04X}" for c in table], 12)}
}};

}} // namespace vorn
"""
    with open(os.path.join(ROOT, "codec", "Ibm855Table.h"), "w", encoding="utf-8") as f:
        f.write(h)


if __name__ == "__main__":
    main()
