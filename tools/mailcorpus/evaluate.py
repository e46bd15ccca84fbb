#!/usr/bin/env python3
"""Runs vorn repair over a corpus made by make_corpus.py and judges each result as a mail reader
shows it (Python's email package, default policy): every text part, the Subject and the display
names of From, To and Cc exactly as written, the attachments' names as written and their bytes
unchanged, each HTML part's meta charset equal to its label, every header line legal (ASCII or
UTF-8, at most 998 bytes), the same tree of types; a clean message byte for byte (unless --to
converts it). Prints a table
of damage kind by share repaired.

usage: evaluate.py VORN CORPUS_DIR [--to CHARSET] [--show N]
"""
import argparse
import concurrent.futures
import email
import glob
import hashlib
import json
import os
import re
import subprocess
from email import policy

META = re.compile(rb"<meta[^>]*charset\s*=\s*[\"']?([A-Za-z0-9_.:-]+)", re.I)


def unescape(text):
    """A header value Python read from raw bytes as surrogates: those bytes as UTF-8."""
    try:
        return text.encode("utf-8", "surrogateescape").decode("utf-8")
    except UnicodeError:
        return text


def normal_html(text):
    return re.sub(r"charset=[A-Za-z0-9_.:\"-]+", "charset=*", text)


def judge(original, repaired, expected, converted):
    """The list of what is wrong with the repaired message (empty: repaired)."""
    wrong = []
    if expected["kind"] == "clean" and repaired != original and not converted:
        wrong.append("clean message changed")
    msg = email.message_from_bytes(repaired, policy=policy.default)
    types = [p.get_content_type() for p in msg.walk()]
    if types != expected["types"]:
        wrong.append("tree %s != %s" % (types, expected["types"]))
        return wrong
    texts = []
    names = []
    for part in msg.walk():
        for name, value in part._headers:
            for line in (name + ": " + value).split("\n"):
                raw = line.rstrip("\r").encode("utf-8", "surrogateescape")
                if len(raw) > 998:
                    wrong.append("header line of %d bytes" % len(raw))
                try:
                    raw.decode("utf-8")
                except UnicodeDecodeError:
                    wrong.append("raw 8-bit header %s" % name)
        if part.is_multipart():
            continue
        ctype = part.get_content_type()
        filename = part.get_filename()
        if filename is not None:
            names.append(unescape(filename))
        if ctype.startswith("text/"):
            try:
                text = part.get_content().replace("\r\n", "\n")
            except (LookupError, UnicodeError) as e:
                wrong.append("text part unreadable: %s" % e)
                text = None
            texts.append(text)
            if ctype == "text/html":
                payload = part.get_payload(decode=True)
                meta = META.search(payload)
                label = part.get_content_charset()
                if meta and (label is None or meta.group(1).decode().lower() != label.lower()):
                    wrong.append("meta charset %s under label %s" % (meta.group(1).decode(), label))
        else:
            data = part.get_payload(decode=True)
            for a in expected["attachments"]:
                if a.get("filename") == unescape(filename or "") and "sha256" in a:
                    if hashlib.sha256(data).hexdigest() != a["sha256"]:
                        wrong.append("attachment %s changed" % a["filename"])
    for got, want, n in zip(texts, expected["texts"], range(len(texts))):
        if got is None:
            continue
        want = want.replace("\r\n", "\n")
        if want.startswith("<html>"):
            got, want = normal_html(got), normal_html(want)
        if got != want:
            wrong.append("text part %d differs: %r" % (n + 1, got[:60]))
    want_names = [a["filename"] for a in expected["attachments"]]
    if names != want_names:
        wrong.append("file names %s != %s" % (names, want_names))
    subject = unescape(str(msg["subject"]))
    if subject != expected["subject"]:
        wrong.append("Subject %r" % subject)
    # A clean message as it came shows its names as its sender wrote them (Python's reader shows
    # a blank where a name's encoded words are cut inside a word).
    fields = () if expected["kind"] == "clean" and repaired == original else ("from", "to", "cc")
    for field in fields:
        try:
            shown = unescape(msg[field].addresses[0].display_name)
        except (IndexError, AttributeError, TypeError):
            shown = None
        if field in expected and shown != expected[field]:
            wrong.append("%s %r" % (field, shown))
    return wrong


def run_one(args):
    vorn, path, to = args
    with open(path, "rb") as f:
        original = f.read()
    with open(path[:-4] + ".json", encoding="utf-8") as f:
        expected = json.load(f)
    command = [vorn, "repair"] + (["--to", to] if to else []) + [path]
    done = subprocess.run(command, capture_output=True)
    repaired = done.stdout if done.returncode in (0, 3) else original
    wrong = judge(original, repaired, expected, bool(to))
    if done.returncode not in (0, 3):
        wrong.append("exit %d: %s" % (done.returncode, done.stderr.decode(errors="replace").strip()))
    elif done.returncode == 3:
        wrong.append("unsure: " + done.stderr.decode(errors="replace").strip())
    return expected["kind"], path, wrong, repaired == original


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("vorn")
    ap.add_argument("corpus")
    ap.add_argument("--to")
    ap.add_argument("--show", type=int, default=3, help="failures shown per kind")
    args = ap.parse_args()
    paths = sorted(glob.glob(os.path.join(args.corpus, "*", "*.eml")))
    results = {}
    shown = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
        for kind, path, wrong, same in pool.map(run_one, [(args.vorn, p, args.to) for p in paths]):
            r = results.setdefault(kind, [0, 0, 0])
            r[0] += 1
            r[1] += not wrong
            r[2] += same
            if wrong and shown.get(kind, 0) < args.show:
                shown[kind] = shown.get(kind, 0) + 1
                print("%s: %s" % (path, "; ".join(wrong)[:400]))
    print()
    print("| damage | messages | repaired | byte for byte |")
    print("|---|---:|---:|---:|")
    total = [0, 0]
    for kind, (n, ok, same) in results.items():
        print("| %s | %d | %.1f %% | %.1f %% |" % (kind, n, 100.0 * ok / n, 100.0 * same / n))
        if kind != "clean":
            total[0] += n
            total[1] += ok
    if total[0]:
        print("| all damaged | %d | %.1f %% | |" % (total[0], 100.0 * total[1] / total[0]))


if __name__ == "__main__":
    main()
