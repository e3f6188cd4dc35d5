// The opening book. Reading book files is not built yet: the book stays closed and has no moves.
#include "book/book.h"

void openBook() {}

Move probeBook(const Position&) { return 0; }
