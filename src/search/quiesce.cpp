// Quiescence search: stand pat or resolve captures, queen promotions, near-horizon checks and evasions.
#include "search/quiesce.h"

int quiesce(const Position&, int, int, int, int, PvLine& line) {
    clearLine(line);
    return 0;
}
