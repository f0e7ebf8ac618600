/*
 * Sets the first-start stop-word file; all other defaults are set in-class.
 */
#include "settings/postavke.h"

CPostavke::CPostavke() : m_strStopWordsFile("english.stop.txt") {}
