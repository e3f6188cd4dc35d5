// Killer and history tables: clears and the update rules applied on fail-high and at node end.
#include "search/history.h"

#include <cstring>

KillerTable killerTable;
HistoryTable historyTable;

void clearKillers(KillerTable& table) { std::memset(&table, 0, sizeof table); }

void clearHistory(HistoryTable& table) { std::memset(&table, 0, sizeof table); }

void updateKillers(KillerTable& table, int ply, Move m) {
    if (ply < 0 || ply >= KillerPlies) return;
    if (table.killer1[ply] != m) {
        table.killer2[ply] = table.killer1[ply];
        table.killer1[ply] = m;
    }
}

void updateHistory(HistoryTable& table, int side, const QuietList& quiets, int credited, int depth) {
    // A shallow node adds nothing but still halves a cell a deep bonus left above the limit.
    const uint64_t bonus = depth > 0 ? uint64_t(depth / 2) : 0;
    for (int i = 0; i < quiets.count; i++) {
        const QuietEntry& q = quiets.entries[i];
        HistoryEntry& e = table.cells[side][q.pieceType & 7][q.to & 63];
        e.tried += bonus;
        if (i == credited) e.good += bonus;
        // Halving keeps the counters small so that recent results weigh more.
        if (e.tried > HistoryTriedLimit) {
            e.tried >>= 1;
            e.good >>= 1;
        }
    }
}
