#pragma once
// The journal lives in src/journal/. This name is kept only for the window
// tests that still include it; include "journal/journal.h" instead.
#include "journal/journal.h"
