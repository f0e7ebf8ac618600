#!/usr/bin/python3
"""Writes N copies of a corpus file one after the other, every record with a
new number (".I 1" up), for the scaling benchmark: the same text N times
over, as one larger corpus.
    make_copies.py SOURCE N TARGET"""
import sys


def main(source, copies, target):
    with open(source, "rb") as f:
        data = f.read().split(b"\x1a")[0]
    lines = data.split(b"\n")
    number = 0
    with open(target, "wb") as out:
        for _ in range(copies):
            for i, line in enumerate(lines):
                if i == len(lines) - 1 and not line:
                    break
                if line.startswith(b".I "):
                    number += 1
                    line = b".I " + str(number).encode() + (b"\r" if line.endswith(b"\r") else b"")
                out.write(line + b"\n")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), sys.argv[3])
