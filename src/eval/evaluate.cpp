// Evaluation driver: caches, blend by phase, drawish-material scaling, rounding and tempo.
#include "eval/evaluate.h"

#include "eval/kingattack.h"
#include "eval/kpk.h"
#include "eval/material.h"
#include "eval/passers.h"
#include "eval/pieces.h"
#include "eval/psqt.h"
#include "eval/shelter.h"
#include "search/ttable.h"
#include "shell/options.h"

EvalCacheEntry evalCache[EvalCacheSize];
uint64_t evalProbes = 0;
uint64_t pawnTableHits = 0;

int tempoBonus[97];

const double sqrtTable[22] = {0,     1.0,   1.414, 1.732, 2.0,   2.236, 2.449, 2.646, 2.828, 3.0,   3.162,
                              3.317, 3.464, 3.606, 3.742, 3.873, 4.0,   4.123, 4.243, 4.359, 4.472, 4.583};
const double fewPawnsScale[5] = {0.4, 0.55, 0.7, 0.8, 0.9};

constexpr Bitboard LightSquares = 0x55aa55aa55aa55aaULL;
constexpr int MaxPhase = 96;

// Piece sets hold a few bits at most: clearing them one by one beats the full bit-parallel count.
static inline int fewBitsCount(Bitboard b) {
    int n = 0;
    for (; b; b &= b - 1) n++;
    return n;
}

static int pieceWeight(const Position& p, int c) {
    return 24 * fewBitsCount(p.pieces[c][Knight]) + 28 * fewBitsCount(p.pieces[c][Bishop]) +
           40 * fewBitsCount(p.pieces[c][Rook]) + 72 * fewBitsCount(p.pieces[c][Queen]);
}

static int scaled(int v, double factor) { return int(double(v) * factor); }

// Opposite-coloured bishops draw more often; with nothing else on the board, very often.
static double bishopFactor(const Position& p, const int (&weight)[2], const PawnEntry& pawns, int v) {
    if ((weight[White] & 7) != 4 || (weight[Black] & 7) != 4) return 1.0;
    Bitboard bishops = p.pieces[White][Bishop] | p.pieces[Black][Bishop];
    if (!(bishops & LightSquares) || !(bishops & ~LightSquares)) return 1.0;
    if (weight[White] == 28 && weight[Black] == 28) {
        int leader = v < 0 ? Black : White;
        int n = popCount(p.pieces[leader][Pawn]) - 2 + passedCount(pawns.passed[leader]);
        if (n < 0) n = 0;
        return 0.2 * sqrtTable[n];
    }
    return p.phase <= 55 ? 0.9 : 1.0;
}

// Few pawns or none left make the advantage harder to convert; pure pawn endings the reverse.
static int pawnScaling(const Position& p, const int (&weight)[2], int v) {
    Bitboard pawns = p.pieces[White][Pawn] | p.pieces[Black][Pawn];
    int whiteMaterial = weight[White] >> 3, blackMaterial = weight[Black] >> 3;
    if (pawns) {
        if (whiteMaterial == 0 && blackMaterial == 0) return scaled(v, 1.3);
        int n = popCount(p.pieces[v >= 0 ? White : Black][Pawn]);
        return n <= 4 ? scaled(v, fewPawnsScale[n]) : v;
    }
    int d = whiteMaterial > blackMaterial ? whiteMaterial - blackMaterial : blackMaterial - whiteMaterial;
    return scaled(v, d <= 2 ? 0.1 : d == 3 ? 0.2 : 0.4);
}

static int applyScaling(const Position& p, const int (&weight)[2], const PawnEntry& pawns, int v,
                        double materialScale) {
    const double f = bishopFactor(p, weight, pawns, v);
    // A factor of 1.0 leaves every int as it is: most positions skip the conversion.
    if (f != 1.0) v = scaled(v, f);
    if (materialScale != 1.0) return scaled(v, materialScale);
    if (f != 1.0) return v;
    return pawnScaling(p, weight, v);
}

int scaleBlend(const Position& p, const PawnEntry& pawns, int v, double materialScale) {
    const int weight[2] = {pieceWeight(p, White), pieceWeight(p, Black)};
    return applyScaling(p, weight, pawns, v, materialScale);
}

int finishScore(int v, int ph, int side) {
    // Both divisions round half away from zero.
    int tenths = v >= 0 ? (v + 48) / 96 : -((48 - v) / 96);
    int r = side == White ? tempoBonus[ph] + tenths : tempoBonus[ph] - tenths;
    return r >= 0 ? (r + 5) / 10 : -((5 - r) / 10);
}

namespace {

// The terms that need no pawn entry: castling rights, then the pieces of White and of Black, threats,
// outposts, blockades and pairs.
void sumPieceTerms(const Position& p, EvalState& s) {
    for (int c = White; c <= Black; c++) {
        s.sum[c] = termOf(castlingBonus(p, c));
        s.pawnAttacks[c] = pawnAttacksOf(c, p.pieces[c][Pawn]);
        s.knightAttacks[c] = knightAttacksOf(p.pieces[c][Knight]);
    }
    scorePiecesAndThreats(p, s);
    scoreOutposts(p, s);
}

// The passed pawns, after the piece terms (the sums add modulo their width, so the order of the terms
// does not matter).
void sumPawnTerms(const PawnEntry& pawns, const Position& p, EvalState& s) {
    s.pawns = &pawns;
    // Most positions have no passed pawn of a side: the list's first entry spares the call.
    if (pawns.passed[White][0]) sumPassedPawns(p, s, White);
    if (pawns.passed[Black][0]) sumPassedPawns(p, s, Black);
}

}  // namespace

void computeSums(const Position& p, const PawnEntry& pawns, EvalState& s) {
    sumPieceTerms(p, s);
    sumPawnTerms(pawns, p, s);
}

void computeTerms(const Position& p, const PawnEntry& pawns, EvalState& s) {
    computeSums(p, pawns, s);
    for (int c = White; c <= Black; c++) s.acc[c] = pairOfTerm(s.sum[c]);
}

namespace {

// Everything after the piece terms in s: the pawn entry's terms, the blend, the scaling and the rounding.
int scoreFromPieces(const Position& p, const PawnEntry& pawns, EvalState& s, double materialScale, int bonus) {
    sumPawnTerms(pawns, p, s);

    ScorePair total = pairAdd(pairAdd(pairOfTerm(s.sum[White] - s.sum[Black]), p.psqt), pawns.score);
    int ph = p.phase < 0 ? 0 : p.phase > MaxPhase ? MaxPhase : p.phase;
    int v = (MaxPhase - ph) * pairEndgame(total) + ph * pairOpening(total) + MaxPhase * bonus;

    v = applyScaling(p, s.weight, pawns, v, materialScale);
    return finishScore(v, ph, sideToMove(p));
}

// Everything after the pawn entry: the terms, the blend, the scaling and the rounding.
int scoreWithPawns(const Position& p, const PawnEntry& pawns, double materialScale, int bonus) {
    EvalState s;
    sumPieceTerms(p, s);
    return scoreFromPieces(p, pawns, s, materialScale, bonus);
}

// The material table's answer: true with the final score when a special ending decides, else the
// scale and bonus (1.0 and 0 without an entry).
bool probeMaterial(const Position& p, int& score, double& materialScale, int& bonus) {
    const MaterialEntry& material = materialTable[p.materialKey & MaterialTableMask];
    if (material.key == p.materialKey) {
        if (material.evaluator) {
            int white = material.evaluator(p);
            score = sideToMove(p) == White ? white : -white;
            return true;
        }
        materialScale = material.scale;
        bonus = material.bonus;
    }
    return false;
}

}  // namespace

int evaluate(const Position& p) {
    EvalCacheEntry& cached = evalCache[p.key & EvalCacheMask];
    if (cached.key == p.key) return cached.score;

    double materialScale = 1.0;
    int bonus = 0, result;
    if (probeMaterial(p, result, materialScale, bonus)) return result;

    evalProbes++;
    PawnEntry& pawns = pawnHashTable[p.pawnKey & PawnTableMask];
    if (pawns.key == p.pawnKey)
        pawnTableHits++;
    else
        computePawnEntry(p, pawns);

    result = scoreWithPawns(p, pawns, materialScale, bonus);
    cached.key = p.key;
    cached.score = result;
    return result;
}

void draftEvaluation(const Position& p, EvalDraft& draft) {
    draft.pending = EvalDraft::Nothing;
    const EvalCacheEntry& cached = evalCache[p.key & EvalCacheMask];
    if (cached.key == p.key) {
        draft.score = cached.score;
        return;
    }
    double materialScale = 1.0;
    int bonus = 0;
    if (probeMaterial(p, draft.score, materialScale, bonus)) return;

    // The piece terms need no pawn entry: they are worked out while it is still on its way from memory.
    // A missing entry would have to be stored: that part is left to the commit, with the piece terms.
    EvalState s;
    sumPieceTerms(p, s);
    const PawnEntry& pawns = pawnHashTable[p.pawnKey & PawnTableMask];
    if (pawns.key != p.pawnKey) {
        draft.pending = EvalDraft::NotDrafted;
        for (int c = White; c <= Black; c++) {
            draft.sum[c] = s.sum[c];
            draft.pieceAttacks[c] = s.pieceAttacks[c];
            draft.weight[c] = s.weight[c];
        }
        draft.bonus = bonus;
        draft.materialScale = materialScale;
        return;
    }
    draft.score = scoreFromPieces(p, pawns, s, materialScale, bonus);
    draft.pending = EvalDraft::Record;
}

// The commit's store of a finished value, as evaluate stores it.
static inline int cacheScore(const Position& p, int score) {
    EvalCacheEntry& cached = evalCache[p.key & EvalCacheMask];
    cached.key = p.key;
    cached.score = score;
    return score;
}

// What evaluate does around a missing pawn entry, on the piece terms the draft summed. Out of line, so
// that the commit of the common cases stays small.
static int __attribute__((noinline)) commitMissingPawns(const Position& p, const EvalDraft& draft) {
    evalProbes++;
    PawnEntry& pawns = pawnHashTable[p.pawnKey & PawnTableMask];
    computePawnEntry(p, pawns);
    EvalState s;
    for (int c = White; c <= Black; c++) {
        s.sum[c] = draft.sum[c];
        s.pieceAttacks[c] = draft.pieceAttacks[c];
        s.weight[c] = draft.weight[c];
    }
    return cacheScore(p, scoreFromPieces(p, pawns, s, draft.materialScale, draft.bonus));
}

// Out of line: inlined into both searches, it cost the profile-guided build more than the call.
__attribute__((noinline)) int commitEvaluation(const Position& p, const EvalDraft& draft) {
    if (draft.pending == EvalDraft::NotDrafted) return commitMissingPawns(p, draft);
    if (draft.pending == EvalDraft::Record) {
        // What evaluate does around a pawn-table hit.
        evalProbes++;
        pawnTableHits++;
        cacheScore(p, draft.score);
    }
    return draft.score;
}

int kingSafetyFactor() {
    const int k = kingSafetyAggressiveness;
    return k < -KingSafetyFactorLimit ? -KingSafetyFactorLimit : k > KingSafetyFactorLimit ? KingSafetyFactorLimit : k;
}

void initEvaluation() {
    loadMaterialTable();
    initKPK();  // built once; later calls return at once
    buildTermTables();
    for (int ph = 0; ph <= MaxPhase; ph++) tempoBonus[ph] = (3840 + 60 * ph + 48) / 96;
    initPieceSquareTables();
    ttClear();
    clearPawnTable();
}

void buildTermTables() {
    buildKingAttackTables();
    buildShelterTables();
    buildPawnTables();
    buildPieceTables();
    buildPasserTables();
}
