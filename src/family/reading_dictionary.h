#pragma once

#include "family/reading_proposal.h"

// The kanji dictionary of the system: KAKASI's (Debian libkakasi2 with kakasi-dic), when the
// program was built with it and its dictionary files are there. None otherwise; the program
// then proposes no readings.
//
// The one reader is shared by the whole program and may be used from any thread: the library
// keeps its options and dictionaries in global variables, so every call goes through one lock.
KanjiReader* systemKanjiReader();
