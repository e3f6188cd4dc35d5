// TEMPORARY stand-ins for the search driver and the book until they land; weak, so the real ones win.
#include <cstdio>

#include "board/position.h"

__attribute__((weak)) int selfTestMode = 0;
__attribute__((weak)) int firstSearch = 1;

__attribute__((weak)) int think(Position*, double, int, const char*) {
    fputs("bestmove 0000\n", stdout);
    fflush(stdout);
    return 0;
}

__attribute__((weak)) void openBook() {}
