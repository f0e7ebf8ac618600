#!/usr/bin/env python3
"""Writes a corpus with very many categories in the record format, to
measure what a run needs as the number of categories grows.

    python3 bench/many_categories.py DIR [--categories 20000] [--bytes 4000000] [--seed 1]

writes DIR/ManyTraining.txt and DIR/ManyTest.txt (CR LF, code page 1250
ASCII only), about --bytes bytes together: per category a few training
documents and about every second category a test document, each text drawn
from the category's own words and a shared vocabulary, a few documents with
two categories.
"""
import argparse
import os
import random


def word(rng, length):
    return "".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(length))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dir")
    parser.add_argument("--categories", type=int, default=20000)
    parser.add_argument("--bytes", type=int, default=4000000)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    shared = [word(rng, rng.randint(4, 9)) for _ in range(5000)]
    own = [[word(rng, rng.randint(5, 10)) for _ in range(4)] for _ in range(args.categories)]
    names = ["c%05d" % c for c in range(args.categories)]
    per_category = max(1, args.bytes // args.categories)

    def text(c):
        words = []
        length = 0
        while length < per_category // 4:
            w = rng.choice(own[c]) if rng.random() < 0.4 else rng.choice(shared)
            words.append(w)
            length += len(w) + 1
        return " ".join(words)

    def record(number, categories, body):
        line = categories[0] if len(categories) == 1 else "".join(n + ";" for n in categories)
        return ".I %d\r\n.C\r\n%s\r\n.W\r\n%s\r\n" % (number, line, body)

    os.makedirs(args.dir, exist_ok=True)
    number = 1
    with open(os.path.join(args.dir, "ManyTraining.txt"), "w", newline="") as training, \
            open(os.path.join(args.dir, "ManyTest.txt"), "w", newline="") as test:
        for c in range(args.categories):
            for _ in range(2):
                categories = [names[c]]
                if rng.random() < 0.05:
                    categories.append(names[rng.randrange(args.categories)])
                training.write(record(number, categories, text(c)))
                number += 1
            if c % 2 == 0:
                test.write(record(number, [names[c]], text(c)))
                number += 1


if __name__ == "__main__":
    main()
