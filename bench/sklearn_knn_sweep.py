#!/usr/bin/python3
"""scikit-learn baseline for the k sweep: TfidfVectorizer and one
NearestNeighbors search (brute force, Euclidean) for the largest k, then a
majority vote and micro and macro F1 (sklearn.metrics, multi-label) for every
k from 1 to K. Prints the time of reading, fitting, searching and scoring
(imports excluded)."""
import sys
import time
import warnings
from collections import Counter

from corpus_reader import read_corpus


def main(training, test, stop_words, k_max):
    from sklearn.feature_extraction.text import TfidfVectorizer
    from sklearn.metrics import f1_score
    from sklearn.neighbors import NearestNeighbors
    from sklearn.preprocessing import MultiLabelBinarizer

    warnings.filterwarnings("ignore", message="Your stop_words may be inconsistent")
    start = time.perf_counter()
    with open(stop_words, encoding="cp1250") as f:
        stop = sorted({w.strip() for w in f if w.strip()})
    train = read_corpus(training)
    texts = [t for t, names in train for _ in names]
    labels = [n for _, names in train for n in names]
    vectorizer = TfidfVectorizer(stop_words=stop)
    search = NearestNeighbors(n_neighbors=k_max, algorithm="brute", metric="euclidean")
    search.fit(vectorizer.fit_transform(texts))
    documents = read_corpus(test)
    _, neighbours = search.kneighbors(vectorizer.transform([t for t, _ in documents]))
    binarizer = MultiLabelBinarizer().fit([set(labels)] + [names for _, names in documents])
    truth = binarizer.transform([names for _, names in documents])
    print("k,micro_f1,macro_f1")
    for k in range(1, k_max + 1):
        decided = []
        for row in neighbours:
            votes = Counter(labels[i] for i in row[:k])
            best = max(votes.values())
            decided.append({name for name, count in votes.items() if count == best})
        predicted = binarizer.transform(decided)
        micro = f1_score(truth, predicted, average="micro", zero_division=0)
        macro = f1_score(truth, predicted, average="macro", zero_division=0)
        print(f"{k},{micro:.4f},{macro:.4f}")
    print(f"sklearn_seconds {time.perf_counter() - start:.3f}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]) if len(sys.argv) > 4 else 15)
