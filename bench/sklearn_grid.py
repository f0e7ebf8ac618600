#!/usr/bin/python3
"""scikit-learn against the sound variants on one pair of files, judged as the
sound runs are: micro-F1 over (document, category) pairs and macro-F1 over
the categories of the training file, the test truth and the decisions (see
docs/reports.md).

  sklearn_grid.py baselines TRAINING TEST STOPWORDS
      prints one line per model: name, micro-F1, macro-F1
        mnb, cnb  CountVectorizer + MultinomialNB / ComplementNB (defaults),
                  one category per test document;
        knn       TfidfVectorizer, cosine similarity, each of the k nearest
                  voting with its similarity; one category per document on a
                  single-label training file, else every category with at
                  least half of the votes (and the best); the best micro and
                  the best macro over k = 3..30 (chosen on the test file: a
                  generous baseline);
        svc       TfidfVectorizer + LinearSVC (one-vs-rest when multi-label).
  sklearn_grid.py gridsearch nb|knn TRAINING STOPWORDS
      GridSearchCV over the grid the sound variant searches, with its folds
      (document i in fold i mod 5), scored by micro-F1; prints the seconds
      (reading included, imports excluded), the candidates and the best.
      k-NN: all, 5,000 or 10,000 chi-square words, k, the vote and the
      centroid weight (0, 0.5, 0.75, 0.9), scored as sound k-NN scores.
"""
import sys
import time
import warnings

import numpy as np

from corpus_reader import read_corpus


def figures(decided, truth, train_labels):
    labels = list(dict.fromkeys(list(train_labels) + [n for t in truth for n in t] + [n for d in decided for n in d]))
    index = {n: i for i, n in enumerate(labels)}
    tp = np.zeros(len(labels)); fp = np.zeros(len(labels)); fn = np.zeros(len(labels))
    for chosen, actual in zip(decided, truth):
        chosen, actual = set(chosen), set(actual)
        for n in chosen & actual: tp[index[n]] += 1
        for n in chosen - actual: fp[index[n]] += 1
        for n in actual - chosen: fn[index[n]] += 1
    micro = 2 * tp.sum() / max(2 * tp.sum() + fp.sum() + fn.sum(), 1)
    denominator = 2 * tp + fp + fn
    macro = np.where(denominator > 0, 2 * tp / np.maximum(denominator, 1), 0).mean()
    return micro, macro


def stop_words(path):
    with open(path, encoding="cp1250") as f:
        return sorted({w.strip() for w in f if w.strip()})


def baselines(training, test, stop_path):
    from sklearn.feature_extraction.text import CountVectorizer, TfidfVectorizer
    from sklearn.naive_bayes import ComplementNB, MultinomialNB
    from sklearn.preprocessing import MultiLabelBinarizer
    from sklearn.svm import LinearSVC
    from sklearn.multiclass import OneVsRestClassifier

    stop = stop_words(stop_path)
    train, documents = read_corpus(training), read_corpus(test)
    truth = [names for _, names in documents]
    train_labels = list(dict.fromkeys(n for _, names in train for n in names))
    multi = any(len(names) > 1 for _, names in train)
    texts = [t for t, _ in documents]

    counts = CountVectorizer(stop_words=stop)
    x = counts.fit_transform([t for t, names in train for _ in names])
    y = [n for _, names in train for n in names]
    for name, model in (("mnb", MultinomialNB()), ("cnb", ComplementNB())):
        model.fit(x, y)
        decided = [[p] for p in model.predict(counts.transform(texts))]
        print(name, *("%.4f" % v for v in figures(decided, truth, train_labels)))

    tfidf = TfidfVectorizer(stop_words=stop)
    xt = tfidf.fit_transform([t for t, _ in train])
    xs = tfidf.transform(texts)
    binarizer = MultiLabelBinarizer(classes=train_labels)
    yb = binarizer.fit_transform([names for _, names in train]).astype(np.float32)
    similarity = (xs @ xt.T).toarray().astype(np.float32)
    order = np.argsort(-similarity, axis=1, kind="stable")[:, :30]
    best_micro = best_macro = 0.0
    for k in range(3, 31):
        nearest = order[:, :k]
        weights = np.take_along_axis(similarity, nearest, axis=1)
        votes = np.einsum("dk,dkc->dc", weights, yb[nearest])
        total = np.maximum(votes.sum(axis=1, keepdims=True), 1e-12)
        decided = []
        for row, share in zip(votes, votes / total):
            top = int(np.argmax(row))
            if row[top] <= 0:
                decided.append([])
                continue
            chosen = {top} | (set(np.nonzero(share >= 0.5)[0]) if multi else set())
            decided.append([train_labels[c] for c in sorted(chosen)])
        micro, macro = figures(decided, truth, train_labels)
        best_micro, best_macro = max(best_micro, micro), max(best_macro, macro)
    print("knn", "%.4f" % best_micro, "%.4f" % best_macro)

    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        if multi:
            svc = OneVsRestClassifier(LinearSVC()).fit(xt, yb.astype(int))
            predicted = svc.predict(xs)
            decided = [[train_labels[c] for c in np.nonzero(row)[0]] for row in predicted]
        else:
            svc = LinearSVC().fit(xt, [names[0] for _, names in train])
            decided = [[p] for p in svc.predict(xs)]
    print("svc", *("%.4f" % v for v in figures(decided, truth, train_labels)))


def centroid_knn():
    """Cosine k-NN mixed with category centroids, as sound k-NN scores: a
    category's score is (1 - centroid) times its share of the k nearest
    neighbours' votes (each the similarity or its square) plus centroid
    times the cosine of the document and the category's centroid (the sum
    of its training vectors at unit length). Multi-label: every category
    scoring at least half, and the best; else the best alone."""
    from scipy import sparse
    from sklearn.base import BaseEstimator, ClassifierMixin
    from sklearn.preprocessing import normalize

    class CentroidKNN(BaseEstimator, ClassifierMixin):
        def __init__(self, n_neighbors=5, weights="similarity", centroid=0.0, multi=False):
            self.n_neighbors = n_neighbors
            self.weights = weights
            self.centroid = centroid
            self.multi = multi

        def fit(self, x, y):
            x = normalize(x)
            self.x_ = x
            if self.multi:
                self.y_ = np.asarray(y, dtype=float)
            else:
                self.classes_, index = np.unique(np.asarray(y), return_inverse=True)
                self.y_ = np.eye(len(self.classes_))[index]
            self.centroids_ = normalize(sparse.csr_matrix(self.y_.T) @ x) if self.centroid > 0 else None
            return self

        def predict(self, x):
            x = normalize(x)
            similarity = (x @ self.x_.T).toarray()
            k = min(self.n_neighbors, similarity.shape[1])
            nearest = np.argpartition(-similarity, k - 1, axis=1)[:, :k]
            votes = np.take_along_axis(similarity, nearest, axis=1)
            if self.weights == "squared":
                votes = votes ** 2
            scores = np.einsum("dk,dkc->dc", votes, self.y_[nearest])
            total = votes.sum(axis=1, keepdims=True)
            scores = np.divide(scores, total, out=np.zeros_like(scores), where=total > 0)
            if self.centroids_ is not None:
                scores = (1 - self.centroid) * scores + self.centroid * (x @ self.centroids_.T).toarray()
            best = scores.argmax(axis=1)
            if self.multi:
                decided = (scores >= 0.5).astype(int)
                decided[np.arange(len(best)), best] = 1
                return decided
            return self.classes_[best]

    return CentroidKNN


def gridsearch(algorithm, training, stop_path):
    from sklearn.feature_extraction.text import CountVectorizer, TfidfTransformer, TfidfVectorizer
    from sklearn.feature_selection import SelectKBest, chi2
    from sklearn.model_selection import GridSearchCV, PredefinedSplit
    from sklearn.multiclass import OneVsRestClassifier
    from sklearn.naive_bayes import ComplementNB, MultinomialNB
    from sklearn.pipeline import Pipeline
    from sklearn.preprocessing import MultiLabelBinarizer

    warnings.filterwarnings("ignore")
    CentroidKNN = centroid_knn()
    start = time.perf_counter()
    stop = stop_words(stop_path)
    train = [(t, names) for t, names in read_corpus(training) if names and names != [""]]
    texts = [t for t, _ in train]
    multi = any(len(names) > 1 for _, names in train)
    if multi:
        y = MultiLabelBinarizer().fit_transform([names for _, names in train])
    else:
        y = [names[0] for _, names in train]
    folds = PredefinedSplit([i % 5 for i in range(len(train))])
    wrap = (lambda model: OneVsRestClassifier(model)) if multi else (lambda model: model)
    prefix = "model__estimator__" if multi else "model__"
    if algorithm == "nb":
        pipeline = Pipeline([("counts", CountVectorizer(stop_words=stop)), ("tfidf", "passthrough"),
                             ("model", wrap(MultinomialNB()))])
        grid = {"counts__min_df": [1, 2, 3, 5], "tfidf": ["passthrough", TfidfTransformer(sublinear_tf=True)],
                "model": [wrap(MultinomialNB()), wrap(ComplementNB())],
                prefix + "alpha": [0.01, 0.03, 0.1, 0.3, 1.0]}
        grid = {k.replace(prefix + "alpha", "model__estimator__alpha" if multi else "model__alpha"): v
                for k, v in grid.items()}
    else:
        pipeline = Pipeline([("tfidf", TfidfVectorizer(stop_words=stop, sublinear_tf=True)),
                             ("words", SelectKBest(chi2, k="all")),
                             ("model", CentroidKNN(multi=multi))])
        grid = {"words__k": ["all", 5000, 10000], "model__n_neighbors": [5, 10, 20, 30, 45, 60],
                "model__weights": ["similarity", "squared"], "model__centroid": [0.0, 0.5, 0.75, 0.9]}
    search = GridSearchCV(pipeline, grid, scoring="f1_micro", cv=folds, n_jobs=1, error_score=0.0)
    search.fit(texts, y)
    elapsed = time.perf_counter() - start
    candidates = len(search.cv_results_["params"])
    print(f"gridsearch_seconds {elapsed:.3f}")
    print(f"candidates {candidates}")
    print(f"best_cv_micro_f1 {search.best_score_:.4f}")


if __name__ == "__main__":
    if sys.argv[1] == "baselines":
        baselines(*sys.argv[2:5])
    else:
        gridsearch(*sys.argv[2:5])
