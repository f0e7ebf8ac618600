#pragma once

#include <QString>

// Walks through training and classification with both algorithms on the
// corpus in the working directory, opening every window in turn, and saves
// a picture of each into `folder` (QWidget::grab). Messages go to stderr
// instead of message boxes, so the walk never waits for anyone. Returns the
// process exit code.
int RunScreenshotTour(const QString& folder);
