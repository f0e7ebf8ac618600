#!/usr/bin/python3
"""scikit-learn baselines for the sound variants, judged as the sound runs are
judged: micro-averaged F1 over (document, category) pairs of the test file.

  sklearn_sound.py MODEL TRAINING TEST STOPWORDS

MODEL is one of
  mnb  CountVectorizer + MultinomialNB, each training document learned once
       per category, one category decided per test document;
  cnb  the same with ComplementNB;
  knn  TfidfVectorizer + KNeighborsClassifier(n_neighbors=10, metric="cosine",
       algorithm="brute") on the category indicator matrix (multi-label: a
       category is decided when most of the 10 neighbours carry it);
  svc  TfidfVectorizer + OneVsRestClassifier(LinearSVC()) (multi-label).
The vectorizers use the given stop-word list. Prints the micro-F1 and the
time of reading, fitting and predicting (imports excluded)."""
import sys
import time
import warnings

from corpus_reader import read_corpus


def micro_f1(decided, truth):
    tp = fp = fn = 0
    for chosen, actual in zip(decided, truth):
        chosen, actual = set(chosen), set(actual)
        tp += len(chosen & actual)
        fp += len(chosen - actual)
        fn += len(actual - chosen)
    return 2 * tp / (2 * tp + fp + fn) if tp + fp + fn else 0.0


def main(model_name, training, test, stop_words):
    from sklearn.feature_extraction.text import CountVectorizer, TfidfVectorizer

    warnings.filterwarnings("ignore", message="Your stop_words may be inconsistent")
    start = time.perf_counter()
    with open(stop_words, encoding="cp1250") as f:
        stop = sorted({w.strip() for w in f if w.strip()})
    train = read_corpus(training)
    documents = read_corpus(test)
    truth = [names for _, names in documents]
    if model_name in ("mnb", "cnb"):
        from sklearn.naive_bayes import ComplementNB, MultinomialNB

        texts = [t for t, names in train for _ in names]
        labels = [n for _, names in train for n in names]
        vectorizer = CountVectorizer(stop_words=stop)
        model = MultinomialNB() if model_name == "mnb" else ComplementNB()
        model.fit(vectorizer.fit_transform(texts), labels)
        decided = [[p] for p in model.predict(vectorizer.transform([t for t, _ in documents]))]
    else:
        from sklearn.preprocessing import MultiLabelBinarizer

        binarizer = MultiLabelBinarizer()
        y = binarizer.fit_transform([names for _, names in train])
        vectorizer = TfidfVectorizer(stop_words=stop)
        x = vectorizer.fit_transform([t for t, _ in train])
        if model_name == "knn":
            from sklearn.neighbors import KNeighborsClassifier

            model = KNeighborsClassifier(n_neighbors=10, metric="cosine", algorithm="brute")
        else:
            from sklearn.multiclass import OneVsRestClassifier
            from sklearn.svm import LinearSVC

            model = OneVsRestClassifier(LinearSVC())
        model.fit(x, y)
        predicted = model.predict(vectorizer.transform([t for t, _ in documents]))
        decided = binarizer.inverse_transform(predicted)
    elapsed = time.perf_counter() - start
    print(f"sklearn_seconds {elapsed:.3f}")
    print(f"micro_f1 {micro_f1(decided, truth):.4f}")


if __name__ == "__main__":
    main(*sys.argv[1:5])
