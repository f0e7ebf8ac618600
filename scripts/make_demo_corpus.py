#!/usr/bin/env python3
"""Writes the small demo corpus in data/demo/.

The texts are made up: short news and abstract-like sentences composed from
hand-written word lists, with a fixed seed so that the files come out the same
every time. Files are code page 1250 with CR LF line ends, like the corpora
the program reads.
"""
import pathlib
import random

OUT = pathlib.Path(__file__).resolve().parent.parent / "data" / "demo"

NEWS_TOPICS = {
    "grain": ["wheat", "harvest", "barley", "silos", "farmers", "tonnes", "export", "\u017eitarice", "Osijek", "drought"],
    "crude": ["oil", "barrels", "refinery", "pipeline", "OPEC", "prices", "drilling", "tanker", "na\u0161ta", "Rijeka"],
    "earn": ["profit", "quarter", "dividend", "revenue", "shares", "earnings", "net", "loss", "dobit", "cents"],
    "acq": ["merger", "acquisition", "stake", "takeover", "bid", "shareholders", "offer", "company", "preuzimanje", "deal"],
    "steel": ["steel", "mill", "tonnes", "output", "furnace", "\u010delik", "Sisak", "plant", "orders", "alloy"],
}
NEWS_FILLER = ["the", "a", "of", "in", "said", "and", "to", "for", "on", "by", "with", "was", "it", "its", "at"]

MED_TOPICS = {
    "K1": ["renal", "kidney", "dialysis", "nephron", "urine", "glomerular", "bubreg"],
    "K2": ["cardiac", "heart", "arrhythmia", "ventricular", "myocardial", "\u0161\u010dit", "valve"],
    "K3": ["insulin", "glucose", "diabetes", "pancreas", "islet", "\u0161e\u0107er", "serum"],
    "K4": ["tumor", "carcinoma", "metastasis", "biopsy", "malignant", "cells", "oncology"],
    "K31": ["patients", "study", "clinical", "observed", "cases", "results", "treatment", "\u0111ak"],
}
MED_FILLER = ["the", "of", "in", "and", "were", "was", "with", "to", "a", "by", "these", "from"]


def sentence(rng, topic_words, filler, length):
    words = []
    for _ in range(length):
        pool = topic_words if rng.random() < 0.55 else filler
        words.append(rng.choice(pool))
    words[0] = words[0].capitalize()
    return " ".join(words) + rng.choice([".", ".", ",", ";", "!"])


def news_text(rng, categories, lines):
    words = [w for c in categories for w in NEWS_TOPICS[c]]
    out = []
    for i in range(lines):
        line = sentence(rng, words, NEWS_FILLER, rng.randint(5, 11))
        if i == 0:
            line = line.upper()
        if rng.random() < 0.2:
            line = "  " + line + " (" + str(rng.randint(1, 99)) + " pct)"
        out.append(line)
    return out


def med_text(rng, category, lines):
    words = MED_TOPICS[category] + MED_TOPICS["K31"][:3]
    return [sentence(rng, words, MED_FILLER, rng.randint(6, 12)) for _ in range(lines)]


def record(number, category_line, text):
    lines = [".I " + str(number), ".C", category_line, ".W"]
    lines.extend(text)
    return lines


def news_file(rng, first_number, count, multi_share):
    records = []
    names = list(NEWS_TOPICS)
    number = first_number
    for i in range(count):
        number += rng.randint(1, 7)
        if rng.random() < multi_share:
            cats = rng.sample(names, rng.choice([2, 2, 3]))
            category_line = "".join(c + ";" for c in cats)
        else:
            cats = [names[i % len(names)]]
            category_line = cats[0]
        if i == 5:
            # A record without text: its header comes right after ".W".
            records.append([".I " + str(number), ".C", category_line, ".W"])
            continue
        records.append(record(number, category_line, news_text(rng, cats, rng.randint(1, 5))))
    return records


def med_file(rng, first_number, count):
    records = []
    names = list(MED_TOPICS)
    number = first_number
    for i in range(count):
        number += rng.randint(1, 4)
        category = names[i % len(names)] if i % 3 else "K31"
        records.append((category, record(number, category, med_text(rng, category, rng.randint(1, 4)))))
    return records


def write(name, records):
    lines = [line for rec in records for line in rec]
    data = "".join(line + "\r\n" for line in lines).encode("cp1250")
    (OUT / name).write_bytes(data)


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    rng = random.Random(1250)
    write("ReutersTraining.txt", news_file(rng, 100, 48, 0.25))
    write("ReutersTest.txt", news_file(rng, 900, 22, 0.3))
    med_train = med_file(rng, 1, 36)
    med_test = med_file(rng, 400, 18)
    write("MedlineTraining.txt", [r for _, r in med_train])
    write("MedlineTest.txt", [r for _, r in med_test])
    write("MedlineTrainingK31.txt", [r for c, r in med_train if c != "K31"])
    write("MedlineTestK31.txt", [r for c, r in med_test if c != "K31"])
    stop = ["a", "an", "and", "at", "by", "for", "from", "in", "it", "its", "of", "on", "said",
            "the", "these", "to", "was", "were", "with", "i", "u", "na", "je"]
    (OUT / "english.stop.txt").write_bytes("".join(w + "\r\n" for w in stop).encode("cp1250"))


if __name__ == "__main__":
    main()
