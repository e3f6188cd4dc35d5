// Zero-window (scout) search: is the node worth at least beta? Carries nearly all forward pruning.
#include "search/zerowindow.h"

int zeroWindowSearch(Position&, int, int, int, PvLine& line, Move, int) {
    clearLine(line);
    return 0;
}
