// Principal-variation search: full-window nodes that may lie on the principal variation.
#include "search/pvsearch.h"

int pvSearch(Position&, int, int, int, int, PvLine& line) {
    clearLine(line);
    return 0;
}
