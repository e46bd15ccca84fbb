#!/usr/bin/env python3
"""Builds the digram table of the charset analyser: analysis/DigramTable.h and .cpp.

Corpus: the Russian texts of Debian's fortunes-ru package, /usr/share/games/fortunes/ru/*
(UTF-8; installed by tools/install-deps.sh). Every text file there (not the .dat indexes, not the
.u8 links to the same files) is read, the "%" separators and the "-- author" attribution lines are
dropped, the rest is converted to Windows-1251 and every pair of adjacent Cyrillic letters of the
running text is counted in the letter case in which it occurs. Ё and ё (A8, B8 in Windows-1251)
are not letters of the table, so a pair with them is not counted.

pins.json beside this file holds everything that does not come from the corpus: the table's form
(row count, total, categories, the 22-row tail of weight 4, the two cumulative shares), the rows
whose index and weight are fixed, the weights and weight sums that the analyser's examples imply,
and the examples themselves with their expected scores. Pairs that an example reads in some
reading and that must not score there are derived from the examples and kept out of the table.

Members: the pinned pairs, then in each category the most frequent corpus pairs. Order: pinned
rows at their index; the other pairs by corpus frequency, placed against the weight curve by the
weight they would have. Weights: a monotone curve through the pinned rows (geometric between two
anchors, with one curvature per block of rows chosen so that the first 100 and the first 300
rows carry their shares), rounded, then corrected by single units to the exact total.

The generated files are committed; the build uses them as they stand and never needs the corpus.
Run: python3 tools/digram/gen_digram_table.py [--corpus DIR] > tools/digram/run.log
Standard library only.
"""

import argparse
import glob
import json
import math
import os
import re
import sys
from collections import Counter

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
DEFAULT_CORPUS = "/usr/share/games/fortunes/ru"

LOWER = "lower"
CAP_LOWER = "capital-lower"
CAPITALS = "capitals"
LOWER_CAP = "lower-capital"
LATIN = "latin"


def log(*args):
    print(*args, flush=True)


def show(pair):
    a, b = pair
    return bytes([a, b]).decode("cp1251")


def category(pair):
    a, b = pair
    if a < 0x80 or b < 0x80:
        return LATIN
    low_a, low_b = a >= 0xE0, b >= 0xE0
    if low_a and low_b:
        return LOWER
    if not low_a and low_b:
        return CAP_LOWER
    if not low_a and not low_b:
        return CAPITALS
    return LOWER_CAP


def is_letter(b):
    return 0xC0 <= b <= 0xFF


def read_code_tables():
    """The project's own code tables, taken from the pairs in codec/Encodings.h."""
    path = os.path.join(ROOT, "codec", "Encodings.h")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    pairs = [(int(w, 16), int(k, 16))
             for w, k in re.findall(r"\{0x([0-9A-Fa-f]{2}),\s*0x([0-9A-Fa-f]{2})\}", text)]
    if len(pairs) != 72:
        sys.exit(f"expected 72 pairs in {path}, found {len(pairs)}")
    w2k = list(range(256))
    k2w = list(range(256))
    for w, k in pairs:
        w2k[w] = k
        k2w[k] = w
    return w2k, k2w


def count_corpus(corpus):
    files = sorted(f for f in glob.glob(os.path.join(corpus, "*"))
                   if os.path.isfile(f) and not os.path.islink(f) and not f.endswith(".dat"))
    if not files:
        sys.exit(f"no corpus files in {corpus}; install fortunes-ru (tools/install-deps.sh)")
    counts = Counter()
    nbytes = 0
    for path in files:
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                stripped = line.strip()
                if stripped == "%" or stripped.startswith("--"):
                    continue
                data = line.encode("cp1251", errors="replace")
                nbytes += len(data)
                for x, y in zip(data, data[1:]):
                    if is_letter(x) and is_letter(y):
                        counts[(x, y)] += 1
    return files, nbytes, counts


def parse_pair(item):
    if "bytes" in item:
        a, b = (int(x, 16) for x in item["bytes"].split())
        return (a, b)
    data = item["pair"].encode("cp1251")
    if len(data) != 2:
        sys.exit(f"not a pair: {item}")
    return (data[0], data[1])


class Readings:
    """Maps a table pair to the pair it shows in each reading, and back."""

    def __init__(self, w2k, k2w):
        self.w2k, self.k2w = w2k, k2w

    def image(self, pair, reading):
        a, b = pair
        w2k, k2w = self.w2k, self.k2w
        if reading == 0:
            return (w2k[a], w2k[b])
        if reading == 1:
            return (a, b)
        if reading == 2:
            return (w2k[w2k[a]], w2k[w2k[b]])
        return (k2w[a], k2w[b])

    def preimage(self, pair, reading):
        a, b = pair
        w2k, k2w = self.w2k, self.k2w
        if reading == 0:
            return (k2w[a], k2w[b])
        if reading == 1:
            return (a, b)
        if reading == 2:
            return (k2w[k2w[a]], k2w[k2w[b]])
        return (w2k[a], w2k[b])


def example_bytes(example, readings):
    data = example["text"].encode("cp1251")
    if example["encoding"] == "vorn-r":
        data = bytes(readings.w2k[b] for b in data)
    return data


def grid(data):
    return [(data[i], data[i + 1]) for i in range(0, len(data) - 1, 2)]


def score(data, reading, weights, readings):
    return sum(weights.get(readings.preimage(g, reading), 0) for g in grid(data))


def overlap(members, readings):
    """How many pairs reading 2 shares with reading 1."""
    return sum(1 for p in members if readings.image(p, 2) in members)


def geometric(wa, wb, t, gamma):
    return wa * (wb / wa) ** (t ** gamma)


def fill_block(w, anchors, lo, hi, gamma):
    """Weights of the free rows lo..hi between their surrounding anchors."""
    keys = sorted(anchors)
    for i in range(lo, hi + 1):
        if i in anchors:
            w[i] = float(anchors[i])
            continue
        a = max(k for k in keys if k < i)
        b = min(k for k in keys if k > i)
        w[i] = geometric(anchors[a], anchors[b], (i - a) / (b - a), gamma)


def solve_block(w, anchors, lo, hi, target):
    """The curvature of the block whose real sum is the target; bisection on log(gamma)."""
    def block_sum(g):
        fill_block(w, anchors, lo, hi, g)
        return sum(w[lo:hi + 1])

    low, high = -8.0, 8.0
    if not block_sum(math.exp(low)) <= target <= block_sum(math.exp(high)):
        sys.exit(f"rows {lo}..{hi} cannot reach {target} between their anchors")
    for _ in range(200):
        mid = (low + high) / 2
        if block_sum(math.exp(mid)) < target:
            low = mid
        else:
            high = mid
    gamma = math.exp((low + high) / 2)
    fill_block(w, anchors, lo, hi, gamma)
    return gamma


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--corpus", default=DEFAULT_CORPUS)
    ap.add_argument("--pins", default=os.path.join(HERE, "pins.json"))
    ap.add_argument("--out", default=os.path.join(ROOT, "analysis"))
    args = ap.parse_args()

    with open(args.pins, encoding="utf-8") as f:
        pins = json.load(f)
    n_rows = pins["rows"]
    total = pins["total"]
    tail_weight, tail_rows = pins["tail"]["weight"], pins["tail"]["rows"]
    tail_start = n_rows - tail_rows
    quota = pins["categories"]

    w2k, k2w = read_code_tables()
    readings = Readings(w2k, k2w)
    files, nbytes, counts = count_corpus(args.corpus)
    log(f"corpus: {args.corpus}: {len(files)} files, {nbytes} bytes of running text in Windows-1251")
    log(f"corpus: {len(counts)} distinct letter pairs, {sum(counts.values())} pairs in all")
    for cat in (LOWER, CAP_LOWER, CAPITALS, LOWER_CAP):
        log(f"corpus: {cat}: {sum(1 for p in counts if category(p) == cat)} distinct pairs")

    # Pins: rows fixed at an index, weights fixed for a pair, weight sums shared by pairs.
    fixed_rows = {item["row"]: (parse_pair(item), item["weight"]) for item in pins["fixed_rows"]}
    fixed_weight = {parse_pair(item): item["weight"] for item in pins["fixed_weights"]}
    for group in pins["sums"]:
        members = [parse_pair({"pair": p}) for p in group["pairs"]]
        # Split the sum in the ratio of the corpus counts.
        c = [max(counts[p], 1) for p in members]
        first = round(group["sum"] * c[0] / sum(c))
        parts = [first, group["sum"] - first]
        for p, part in zip(members, parts):
            fixed_weight[p] = part
        log(f"pin: {' + '.join(show(p) for p in members)} = {group['sum']}: "
            + ", ".join(f"{show(p)} {part} (corpus {counts[p]})" for p, part in zip(members, parts)))
    pinned = {p for p, _ in fixed_rows.values()} | set(fixed_weight)

    # Pairs that an example reads and that must not score: every pre-image not pinned.
    forbidden = set()
    for ex in pins["examples"]:
        data = example_bytes(ex, readings)
        for reading in range(4):
            for g in grid(data):
                p = readings.preimage(g, reading)
                if p not in pinned and is_letter(p[0]) and is_letter(p[1]):
                    forbidden.add(p)
    log("absent (read by an example where it must not score): "
        + " ".join(sorted(show(p) for p in forbidden)))

    # Members: pinned pairs plus the most frequent corpus pairs of each category.
    members = {cat: [p for p in pinned if category(p) == cat] for cat in quota}
    candidates = {cat: [] for cat in quota}
    for p, c in sorted(counts.items(), key=lambda pc: (-pc[1], pc[0])):
        cat = category(p)
        if p not in pinned and p not in forbidden and cat in candidates:
            candidates[cat].append(p)
    for cat, n in quota.items():
        need = n - len(members[cat])
        if need < 0 or need > len(candidates[cat]):
            sys.exit(f"{cat}: {len(members[cat])} pinned, {len(candidates[cat])} candidates, {n} wanted")
        members[cat] += candidates[cat][:need]

    # Swap lower-case members near the cut-off for near misses while that brings the overlap of
    # readings 1 and 2 closer to its target; the examples are untouched (pinned and absent pairs
    # never move).
    target = pins["overlap"]["target"]
    table = set().union(*members.values())
    start_overlap = overlap(table, readings)
    lower_free = [p for p in members[LOWER] if p not in pinned]
    window = 120
    outside = candidates[LOWER][len(lower_free):len(lower_free) + window]
    swaps = []
    current = start_overlap
    while current != target:
        best = None
        for out in lower_free[-window:]:
            for inn in outside:
                trial = overlap((table - {out}) | {inn}, readings)
                gain = abs(current - target) - abs(trial - target)
                # The swap that gains most, then the one that loses the least corpus count.
                key = (gain, counts[inn] - counts[out], inn, out)
                if gain > 0 and (best is None or key > best[0]):
                    best = (key, out, inn)
        if best is None:
            break
        _, out, inn = best
        table = (table - {out}) | {inn}
        lower_free.remove(out)
        lower_free.append(inn)
        outside.remove(inn)
        outside.append(out)
        current = overlap(table, readings)
        swaps.append((out, inn))
    members[LOWER] = [p for p in members[LOWER] if p in pinned] + lower_free
    log(f"overlap of readings 1 and 2: {start_overlap} from the corpus alone, {current} after "
        f"{len(swaps)} swaps (target {target})")
    for out, inn in swaps:
        log(f"  swap: {show(out)} ({counts[out]}) out, {show(inn)} ({counts[inn]}) in")

    # Order and weights. Anchors are rows whose weight is known; the free rows between them follow
    # the curve. Pairs with a fixed weight and the capital pairs (whose corpus counts sit on a
    # scale of their own, below the category's pinned leader) are placed where the curve reaches
    # the weight they should have; lower-case pairs fill the rest by corpus frequency.
    fixed_pos = {row: p for row, (p, _) in fixed_rows.items()}
    fixed_set = set(fixed_pos.values())
    leaders = {item["leads"]: (item["row"], item["weight"])
               for item in pins["fixed_rows"] if "leads" in item}

    placed_estimate = dict(fixed_weight)
    for cat, (row, lead_weight) in leaders.items():
        others = [p for p in members[cat] if p not in pinned]
        top = max(counts[p] for p in others)
        for p in others:
            # Just below the leader for the most frequent, the rest in proportion to their counts.
            placed_estimate[p] = counts[p] * 0.9 * lead_weight / top
    lower_order = sorted((p for p in members[LOWER] if p not in pinned),
                         key=lambda p: (-counts[p], p))
    placed_order = sorted((p for p in placed_estimate if p not in fixed_set),
                          key=lambda p: (-placed_estimate[p], p))

    targets = [(pins["shares"][0]["rows"], pins["shares"][0]["percent"]),
               (pins["shares"][1]["rows"], pins["shares"][1]["percent"])]
    cut1, cut2 = targets[0][0], targets[1][0]
    sum1 = total * targets[0][1] / 100
    sum2 = total * targets[1][1] / 100

    def curve(order_anchors):
        anchors = {row: float(wt) for row, (_, wt) in fixed_rows.items()}
        for i in range(tail_start, n_rows):
            anchors[i] = float(tail_weight)
        anchors.update(order_anchors)
        # Block boundaries are anchors of their own, at first on the straight line (in log) between
        # their neighbours.
        for cut in (cut1, cut2):
            if cut not in anchors:
                a = max(k for k in anchors if k < cut)
                b = min(k for k in anchors if k > cut)
                anchors[cut] = geometric(anchors[a], anchors[b], (cut - a) / (b - a), 1.0)
        w = [0.0] * n_rows
        gammas = (solve_block(w, anchors, 0, cut1 - 1, sum1),
                  solve_block(w, anchors, cut1, cut2 - 1, sum2 - sum1),
                  solve_block(w, anchors, cut2, n_rows - 1, total - sum2))
        return w, gammas

    def arrange(w):
        """Rows in order for the weight curve w."""
        order = [None] * n_rows
        lows = iter(lower_order)
        placed = list(placed_order)
        for i in range(n_rows):
            if i in fixed_pos:
                order[i] = fixed_pos[i]
                continue
            # A placed pair goes where the curve falls to its weight, and before the tail at the
            # latest: the tail's free rows take the least frequent lower-case pairs.
            if placed and (placed_estimate[placed[0]] >= w[i] or i >= tail_start - len(placed)):
                order[i] = placed.pop(0)
            else:
                order[i] = next(lows)
        rest = list(lows)
        if rest or placed:
            sys.exit("arrangement left pairs over")
        return order

    # Placing pairs moves the anchors, which moves the curve; a few rounds settle the anchors (the
    # capital pairs may still trade places with lower-case neighbours, which changes nothing).
    def pin_anchors(order):
        return {i: float(fixed_weight[p]) for i, p in enumerate(order) if p in fixed_weight}

    w, gammas = curve({})
    order = arrange(w)
    for _ in range(20):
        w, gammas = curve(pin_anchors(order))
        new_order = arrange(w)
        settled = pin_anchors(new_order) == pin_anchors(order)
        order = new_order
        if settled:
            break
    else:
        sys.exit("the pinned rows did not settle")
    w, gammas = curve(pin_anchors(order))
    log("curvature per block (1 = geometric between anchors): "
        + ", ".join(f"{g:.3f}" for g in gammas))

    # Integer weights: round, keep rows before the tail above the tail weight, then move single
    # units on free rows (never past a neighbour, so the order holds) until the block sums and the
    # total are exact.
    anchored = {i for i in range(n_rows) if i in fixed_rows or i >= tail_start
                or order[i] in fixed_weight}
    weights = [int(round(x)) for x in w]
    for i in range(tail_start):
        weights[i] = max(weights[i], tail_weight + 1)
    for i in range(1, n_rows):
        if i not in anchored:
            weights[i] = min(weights[i], weights[i - 1])
    # A category's leader stays strictly the heaviest of its category.
    for cat, (row, lead_weight) in leaders.items():
        for i in range(row + 1, n_rows):
            if category(order[i]) == cat and weights[i] >= lead_weight and i not in anchored:
                weights[i] = lead_weight - 1
    for i in range(1, n_rows):
        if weights[i] > weights[i - 1]:
            sys.exit(f"order broken at row {i} before correction")

    def lead_ok(i, new):
        cat = category(order[i])
        if cat in leaders and i > leaders[cat][0]:
            return new < leaders[cat][1]
        return True

    def correct(lo, hi, want):
        delta = want - sum(weights[lo:hi + 1])
        rows = sorted((i for i in range(lo, hi + 1) if i not in anchored),
                      key=lambda i: -weights[i])
        while delta:
            moved = False
            for i in rows:
                if delta > 0 and weights[i] + 1 <= weights[i - 1] and lead_ok(i, weights[i] + 1):
                    weights[i] += 1
                    delta -= 1
                    moved = True
                elif (delta < 0 and i + 1 < n_rows and weights[i] - 1 >= weights[i + 1]
                      and (i >= tail_start or weights[i] - 1 > tail_weight)):
                    weights[i] -= 1
                    delta += 1
                    moved = True
                if not delta:
                    break
            if not moved:
                sys.exit(f"rows {lo}..{hi} cannot be corrected by {delta}")

    want1 = round(sum1)
    want2 = round(sum2)
    correct(0, cut1 - 1, want1)
    correct(cut1, cut2 - 1, want2 - want1)
    correct(cut2, n_rows - 1, total - want2)

    rows = list(zip(order, weights))
    weight_of = dict(rows)
    verify(rows, weight_of, pins, readings, fixed_rows, fixed_weight, forbidden, leaders, counts)
    write_sources(rows, args.out, len(files), args.corpus)


def verify(rows, weight_of, pins, readings, fixed_rows, fixed_weight, forbidden, leaders, counts):
    n = len(rows)
    total = sum(w for _, w in rows)
    problems = []

    def need(ok, what):
        if not ok:
            problems.append(what)

    need(n == pins["rows"], f"{n} rows")
    need(total == pins["total"], f"total {total}")
    need(len(weight_of) == n, "a pair occurs twice")
    need(all(rows[i][1] >= rows[i + 1][1] for i in range(n - 1)), "not sorted")
    cats = Counter(category(p) for p, _ in rows)
    for cat, k in pins["categories"].items():
        need(cats[cat] == k, f"{cat}: {cats[cat]} rows")
    tail_weight, tail_rows = pins["tail"]["weight"], pins["tail"]["rows"]
    need(min(w for _, w in rows) == tail_weight, "smallest weight")
    need(sum(1 for _, w in rows if w == tail_weight) == tail_rows, "tail length")
    for row, (p, wt) in fixed_rows.items():
        need(rows[row] == (p, wt), f"row {row} is {show(rows[row][0])} {rows[row][1]}")
    for p, wt in fixed_weight.items():
        need(weight_of.get(p) == wt, f"{p} weight {weight_of.get(p)}")
    for p in forbidden:
        need(p not in weight_of, f"{show(p)} present")
    for cat, (row, wt) in leaders.items():
        need(all(w < wt for i, (p, w) in enumerate(rows) if category(p) == cat and i != row),
             f"{cat} leader")
    for p, _ in rows:
        a, b = p
        need(a not in (0xA8, 0xB8) and b not in (0xA8, 0xB8), "Ё or ё")
        need(all(0x41 <= x <= 0x5A or x >= 0xC0 for x in p), f"not a letter pair: {p}")
    for share in pins["shares"]:
        k = share["rows"]
        pct = 100 * sum(w for _, w in rows[:k]) / total
        need(round(pct, 1) == share["percent"], f"first {k} rows carry {pct:.3f} %")
        log(f"measured: first {k} rows carry {pct:.3f} % of the total")
    for ex in pins["examples"]:
        data = example_bytes(ex, readings)
        got = [score(data, r, weight_of, readings) for r in range(4)]
        need(got == ex["scores"], f"example {ex['text']!r} ({ex['encoding']}): {got}")
        log(f"example {ex['text']!r} in {ex['encoding']}: scores {got}")

    log(f"measured: {n} rows, total {total}, largest {rows[0][1]} ({show(rows[0][0])}), "
        f"smallest {rows[-1][1]} in the last {sum(1 for _, w in rows if w == tail_weight)} rows")
    log("measured: categories " + ", ".join(f"{c} {cats[c]}" for c in pins["categories"]))
    log(f"measured: reading 2 shares {overlap(set(weight_of), readings)} pairs with reading 1")
    log("rows (index, pair, weight, corpus count):")
    for i, (p, w) in enumerate(rows):
        log(f"  {i:3d} {show(p)} {w:6d} {counts.get(p, 0):6d}")
    if problems:
        sys.exit("table does not hold: " + "; ".join(problems))


def c_byte(b):
    return f"0x{b:02X}"


def write_sources(rows, out, nfiles, corpus):
    header = os.path.join(out, "DigramTable.h")
    source = os.path.join(out, "DigramTable.cpp")
    stamp = ("// Generated by tools/digram/gen_digram_table.py from the Russian texts of Debian's\n"
             f"// fortunes-ru package ({nfiles} files of {corpus}) and tools/digram/pins.json.\n"
             "// Edit those, not this file.\n")
    with open(header, "w", encoding="utf-8", newline="\n") as f:
        f.write(stamp)
        f.write("#pragma once\n\n#include <array>\n#include <cstddef>\n#include <cstdint>\n\n")
        f.write("namespace vorn {\n\n")
        f.write("// A letter pair in Windows-1251 and its weight: rows ranked by the pair's corpus\n")
        f.write("// frequency, weights fitted through the pinned rows.\n")
        f.write("struct TDigramRow {\n    std::uint8_t First;\n    std::uint8_t Second;\n"
                "    std::int32_t Weight;\n};\n\n")
        f.write(f"inline constexpr std::size_t kDigramRows = {len(rows)};\n")
        f.write("// The weight of the first row, the largest; bounds the sums a scorer accumulates.\n")
        f.write(f"inline constexpr std::int32_t kMaxDigramWeight = {rows[0][1]};\n\n")
        f.write("// Heaviest first; no pair twice.\n")
        f.write("extern const std::array<TDigramRow, kDigramRows> DigramTable;\n\n")
        f.write("} // namespace vorn\n")
    with open(source, "w", encoding="utf-8", newline="\n") as f:
        f.write(stamp)
        f.write('#include "analysis/DigramTable.h"\n\nnamespace vorn {\n\n')
        f.write("constexpr std::array<TDigramRow, kDigramRows> DigramTable = {{\n")
        # Padded as clang-format aligns the trailing comments.
        cells = [f"{{{c_byte(p[0])}, {c_byte(p[1])}, {w}}}," for p, w in rows]
        width = max(len(c) for c in cells)
        for i, ((p, _), cell) in enumerate(zip(rows, cells)):
            f.write(f"    {cell:<{width}} // {i} {show(p)}\n")
        f.write("}};\n\n")
        f.write("namespace {\n\n")
        f.write("constexpr bool IsSortedByWeight() {\n"
                "    for (std::size_t i = 1; i < DigramTable.size(); ++i)\n"
                "        if (DigramTable[i - 1].Weight < DigramTable[i].Weight)\n"
                "            return false;\n"
                "    return true;\n}\n\n")
        f.write("constexpr std::int64_t TotalWeight() {\n"
                "    std::int64_t sum = 0;\n"
                "    for (const TDigramRow& row : DigramTable)\n"
                "        sum += row.Weight;\n"
                "    return sum;\n}\n\n")
        f.write("static_assert(IsSortedByWeight(), \"rows are heaviest first\");\n")
        f.write("static_assert(DigramTable[0].Weight == kMaxDigramWeight, \"the first row is the "
                "heaviest\");\n")
        f.write(f"static_assert(TotalWeight() == {sum(w for _, w in rows)}, \"weights add up to the "
                "total the scores are shares of\");\n\n")
        f.write("} // namespace\n\n} // namespace vorn\n")


if __name__ == "__main__":
    main()
