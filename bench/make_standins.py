#!/usr/bin/python3
"""Builds the stand-in corpora of bench/sound_grid_bench.sh in OUT (never in
the repository), each a training and a test file in the record format:

  R8, R52     the Reuters documents with exactly one category, among the 8
              (52) categories most frequent among such training documents;
  Titles      every Reuters document with only its title as text (from the
              SGML originals, matched by document number);
  R8Titles    the R8 documents with only their titles: short single-label
              headlines;
  Titles3     the R8 titles of three close categories (money-fx, interest,
              trade): short headlines in three classes that share words;
  Medline, MedlineK31   the shared Medline files as they are.

  make_standins.py CORPORA OUT"""
import collections
import glob
import html
import os
import re
import shutil
import sys


def records(path):
    """(number, category line, text lines) of every record of a corpus file."""
    with open(path, "rb") as f:
        lines = f.read().split(b"\x1a")[0].decode("cp1250").replace("\r\n", "\n").split("\n")
    out, i = [], 0
    while i < len(lines):
        if lines[i].startswith(".I "):
            number, category = lines[i][3:].strip(), lines[i + 2]
            i += 4
            text = []
            while i < len(lines) and not lines[i].startswith(".I "):
                text.append(lines[i])
                i += 1
            while text and text[-1] == "":
                text.pop()
            out.append((number, category, text))
        else:
            i += 1
    return out


def names(category):
    return [c for c in category.split(";") if c] if ";" in category else [category]


def write(path, items):
    with open(path, "wb") as f:
        for number, category, text in items:
            lines = [".I " + number, ".C", category, ".W"] + [(" " + t if t.startswith(".I ") else t) for t in text]
            f.write(("\r\n".join(lines) + "\r\n").encode("cp1250", "replace"))


def single_label(corpora, out, size):
    train = records(os.path.join(corpora, "ReutersTraining.txt"))
    test = records(os.path.join(corpora, "ReutersTest.txt"))
    counts = collections.Counter(names(c)[0] for _, c, _ in train if len(names(c)) == 1)
    keep = {name for name, _ in counts.most_common(size)}
    pick = lambda rs: [r for r in rs if len(names(r[1])) == 1 and names(r[1])[0] in keep]
    write(os.path.join(out, f"R{size}Training.txt"), pick(train))
    write(os.path.join(out, f"R{size}Test.txt"), pick(test))


def titles(corpora, out):
    """Titles and R8Titles; R8 must be written first."""
    title = {}
    for path in sorted(glob.glob(os.path.join(corpora, "raw", "reuters21578", "reut2-*.sgm"))):
        with open(path, "rb") as f:
            data = f.read().decode("latin-1")
        for block in data.split("</REUTERS>"):
            number = re.search(r'NEWID="(\d+)"', block)
            found = re.search(r"<TITLE>(.*?)</TITLE>", block, re.S)
            if number and found:
                title[number.group(1)] = html.unescape(found.group(1)).replace("\n", " ").strip()
    for part in ("Training", "Test"):
        items = [(n, c, [title[n]]) for n, c, _ in records(os.path.join(corpora, f"Reuters{part}.txt")) if title.get(n)]
        write(os.path.join(out, f"Titles{part}.txt"), items)
        items = [(n, c, [title[n]]) for n, c, _ in records(os.path.join(out, f"R8{part}.txt")) if title.get(n)]
        write(os.path.join(out, f"R8Titles{part}.txt"), items)
        close = {"money-fx", "interest", "trade"}
        write(os.path.join(out, f"Titles3{part}.txt"), [item for item in items if item[1] in close])


def main(corpora, out):
    os.makedirs(out, exist_ok=True)
    single_label(corpora, out, 8)
    single_label(corpora, out, 52)
    titles(corpora, out)
    shutil.copy(os.path.join(corpora, "MedlineTraining.txt"), os.path.join(out, "MedlineTraining.txt"))
    shutil.copy(os.path.join(corpora, "MedlineTest.txt"), os.path.join(out, "MedlineTest.txt"))
    shutil.copy(os.path.join(corpora, "MedlineTrainingK31.txt"), os.path.join(out, "MedlineK31Training.txt"))
    shutil.copy(os.path.join(corpora, "MedlineTestK31.txt"), os.path.join(out, "MedlineK31Test.txt"))
    for part in ("Training", "Test"):
        shutil.copy(os.path.join(corpora, f"Reuters{part}.txt"), os.path.join(out, f"Reuters{part}.txt"))
    shutil.copy(os.path.join(corpora, "english.stop.txt"), os.path.join(out, "english.stop.txt"))


if __name__ == "__main__":
    main(*sys.argv[1:3])
