// The opening book: opened at start-up and on option changes, asked for a move at the start of a search.
#pragma once

#include "board/position.h"

// (Re)opens the book file named by the options, or leaves it closed when the book is off or missing.
void openBook();

// A book move for the position, or 0 when the book has none.
Move probeBook(const Position& root);
