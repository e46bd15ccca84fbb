#!/usr/bin/env python3
"""Makes a corpus of Russian MIME messages, clean and damaged, for measuring vorn repair.

Texts come from Debian's fortunes-ru (/usr/share/games/fortunes/ru/*.u8) and names from the
word list of hunspell-ru (/usr/share/hunspell/ru_RU.dic). Every message is written as a mail
client would write it (koi8-r, windows-1251 or utf-8; 8bit, quoted-printable or base64; CR LF or
LF; Subject and From as encoded words B or Q split anywhere between characters, or as raw 8-bit),
then damaged in one of the ways mail is damaged. Beside each message NAME.eml, NAME.json holds
what a mail reader should show once it is repaired: the tree of types, each text part, the
Subject, the display names, the attachments' names and bytes.

usage: make_corpus.py OUT_DIR [--count N] [--seed S]
"""
import argparse
import base64
import glob
import hashlib
import json
import os
import quopri
import random

FORTUNES = "/usr/share/games/fortunes/ru"
WORDS = "/usr/share/hunspell/ru_RU.dic"

KINDS = [
    "clean",
    "wrong-label",        # windows-1251 bytes labelled koi8-r, and back
    "missing-label",      # no charset, iso-8859-1 or us-ascii over Cyrillic bytes
    "converted-twice",    # koi8-r through the koi8-r-to-windows-1251 table twice, and back
    "utf8-mojibake",      # UTF-8 read as windows-1251 or windows-1252, written again as UTF-8
    "header-word-label",  # a Subject word's charset label is wrong
    "header-raw",         # a raw 8-bit Subject and From in another charset than the body
    "plain-only",         # the plain alternative damaged, the HTML one clean
]


def table(codec):
    """A single-byte charset's characters by byte, undefined bytes as the C1 control of their
    value (as Windows reads them)."""
    chars = []
    for b in range(256):
        try:
            chars.append(bytes([b]).decode(codec))
        except UnicodeDecodeError:
            chars.append(chr(b))
    return chars


CP1251 = table("cp1251")
CP1252 = table("cp1252")
KOI8R = table("koi8-r")


def read_as(data, chars):
    return "".join(chars[b] for b in data)


def load_fortunes():
    texts = []
    for path in sorted(glob.glob(os.path.join(FORTUNES, "*.u8"))):
        with open(path, encoding="utf-8", errors="replace") as f:
            for chunk in f.read().split("\n%\n"):
                chunk = chunk.strip("\n")
                if not chunk or "\ufffd" in chunk:
                    continue
                letters = sum(1 for c in chunk if "\u0400" <= c <= "\u04ff")
                if letters < 20:
                    continue
                try:  # in every charset a message is written in, and readable twice over
                    chunk.encode("koi8-r")
                    chunk.encode("cp1251")
                except UnicodeEncodeError:
                    continue
                texts.append(chunk.replace("\t", "    "))
    return texts


def load_words():
    words = []
    with open(WORDS, encoding="utf-8") as f:
        next(f)
        for line in f:
            w = line.split("/")[0].strip()
            if 4 <= len(w) <= 10 and w.isalpha() and all("\u0430" <= c <= "\u044f" or c == "ё" for c in w):
                words.append(w)
    return words


def encode_words(text, charset, q, rnd, whole=False):
    """text as encoded words in charset, split at random places between characters (whole: one
    word, as clients write a display name, which Python's reader shows with a blank at every
    split)."""
    out = []
    pieces = []
    at = 0
    while at < len(text):
        n = len(text) if whole else rnd.randint(3, 18)
        pieces.append(text[at:at + n])
        at += n
    for piece in pieces:
        data = piece.encode(charset)
        if q:
            enc = "".join(
                chr(b) if (chr(b).isalnum() and b < 128) else ("_" if b == 32 else "=%02X" % b)
                for b in data)
            out.append("=?%s?Q?%s?=" % (charset, enc))
        else:
            out.append("=?%s?B?%s?=" % (charset, base64.b64encode(data).decode()))
    return out


def byte_words(data, label, q, rnd, whole=False):
    """Bytes as encoded words under a label, split at random bytes (as a client that counts bytes
    does)."""
    out = []
    at = 0
    while at < len(data):
        n = len(data) if whole else rnd.randint(4, 24)
        piece = data[at:at + n]
        at += n
        if q:
            enc = "".join(chr(b) if (chr(b).isalnum() and b < 128) else ("_" if b == 32 else "=%02X" % b)
                          for b in piece)
            out.append("=?%s?Q?%s?=" % (label, enc))
        else:
            out.append("=?%s?B?%s?=" % (label, base64.b64encode(piece).decode()))
    return out


def fold_words(name, words, eol):
    line = name + ":"
    lines = []
    for w in words:
        if len(line) + 1 + len(w) > 76 and line != name + ":":
            lines.append(line)
            line = ""
        line += " " + w
    lines.append(line)
    return (eol).join(lines) + eol


def body_bytes(text, charset, cte, eol):
    data = text.replace("\n", eol).encode(charset)
    if cte == "base64":
        b = base64.encodebytes(data).decode().replace("\n", eol)
        return b.encode()
    if cte == "quoted-printable":
        q = quopri.encodestring(data.replace(b"\r\n", b"\n")).decode("ascii")
        return q.replace("\n", eol).encode()
    return data + (eol.encode() if not data.endswith(eol.encode()) else b"")


def html_of(text, charset):
    paras = "".join("<p>%s</p>\n" % line.replace("&", "&amp;").replace("<", "&lt;")
                    for line in text.split("\n") if line.strip())
    return ("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=%s\">"
            "</head>\n<body>\n%s</body></html>\n" % (charset, paras))


class Message:
    def __init__(self, rnd, fortunes, words):
        self.rnd = rnd
        self.fortunes = fortunes
        self.words = words

    def text(self, lo, hi):
        return "\n".join(self.rnd.choice(self.fortunes) for _ in range(self.rnd.randint(lo, hi))) + "\n"

    def name(self):
        return " ".join(self.rnd.choice(self.words).capitalize() for _ in range(2))


def damage_bytes(kind, text, charset, rnd):
    """The bytes and label a text part ends up with under a damage kind, written in charset."""
    data = text.encode(charset)
    if kind in ("clean", "header-word-label", "header-raw"):
        return data, charset
    if kind == "wrong-label":
        if charset == "utf-8":
            charset = "windows-1251"
            data = text.encode(charset)
        return data, ("koi8-r" if charset == "windows-1251" else "windows-1251")
    if kind == "missing-label":
        return data, rnd.choice([None, "iso-8859-1", "us-ascii"])
    if kind == "converted-twice":
        # The text in the label's charset once more through the table from the other one.
        if charset == "windows-1251":
            return read_as(data, KOI8R).encode("cp1251"), "windows-1251"
        if charset == "koi8-r":
            try:
                return read_as(data, CP1251).encode("koi8-r"), "koi8-r"
            except UnicodeEncodeError:  # a letter the table cannot take back: the other way
                pass
        data = text.encode("windows-1251")
        return read_as(data, KOI8R).encode("cp1251"), "windows-1251"
    if kind == "utf8-mojibake":
        raw = text.encode("utf-8")
        chars = CP1251 if rnd.random() < 0.6 else CP1252
        return read_as(raw, chars).encode("utf-8"), "utf-8"
    raise ValueError(kind)


def make_message(m, kind, index):
    rnd = m.rnd
    eol = rnd.choice(["\r\n", "\n"])
    charset = rnd.choice(["koi8-r", "windows-1251", "utf-8"])
    if kind in ("converted-twice",) and charset == "utf-8":
        charset = rnd.choice(["koi8-r", "windows-1251"])
    shape = rnd.choice(["plain", "alternative", "mixed", "nested", "reply"])
    body_damage = kind
    if kind == "plain-only":
        shape = rnd.choice(["alternative", "nested"])
        body_damage = rnd.choice(["wrong-label", "converted-twice", "utf8-mojibake"])
        if body_damage == "converted-twice" and charset == "utf-8":
            charset = rnd.choice(["koi8-r", "windows-1251"])
    expected = {"kind": kind, "texts": [], "attachments": [], "types": []}
    boundary_n = [0]

    def boundary():
        boundary_n[0] += 1
        return "----=_Part_%d_%08x" % (boundary_n[0], rnd.getrandbits(32))

    def text_part(ctype, text, part_charset, damaged=True, filename=None):
        cte = rnd.choice(["8bit", "quoted-printable", "base64"])
        if ctype == "text/html":
            shown = html_of(text, part_charset)
        else:
            shown = text
        if damaged:
            data, label = damage_bytes(body_damage, shown, part_charset, rnd)
        else:
            data, label = shown.encode(part_charset), part_charset
        if ctype == "text/html" and label != part_charset:
            # A client writes the meta tag with the label it writes.
            data = data.replace(("charset=%s" % part_charset).encode(), ("charset=%s" % (label or part_charset)).encode())
        body = body_bytes_raw(data, cte, eol)
        head = "Content-Type: %s" % ctype
        if label:
            head += "; charset=%s" % (label if rnd.random() < 0.5 else '"%s"' % label)
        head += eol
        if filename:
            head += "Content-Disposition: attachment; filename*=%s''%s%s" % (
                part_charset, "".join("%%%02X" % b for b in filename.encode(part_charset)), eol)
            expected["attachments"].append({"filename": filename})
        head += "Content-Transfer-Encoding: %s%s" % (cte, eol)
        expected["types"].append(ctype)
        expected["texts"].append(shown)
        return (head + eol).encode() + body

    def binary_part():
        data = bytes(rnd.getrandbits(8) for _ in range(rnd.randint(200, 3000)))
        fname = m.rnd.choice(m.words) + ".pdf"
        expected["types"].append("application/pdf")
        q = rnd.random() < 0.5
        if q:
            name = "=?utf-8?B?%s?=" % base64.b64encode(fname.encode("utf-8")).decode()
        else:
            name = fname
        expected["attachments"].append({"filename": fname, "sha256": hashlib.sha256(data).hexdigest()})
        head = ("Content-Type: application/pdf; name=\"%s\"%s"
                "Content-Disposition: attachment; filename=\"%s\"%s"
                "Content-Transfer-Encoding: base64%s%s" % (name, eol, name, eol, eol, eol))
        return head.encode() + base64.encodebytes(data).replace(b"\n", eol.encode())

    def multipart(subtype, parts):
        b = boundary()
        expected["types"].insert(len(expected["types"]) - len(parts_types[-1]), "multipart/" + subtype) if False else None
        out = ("Content-Type: multipart/%s; boundary=\"%s\"%s%s" % (subtype, b, eol, eol)).encode()
        out += ("This is a multi-part message in MIME format." + eol).encode()
        for p in parts:
            # The line end before a delimiter is the delimiter's, not the part's.
            out += ("--" + b + eol).encode() + p + eol.encode()
        out += ("--" + b + "--" + eol).encode()
        return out

    def body_bytes_raw(data, cte, eol):
        data = data.replace(b"\r\n", b"\n").replace(b"\n", eol.encode())
        if cte == "base64":
            return base64.encodebytes(data).replace(b"\n", eol.encode())
        if cte == "quoted-printable":
            return quopri.encodestring(data.replace(b"\r\n", b"\n")).replace(b"\n", eol.encode())
        return data if data.endswith(eol.encode()) else data + eol.encode()

    parts_types = [[]]
    text = m.text(1, 4)
    if shape == "reply":
        quoted = "\n".join("> " + line for line in m.text(1, 2).split("\n") if line)
        text = text + "\n" + m.name() + " пишет:\n" + quoted + "\n"
    types_before = []
    if shape in ("plain", "reply"):
        body = text_part("text/plain", text, charset)
        top_head, top_body = body.split((eol + eol).encode(), 1)
        content = None
    else:
        expected["types"].append("multipart/" + ("alternative" if shape == "alternative" else "mixed"))
        if shape == "alternative":
            p1 = text_part("text/plain", text, charset)
            p2 = text_part("text/html", text, charset, damaged=(kind != "plain-only"))
            content = multipart("alternative", [p1, p2])
        else:
            if shape == "nested":
                expected["types"].append("multipart/alternative")
                p1 = text_part("text/plain", text, charset)
                p2 = text_part("text/html", text, charset, damaged=(kind != "plain-only"))
                alt = multipart("alternative", [p1, p2])
                parts = [alt]
            else:
                parts = [text_part("text/plain", text, charset)]
            parts.append(binary_part())
            other = {"koi8-r": "windows-1251", "windows-1251": "koi8-r", "utf-8": "koi8-r"}[charset]
            parts.append(text_part("text/plain", m.text(1, 2), other, damaged=False,
                                   filename=rnd.choice(m.words) + ".txt"))
            content = multipart("mixed", parts)
        top_head, top_body = content.split((eol + eol).encode(), 1)
    # The headers.
    subject = "Re: " + " ".join(rnd.choice(m.words) for _ in range(rnd.randint(2, 6))) if shape == "reply" \
        else " ".join(rnd.choice(m.words) for _ in range(rnd.randint(2, 6))).capitalize()
    sender = m.name()
    receiver = m.name()
    expected["subject"] = subject
    expected["from"] = sender
    expected["to"] = receiver
    head = ""
    head += "Return-Path: <sender@example.org>" + eol
    head += "Received: from mx.example.org (mx.example.org [192.0.2.1])" + eol + "\tby mail.example.net; Sat, 2 Jan 2027 10:00:00 +0300" + eol
    head += "Message-ID: <%d.%08x@example.org>%s" % (index, rnd.getrandbits(32), eol)
    head += "Date: Sat, 2 Jan 2027 10:00:00 +0300" + eol
    head += "MIME-Version: 1.0" + eol
    hdr_charset = charset if rnd.random() < 0.7 else rnd.choice(["koi8-r", "windows-1251", "utf-8"])
    head_bytes = head.encode()
    q = rnd.random() < 0.4
    if kind == "header-raw":
        raw_cs = {"koi8-r": "windows-1251", "windows-1251": "koi8-r", "utf-8": "koi8-r"}[charset]
        subj_line = b"Subject: " + subject.encode(raw_cs) + eol.encode()
        from_line = b"From: " + sender.encode(raw_cs) + b" <sender@example.org>" + eol.encode()
    else:
        words = encode_words(subject if not subject.startswith("Re: ") else subject[4:], hdr_charset, q, rnd)
        if subject.startswith("Re: "):
            words = ["Re:"] + words
        if kind == "header-word-label":
            # The words' bytes in windows-1251 under koi8-r, or the other way round.
            wrong_cs, real_cs = rnd.choice([("koi8-r", "windows-1251"), ("windows-1251", "koi8-r")])
            words = [w if w == "Re:" else w for w in encode_words(subject if not subject.startswith("Re: ") else subject[4:], real_cs, q, rnd)]
            words = [w.replace("=?%s?" % real_cs, "=?%s?" % wrong_cs) for w in words]
            if subject.startswith("Re: "):
                words = ["Re:"] + words
        subj_line = fold_words("Subject", words, eol).encode()
        from_words = encode_words(sender, hdr_charset, rnd.random() < 0.4, rnd,
                                  whole=rnd.random() < 0.7)
        from_line = fold_words("From", from_words + ["<sender@example.org>"], eol).encode()
    to_words = encode_words(receiver, hdr_charset, False, rnd, whole=rnd.random() < 0.7)
    to_line = fold_words("To", to_words + ["<receiver@example.net>"], eol).encode()
    copy = m.name()
    expected["cc"] = copy
    cc_line = fold_words("Cc", encode_words(copy, hdr_charset, False, rnd, whole=True) +
                         ["<copy@example.net>,", "plain@example.net"], eol).encode()
    if body_damage in ("wrong-label", "missing-label", "utf8-mojibake") and rnd.random() < 0.5:
        # The client that damaged the body wrote the headers' words the same way.
        text = subject[4:] if subject.startswith("Re: ") else subject
        data, label = damage_bytes(body_damage, text, charset if charset != "utf-8" or body_damage == "utf8-mojibake" else "windows-1251", rnd)
        words = byte_words(data, label or "iso-8859-1", q, rnd)
        if subject.startswith("Re: "):
            words = ["Re:"] + words
        subj_line = fold_words("Subject", words, eol).encode()
        data, label = damage_bytes(body_damage, sender, charset if charset != "utf-8" or body_damage == "utf8-mojibake" else "windows-1251", rnd)
        from_line = fold_words("From", byte_words(data, label or "iso-8859-1", False, rnd, whole=True) +
                               ["<sender@example.org>"], eol).encode()
    if kind == "header-raw" and rnd.random() < 0.5:
        raw_cs = {"koi8-r": "windows-1251", "windows-1251": "koi8-r", "utf-8": "koi8-r"}[charset]
        from_line = b'From: "' + sender.encode(raw_cs) + b'" <sender@example.org>' + eol.encode()
    message = (head_bytes + from_line + to_line + cc_line + subj_line + top_head + (eol + eol).encode() +
               top_body)
    return message, expected


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("out")
    ap.add_argument("--count", type=int, default=60, help="messages per damage kind")
    ap.add_argument("--seed", type=int, default=2027)
    args = ap.parse_args()
    rnd = random.Random(args.seed)
    m = Message(rnd, load_fortunes(), load_words())
    index = 0
    for kind in KINDS:
        folder = os.path.join(args.out, kind)
        os.makedirs(folder, exist_ok=True)
        for n in range(args.count):
            index += 1
            while True:  # a text that a damage cannot be made of (a letter a table lacks): another
                try:
                    message, expected = make_message(m, kind, index)
                    break
                except UnicodeEncodeError:
                    continue
            name = os.path.join(folder, "%04d" % n)
            with open(name + ".eml", "wb") as f:
                f.write(message)
            with open(name + ".json", "w", encoding="utf-8") as f:
                json.dump(expected, f, ensure_ascii=False)
    print("corpus: %d messages in %d kinds under %s" % (index, len(KINDS), args.out))


if __name__ == "__main__":
    main()
