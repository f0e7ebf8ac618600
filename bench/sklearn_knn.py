#!/usr/bin/python3
"""scikit-learn baseline for the k-NN benchmark: TfidfVectorizer and
KNeighborsClassifier (k 3, brute force, Euclidean, on scikit-learn's fastest
path for sparse data) fitted on a training
corpus file and predicting a test corpus file. Each training document is
learned once per category it carries, as Sortilo does. Prints the time of
reading, fitting and predicting (imports excluded) and the accuracy."""
import sys
import time
import warnings

from corpus_reader import read_corpus


def main(training, test, stop_words, k):
    import sklearn
    from sklearn.feature_extraction.text import TfidfVectorizer
    from sklearn.neighbors import KNeighborsClassifier

    # The SMART list holds words such as "don't" that the vectorizer splits.
    warnings.filterwarnings("ignore", message="Your stop_words may be inconsistent")
    # scikit-learn's fastest brute-force Euclidean path for sparse data: the
    # chunked sparse matrix product rather than its Cython pairwise reduction.
    sklearn.set_config(enable_cython_pairwise_dist=False)
    start = time.perf_counter()
    with open(stop_words, encoding="cp1250") as f:
        stop = sorted({w.strip() for w in f if w.strip()})
    train = read_corpus(training)
    texts = [t for t, names in train for _ in names]
    labels = [n for _, names in train for n in names]
    vectorizer = TfidfVectorizer(stop_words=stop)
    model = KNeighborsClassifier(n_neighbors=k, algorithm="brute", metric="euclidean")
    model.fit(vectorizer.fit_transform(texts), labels)
    documents = read_corpus(test)
    queries = vectorizer.transform([t for t, _ in documents])
    fitted = time.perf_counter()
    predicted = model.predict(queries)
    elapsed = time.perf_counter() - start
    correct = sum(1 for p, (_, names) in zip(predicted, documents) if p in names)
    print(f"sklearn_seconds {elapsed:.3f}")
    print(f"sklearn: read and vectorise {fitted - start:.3f} s, predict {elapsed - (fitted - start):.3f} s")
    print(f"sklearn k-NN: {len(texts)} training vectors, {len(documents)} test documents, {correct} correct")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]) if len(sys.argv) > 4 else 3)
