// The opening book: opened at start-up and on option changes, asked for a move at the start of a search.
#pragma once

#include "board/position.h"

// (Re)opens the book file named by the options, or leaves it closed when the book is off or missing.
void openBook();

// A book move for the position, or 0 when the book has none. A book that cannot be read as far as
// its size promised is logged and skipped for this search; the engine never stops over it.
Move probeBook(const Position& root);
