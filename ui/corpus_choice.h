#pragma once

#include <QString>
#include <array>
#include <optional>
#include <string>

#include "engine/corpus.h"

// Where the passes find their corpus: the folder of the named corpora (and of
// a relative stop-word file), and a training and test file of the user's own
// when that corpus is chosen. Kept apart from the settings record, whose file
// does not change.
struct SCorpusChoice {
  QString folder;  // empty: the working directory
  bool ownChosen = false;
  QString trainingFile;
  QString testFile;
  QString name;  // empty: the training file's name without its extension
  // Where the learned-data files and "Rezultati.txt" go; empty: the working
  // directory, as always.
  QString outputFolder;
  // The variant last chosen in each algorithm's menu (0 naive Bayes, 1 k-NN):
  // true for the sound one.
  std::array<bool, 2> sound{};

  // The folder as the engine takes it (empty for the working directory).
  std::string EngineFolder() const;
  // The own corpus as the engine takes it, or nothing for the named corpora.
  std::optional<SOwnCorpus> EngineOwnCorpus() const;
  // The folder in use, in full, as the user is shown it.
  QString ShownFolder() const;
  // The output folder in full, as shown, and a file's path in it, in full
  // (native separators) and as the writers take it.
  QString ShownOutputFolder() const;
  QString ShownOutputPath(const char* fileName) const;
  std::string OutputPath(const char* fileName) const;
};

// The choice remembered between starts, in "korpus.ini" of the user's
// configuration folder. A missing or unreadable value comes back empty, that
// is the working directory and the named corpora.
QString CorpusChoiceFile();
SCorpusChoice LoadCorpusChoice();
// False when the file could not be written.
bool SaveCorpusChoice(const SCorpusChoice& choice);
