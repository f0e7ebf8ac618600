#!/usr/bin/python3
"""scikit-learn with a saved pipeline, as a user would keep one:
    sklearn_model.py fit nb|knn TRAINING MODEL.joblib   fits and dumps the pipeline
    sklearn_model.py predict MODEL.joblib TEST          loads it and predicts
naive Bayes: CountVectorizer (English stop words) + MultinomialNB; k-NN:
TfidfVectorizer (English stop words) + KNeighborsClassifier (k 3, cosine).
Each training document is learned once per category, as Sortilo does."""
import sys

import joblib
from sklearn.feature_extraction.text import CountVectorizer, TfidfVectorizer
from sklearn.naive_bayes import MultinomialNB
from sklearn.neighbors import KNeighborsClassifier
from sklearn.pipeline import make_pipeline

from corpus_reader import read_corpus


def fit(kind, training, target):
    train = read_corpus(training)
    texts = [t for t, cats in train for _ in cats]
    labels = [c for _, cats in train for c in cats]
    if kind == "nb":
        pipeline = make_pipeline(CountVectorizer(stop_words="english"), MultinomialNB())
    else:
        pipeline = make_pipeline(TfidfVectorizer(stop_words="english"),
                                 KNeighborsClassifier(n_neighbors=3, metric="cosine", algorithm="brute"))
    joblib.dump(pipeline.fit(texts, labels), target)


def predict(source, test):
    pipeline = joblib.load(source)
    documents = read_corpus(test)
    predicted = pipeline.predict([t for t, _ in documents])
    correct = sum(1 for p, (_, cats) in zip(predicted, documents) if p in cats)
    print(f"{len(documents)} documents, {correct} correct")


if __name__ == "__main__":
    if sys.argv[1] == "fit":
        fit(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        predict(sys.argv[2], sys.argv[3])
