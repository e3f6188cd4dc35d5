// The "position" and "go" commands: the game history and the limits of the last search.
#include "shell/gamecommands.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/queries.h"
#include "movegen/generate.h"
#include "shell/inputreader.h"
#include "shell/log.h"
#include "shell/timeman.h"
#include "shell/uci.h"

Position gameHistory[GameHistorySize];
int gamePly = 0;
int gameRootValid = 1;
int searchRunning = 0;

SearchLimits searchLimits;
uint64_t nodeLimit = ~0ULL;
int pondering = 0;

namespace {

// Plays the move words of a "position" command from the current position on. A word that names no
// move of the position, or a move that leaves the mover's king attacked, ends the list there: the
// positions after it would not be a game.
void applyMoveWords(char** words, int first, int count) {
    for (int i = first; i < count; i++) {
        if (gamePly + 1 >= GameHistorySize) {
            logPrintf("position: game history full, moves from %s on not played\n", words[i]);
            return;
        }
        const Position& current = gameHistory[gamePly];
        Move moves[MaxMoves];
        int n = generateAll(current, moves);
        Move found = 0;
        for (int k = 0; k < n && !found; k++) {
            char text[6];
            moveToText(moves[k], text);
            if (strcasecmp(text, words[i]) == 0) found = moves[k];
        }
        if (!found) {
            logPrintf("position: %s is no move of the position; the list stops there\n", words[i]);
            return;
        }
        Position& next = gameHistory[gamePly + 1];
        int mover = sideToMove(current);
        if (!makeMove(current, next, found) || kingAttacked(next, mover)) {
            logPrintf("position: %s leaves the king in check; the list stops there\n", words[i]);
            return;
        }
        next.inCheck = uint32_t(sideInCheck(next, mover ^ 1));
        gamePly++;
    }
}

// strtoll in base 10: a number beyond 64 bits reads as the nearest 64-bit value, never wrapped, and
// the same in both builds.
long long readNumber(const char* text) { return strtoll(text, nullptr, 10); }

int clampToInt(long long n, long long low, long long high) {
    if (n < low) n = low;
    if (n > high) n = high;
    return int(n);
}

// Milliseconds to seconds; a negative time (sent by some front ends once the clock has run out) counts as 0.
double readMilliseconds(const char* text) {
    long long n = readNumber(text);
    if (n < 0) n = 0;
    return double(uint64_t(n)) * 0.001;
}

void appendSearchMove(const char* word) {
    size_t used = strlen(searchLimits.searchMoves);
    size_t length = strlen(word);
    if (used + length + 2 > sizeof searchLimits.searchMoves) {
        logPrintf("go: searchmoves list too long, %s dropped\n", word);
        return;
    }
    memcpy(searchLimits.searchMoves + used, word, length);
    searchLimits.searchMoves[used + length] = ' ';
    searchLimits.searchMoves[used + length + 1] = 0;
}

enum GoKeyword { KeyInfinite, KeyPonder, KeyNodes, KeyWtime, KeyBtime, KeyWinc, KeyBinc, KeyMovestogo,
                 KeyMovetime, KeyDepth, KeySearchmoves, KeyCount };

const char* const goKeywords[KeyCount] = {"infinite", "ponder",    "nodes",    "wtime", "btime",      "winc",
                                          "binc",     "movestogo", "movetime", "depth", "searchmoves"};

int goKeywordOf(const char* word) {
    for (int k = 0; k < KeyCount; k++)
        if (strcmp(word, goKeywords[k]) == 0) return k;
    return -1;
}

}  // namespace

void setInitialPosition() {
    gameRootValid = parseFen(gameHistory[0], StartFen) ? 1 : 0;
    gamePly = 0;
}

void positionCommand(char** words, int count) {
    if (count < 2) {
        logPrintf("position: no root named, command ignored\n");
        return;
    }
    char fen[InputLineSize + 16];
    int movesFrom;
    if (strcmp(words[1], "fen") == 0) {
        // Up to four fields; a word "moves" can be none of them and ends the FEN early.
        int fields = 0;
        while (fields < 4 && 2 + fields < count && strcmp(words[2 + fields], "moves") != 0) fields++;
        if (fields < 2) {
            logPrintf("position: fen without placement and side to move, no position until the next one\n");
            gamePly = 0;
            gameRootValid = 0;
            return;
        }
        if (strlen(words[2]) > size_t(MaxFenPlacement)) {
            logPrintf("position refused (the placement is longer than %d characters): %s\n", MaxFenPlacement,
                      words[2]);
            gamePly = 0;
            gameRootValid = 0;
            return;
        }
        snprintf(fen, sizeof fen, "%s %s %s %s", words[2], words[3], fields > 2 ? words[4] : "-",
                 fields > 3 ? words[5] : "-");
        movesFrom = 2 + fields;
    } else if (strcmp(words[1], "startpos") == 0) {
        strcpy(fen, StartFen);
        movesFrom = 2;
    } else {
        fputs("Error here!\n", stderr);
        endProcess(1);
    }

    gamePly = 0;
    const char* refusal = nullptr;
    gameRootValid = parseFen(gameHistory[0], fen, &refusal) ? 1 : 0;
    if (!gameRootValid) {
        logPrintf("position refused (%s): %s\n", refusal, fen);
        return;
    }
    for (int i = movesFrom; i < count; i++) {
        if (strcmp(words[i], "moves") == 0) {
            applyMoveWords(words, i + 1, count);
            return;
        }
    }
}

void readGoLimits(char** words, int count) {
    pondering = 0;
    nodeLimit = ~0ULL;
    memset(&searchLimits, 0, sizeof searchLimits);

    bool inSearchMoves = false;
    for (int i = 1; i < count; i++) {
        int k = goKeywordOf(words[i]);
        if (k < 0) {
            if (inSearchMoves) appendSearchMove(words[i]);
            continue;
        }
        inSearchMoves = false;
        if (k == KeyInfinite) {
            searchLimits.infinite = true;
            continue;
        }
        if (k == KeyPonder) {
            pondering = 1;
            continue;
        }
        if (k == KeySearchmoves) {
            inSearchMoves = true;
            continue;
        }
        if (i + 1 >= count) {
            logPrintf("go: %s without a value\n", words[i]);
            break;
        }
        const char* value = words[++i];
        switch (k) {
            // A negative count read as unsigned is beyond any search: no limit in practice.
            case KeyNodes: nodeLimit = uint64_t(readNumber(value)); break;
            case KeyWtime: searchLimits.wtime = readMilliseconds(value); break;
            case KeyBtime: searchLimits.btime = readMilliseconds(value); break;
            case KeyWinc: searchLimits.winc = readMilliseconds(value); break;
            case KeyBinc: searchLimits.binc = readMilliseconds(value); break;
            // A negative count would divide the clock by zero or by less than one move.
            case KeyMovestogo: searchLimits.movestogo = clampToInt(readNumber(value), 0, INT_MAX); break;
            case KeyMovetime: searchLimits.movetime = double(readNumber(value)) * 0.001; break;
            case KeyDepth: searchLimits.depth = clampToInt(readNumber(value), INT_MIN, 99); break;
            default: break;
        }
    }
}

void goCommand(char** words, int count) {
    readGoLimits(words, count);
    if (!gameRootValid) {
        // Searching a position without both kings, or with the side not to move in check, is unsafe.
        logPrintf("go: no valid position, no search\n");
        pondering = 0;
        fputs("bestmove 0000\n", stdout);
        fflush(stdout);
        logPrintf("bestmove 0000\n");
        return;
    }
    searchRunning = 1;
    startSearch(searchLimits);
    searchRunning = 0;
}
