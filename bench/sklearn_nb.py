#!/usr/bin/python3
"""scikit-learn baseline: CountVectorizer + MultinomialNB fit and predict on
a training and a test corpus file. Each document is learned once per
category it carries, as Sortilo does."""
import sys

from sklearn.feature_extraction.text import CountVectorizer
from sklearn.naive_bayes import MultinomialNB

from corpus_reader import read_corpus


def main(training, test):
    train = read_corpus(training)
    texts = [t for t, cats in train for _ in cats]
    labels = [c for _, cats in train for c in cats]
    vectorizer = CountVectorizer(stop_words="english", min_df=1)
    model = MultinomialNB().fit(vectorizer.fit_transform(texts), labels)
    test_docs = read_corpus(test)
    predicted = model.predict(vectorizer.transform([t for t, _ in test_docs]))
    correct = sum(1 for p, (_, cats) in zip(predicted, test_docs) if p in cats)
    print(f"sklearn MultinomialNB: {len(test_docs)} documents, {correct} correct")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
