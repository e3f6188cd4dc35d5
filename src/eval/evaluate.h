// Static evaluation: the cached driver that blends opening and endgame values and scales the result.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/pawns.h"

struct EvalCacheEntry {
    uint64_t key;
    int32_t score;
};

constexpr int EvalCacheSize = 4096;
constexpr uint64_t EvalCacheMask = EvalCacheSize - 1;

extern EvalCacheEntry evalCache[EvalCacheSize];  // never cleared
extern uint64_t evalProbes;     // evaluations that reached the pawn table
extern uint64_t pawnTableHits;  // pawn table hits among them

// The terms' own form while they are summed: the opening value times 2^32 plus the endgame value, both
// whole integers, so that a sum needs no mask after each addition. The endgame sums stay far inside
// 32 bits, which keeps the split back into a ScorePair exact; the opening lane wraps as ScorePair's does.
using TermPair = uint64_t;
inline constexpr TermPair makeTerm(int opening, int endgame) {
    return (TermPair(uint32_t(opening)) << 32) + TermPair(int64_t(endgame));
}
inline constexpr TermPair termOf(ScorePair p) { return makeTerm(pairOpening(p), pairEndgame(p)); }
inline constexpr ScorePair pairOfTerm(TermPair t) {
    const int endgame = int32_t(uint32_t(t));
    return makePair(int32_t(uint32_t((t - TermPair(int64_t(endgame))) >> 32)), endgame);
}

extern int tempoBonus[97];         // tenths of a centipawn by clamped phase
extern const double sqrtTable[22];  // square roots to three decimals
extern const double fewPawnsScale[5];

// Working state of one evaluation, shared by the terms.
struct EvalState {
    ScorePair acc[2];     // per side, millipawns: the sums as computeTerms and the single terms leave them
    TermPair sum[2];      // the same while the terms are summed
    int weight[2];        // 24 N + 28 B + 40 R + 72 Q, counted by the piece loop
    int count[2];         // N + B + R + Q, counted by the piece loop
    Bitboard pawnAttacks[2];
    Bitboard knightAttacks[2];  // known before either piece loop: it bounds the other side's safe checks
    Bitboard bishopAttacks[2];
    Bitboard rookAttacks[2];
    Bitboard queenAttacks[2];
    Bitboard kingAttacks[2];
    Bitboard pieceAttacks[2];  // pawns, knights, bishops, rooks and queens together
    int kingAttackCount[2];    // against the other side's king
    const PawnEntry* pawns;
};

// Static value in centipawns from the side to move's view.
int evaluate(const Position& p);

// evaluate in two steps, for a search node whose transposition-table bucket is still on its way from
// memory: the draft works the value out while the node waits, touching no cache and no counter, so a
// node the table answers drops it without a trace; the commit then records exactly what evaluate
// would have recorded and returns the same value. Nothing may evaluate in between.
struct EvalDraft {
    enum : int { Nothing, Record, NotDrafted };
    int score;
    int pending;  // Nothing: a cache hit or a special ending; Record: count the probe and cache the score;
                  // NotDrafted: the pawn entry was missing, the commit stores it and finishes the value
    // NotDrafted only: what the piece terms left for the terms after the pawn entry.
    TermPair sum[2];
    Bitboard pieceAttacks[2];
    int weight[2];
    int bonus;
    double materialScale;
};
void draftEvaluation(const Position& p, EvalDraft& draft);
int commitEvaluation(const Position& p, const EvalDraft& draft);

// Every side accumulator term of the position (castling rights, pieces, king attack, threats, passed
// pawns, outposts and pairs) into s, with pawns the position's pawn entry.
void computeTerms(const Position& p, const PawnEntry& pawns, EvalState& s);
// computeTerms with the sums left in s.sum alone.
void computeSums(const Position& p, const PawnEntry& pawns, EvalState& s);

// Applies the drawish-material scaling to a blended value v (millipawns times 96, White's view):
// opposite-coloured bishops, the material table's factor when it is not 1.0, else the pawn rules.
int scaleBlend(const Position& p, const PawnEntry& pawns, int v, double materialScale);

// Blended value v (millipawns times 96, White's view) to the result: rounded to tenths of a
// centipawn, tempo of the clamped phase ph added for the side to move, rounded to centipawns.
int finishScore(int v, int ph, int side);

// Rebuilds every evaluation table from the options, empties the pawn table and clears the
// transposition table. The evaluation cache keeps its entries.
void initEvaluation();

// Builds the term tables that depend on kingSafetyAggressiveness (read through kingSafetyFactor)
// and constants.
void buildTermTables();

// Largest size of the king-safety factor the tables take; far beyond any useful setting.
constexpr int KingSafetyFactorLimit = 1000;
// kingSafetyAggressiveness as the table builders must read it: as set, but held within
// -KingSafetyFactorLimit..KingSafetyFactorLimit, because setoption stores any int and the factor
// multiplies table entries of up to a few thousand millipawns that are blended times 96 in 32 bits.
int kingSafetyFactor();
