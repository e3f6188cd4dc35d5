// King and pawn against king: the bitbase, built once by retrograde analysis, and its probe.
#include "eval/kpk.h"

#include <cstring>
#include <vector>

#include "board/types.h"

uint8_t kpkBitbase[KpkPositions / 8];

namespace {

// Position numbers are the bit numbers of the bitbase: pawn index, strong king, weak king, mover.
enum : uint8_t { Unknown, Won, Drawn, Invalid };

constexpr int positionId(int pawnIndex, int strongKing, int weakKing, int strongToMove) {
    return ((pawnIndex * 64 + strongKing) * 64 + weakKing) * 2 + strongToMove;
}

constexpr int pawnSquareOf(int pawnIndex) { return (pawnIndex / 4 + 1) * 8 + pawnIndex % 4; }

int distance(int a, int b) {
    int dr = rankOf(a) - rankOf(b), df = fileOf(a) - fileOf(b);
    if (dr < 0) dr = -dr;
    if (df < 0) df = -df;
    return dr > df ? dr : df;
}

// The pawn moves towards rank 1, so it takes diagonally one rank down.
bool pawnAttacks(int pawn, int sq) {
    return (sq == pawn - 9 && fileOf(pawn) > 0) || (sq == pawn - 7 && fileOf(pawn) < 7);
}

struct Neighbours {
    int count;
    int squares[8];
};

void buildNeighbours(Neighbours (&table)[64]) {
    for (int sq = 0; sq < 64; sq++) {
        table[sq].count = 0;
        for (int to = 0; to < 64; to++)
            if (to != sq && distance(sq, to) == 1) table[sq].squares[table[sq].count++] = to;
    }
}

// Squares a rook (or a queen, with the diagonals) on sq attacks, the weak king looked through so
// that it cannot step back along a checking line.
Bitboard sliderReach(int sq, int strongKing, bool diagonals) {
    static const int steps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    Bitboard reach = 0;
    for (int d = 0; d < (diagonals ? 8 : 4); d++) {
        int r = rankOf(sq) + steps[d][0], f = fileOf(sq) + steps[d][1];
        for (; r >= 0 && r < 8 && f >= 0 && f < 8; r += steps[d][0], f += steps[d][1]) {
            reach |= bit(r * 8 + f);
            if (r * 8 + f == strongKing) break;
        }
    }
    return reach;
}

// The pawn has just promoted on sq and the lone king is to move. With the strong side to move,
// king and queen or king and rook against king win from every position; so the promotion wins
// unless the lone king takes the undefended piece at once or is stalemated. Bishop and knight
// cannot win, and the rook is tried because it sometimes wins where the queen stalemates.
bool promotionWins(int strongKing, int sq, int weakKing, bool queen) {
    const Bitboard reach = sliderReach(sq, strongKing, queen);
    bool canMove = false;
    for (int to = 0; to < 64; to++) {
        if (distance(to, weakKing) != 1 || distance(to, strongKing) <= 1) continue;
        if (to == sq) return false;  // the new piece is lost at once
        if (!(reach & bit(to))) canMove = true;
    }
    return canMove || (reach & bit(weakKing));  // no move: checkmate wins, stalemate draws
}

}  // namespace

void initKPK() {
    static bool built = false;
    if (built) return;

    Neighbours neighbours[64];
    buildNeighbours(neighbours);
    std::vector<uint8_t> state(KpkPositions);
    std::vector<uint8_t> movesLeft(KpkPositions, 0);  // weak king moves not yet known to lose
    std::vector<int> queue;
    queue.reserve(KpkPositions);

    // Classify every position: impossible, decided on the spot, or open. An open position with
    // the weak side to move counts its king moves, each of which must be shown lost.
    for (int pawnIndex = 0; pawnIndex < 24; pawnIndex++) {
        const int pawn = pawnSquareOf(pawnIndex);
        for (int sk = 0; sk < 64; sk++)
            for (int wk = 0; wk < 64; wk++)
                for (int strongToMove = 0; strongToMove < 2; strongToMove++) {
                    const int id = positionId(pawnIndex, sk, wk, strongToMove);
                    uint8_t& s = state[id];
                    if (sk == wk || sk == pawn || wk == pawn || distance(sk, wk) <= 1 ||
                        (strongToMove && pawnAttacks(pawn, wk))) {
                        s = Invalid;
                    } else if (strongToMove) {
                        const int to = pawn - 8;
                        bool promotes = rankOf(pawn) == 1 && to != sk && to != wk &&
                                        (promotionWins(sk, to, wk, true) || promotionWins(sk, to, wk, false));
                        s = promotes ? Won : Unknown;
                    } else {
                        int moves = 0;
                        bool takesPawn = false;
                        for (int i = 0; i < neighbours[wk].count; i++) {
                            const int to = neighbours[wk].squares[i];
                            if (distance(to, sk) <= 1) continue;
                            if (to == pawn) takesPawn = true;
                            else if (!pawnAttacks(pawn, to)) moves++;
                        }
                        if (takesPawn) s = Drawn;
                        else if (moves == 0) s = pawnAttacks(pawn, wk) ? Won : Drawn;  // mate or stalemate
                        else s = Unknown, movesLeft[id] = uint8_t(moves);
                    }
                    if (s == Won) queue.push_back(id);
                }
    }

    // Walk back from every won position: a strong-side move into a win wins; a weak-side
    // position wins once its last king move has been shown lost.
    for (size_t head = 0; head < queue.size(); head++) {
        const int id = queue[head];
        const int strongToMove = id & 1, wk = (id >> 1) & 63, sk = (id >> 7) & 63, pawnIndex = id >> 13;
        const int pawn = pawnSquareOf(pawnIndex);
        auto strongWins = [&](int from) {
            if (state[from] == Unknown) state[from] = Won, queue.push_back(from);
        };
        if (strongToMove) {
            for (int i = 0; i < neighbours[wk].count; i++) {
                const int from = positionId(pawnIndex, sk, neighbours[wk].squares[i], 0);
                if (state[from] == Unknown && --movesLeft[from] == 0) state[from] = Won, queue.push_back(from);
            }
        } else {
            for (int i = 0; i < neighbours[sk].count; i++)
                strongWins(positionId(pawnIndex, neighbours[sk].squares[i], wk, 1));
            if (rankOf(pawn) < 6) strongWins(positionId(pawnIndex + 4, sk, wk, 1));
            const int passed = pawn + 8;  // a double push crossed this square
            if (rankOf(pawn) == 4 && passed != sk && passed != wk) strongWins(positionId(pawnIndex + 8, sk, wk, 1));
        }
    }

    // Whatever was not shown won is a draw.
    std::memset(kpkBitbase, 0, sizeof kpkBitbase);
    for (int id = 0; id < KpkPositions; id++)
        if (state[id] == Won) kpkBitbase[id >> 3] |= uint8_t(1u << (id & 7));
    built = true;
}

bool probeKPK(int strongKing, int pawn, int weakKing, bool strongToMove) {
    if (fileOf(pawn) >= 4) {
        strongKing ^= 7;
        pawn ^= 7;
        weakKing ^= 7;
    }
    const int rank = rankOf(pawn);
    if (rank < 1 || rank > 6) return false;
    const int index = ((rank - 1) * 4 + fileOf(pawn)) * 4096 + strongKing * 64 + weakKing;
    const int b = 2 * index + (strongToMove ? 1 : 0);
    return (kpkBitbase[b >> 3] >> (b & 7)) & 1;
}
