// Killer moves per ply and the history counters that order quiet moves.
#pragma once

#include <cstdint>

#include "board/types.h"

constexpr int KillerPlies = 256;     // plies are limited to 255 by this table
constexpr int QuietListSize = 256;   // quiet moves one node can make
constexpr uint64_t HistoryTriedLimit = 25;  // both counters are halved once tried exceeds it
constexpr uint64_t HistoryScale = 16384;    // fixed-point unit of the good/tried ratio

struct KillerTable {
    Move killer1[KillerPlies];
    Move killer2[KillerPlies];
};

struct HistoryEntry {
    uint64_t good;
    uint64_t tried;
};

// Indexed by [side to move at the node][moving piece type][to-square].
struct HistoryTable {
    HistoryEntry cells[2][8][64];
};

// A quiet move made at a node, remembered for the history update at its end.
struct QuietEntry {
    uint8_t pieceType;
    uint8_t from;
    uint8_t to;
};

struct QuietList {
    QuietEntry entries[QuietListSize];
    int count;
};

extern KillerTable killerTable;
extern HistoryTable historyTable;

void clearKillers(KillerTable& table);
void clearHistory(HistoryTable& table);

// A quiet move failed high at ply (node not in check): it becomes killer 1, the old killer 1 killer 2.
void updateKillers(KillerTable& table, int ply, Move m);

// Appends a quiet move; a full list ignores further moves.
inline void addQuietMove(QuietList& list, int pieceType, int from, int to) {
    if (list.count < QuietListSize) {
        list.entries[list.count++] = QuietEntry{uint8_t(pieceType), uint8_t(from), uint8_t(to)};
    }
}

// Every quiet move of the node counts as tried, the credited one (an index into quiets, or -1 for
// none) also as good, each by depth / 2.
void updateHistory(HistoryTable& table, int side, const QuietList& quiets, int credited, int depth);

// The ordering value of a quiet move: good * 16384 / (tried + 1), always below 16384.
inline uint64_t historyRatio(const HistoryTable& table, int side, int pieceType, int to) {
    const HistoryEntry& e = table.cells[side][pieceType][to];
    return e.good * HistoryScale / (e.tried + 1);
}
