#!/usr/bin/env python3
"""A folder of small Russian messages for timing `vorn repair -i` against `vorn analyze`.

usage: make-mail-folder.py FOLDER [COUNT] [DAMAGED_EVERY] [MIN-MAX]

Writes COUNT messages (default 20000) of about 1 KiB (bodies of MIN to MAX bytes, spread evenly,
when given), one file each as in a Maildir's cur/, from
the fortunes-ru quotations: half in koi8-r, half in Windows-1251, and every DAMAGED_EVERY-th
(default 10) a koi8-r text converted once more from Windows-1251 to koi8-r, which `vorn repair`
undoes. The folder is emptied first. The same arguments give the same files.
"""
import glob
import os
import random
import sys

FORTUNES = "/usr/share/games/fortunes/ru"


def quotations():
    texts = []
    for path in sorted(glob.glob(os.path.join(FORTUNES, "*"))):
        if path.endswith((".dat", ".u8")) or os.path.islink(path):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            for piece in f.read().split("\n%\n"):
                piece = piece.strip()
                if len(piece) >= 200 and sum(c.isascii() for c in piece) < len(piece) // 2:
                    texts.append(piece)
    if not texts:
        sys.exit(f"no quotations in {FORTUNES}: install fortunes-ru (tools/install-deps.sh)")
    return texts


def encode(text, charset):
    return text.encode(charset, errors="replace")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    damaged_every = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    sizes = [int(n) for n in sys.argv[4].split("-")] if len(sys.argv) > 4 else None
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    texts = quotations()
    rng = random.Random(2026)
    for i in range(count):
        body = ""
        if sizes:
            size = rng.randint(sizes[0], sizes[1])
            while len(body) < size:
                body += rng.choice(texts) + "\n\n"
            body = body[:size]
        while len(body) < 900 and not sizes:
            body += rng.choice(texts) + "\n\n"
        if i % damaged_every == damaged_every - 1:
            # Vorn-R bytes taken for Windows-1251 and converted to Vorn-R again.
            charset = "koi8-r"
            data = encode(encode(body, "koi8_r").decode("cp1251", errors="replace"), "koi8_r")
        else:
            charset = "koi8-r" if i % 2 == 0 else "windows-1251"
            data = encode(body, "koi8_r" if charset == "koi8-r" else "cp1251")
        head = (f"From: sender{i}@example.org\nTo: reader@example.org\n"
                f"Subject: message {i}\nMessage-ID: <{i}@example.org>\nMIME-Version: 1.0\n"
                f"Content-Type: text/plain; charset={charset}\n\n").encode("ascii")
        name = f"{1700000000 + i}.M{i}P1.bench:2,S"
        with open(os.path.join(folder, name), "wb") as f:
            f.write(head + data)


if __name__ == "__main__":
    main()
