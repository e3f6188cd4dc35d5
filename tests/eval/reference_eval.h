// A slow, plainly written evaluation (square loops and ray walks, no caches) that the tests hold evaluate to.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "board/position.h"

// An (opening, endgame) pair in millipawns, as plain integers.
struct RefPair {
    int mg = 0;
    int eg = 0;
    RefPair& operator+=(RefPair o) {
        mg += o.mg;
        eg += o.eg;
        return *this;
    }
    bool operator==(RefPair o) const { return mg == o.mg && eg == o.eg; }
    bool operator!=(RefPair o) const { return !(*this == o); }
};
RefPair refPairOf(ScorePair p);
inline std::ostream& operator<<(std::ostream& os, RefPair p) { return os << "(" << p.mg << ", " << p.eg << ")"; }

// One side's share of the pawn entry, term by term.
struct RefPawnSide {
    RefPair islands, doubled, control, isolated, frontDoubled, connected, backward, candidates;
    RefPair shelter, storm, walledIn;
    RefPair total;
};

// A queen's contact check judged by the exchange evaluation (kept so that tests can tell when the
// exchange's own lowest-square choices decided a king-attack count).
struct RefContactCheck {
    int side, from, to, see;
};

struct ReferenceBreakdown {
    // Material table and endgame evaluators.
    bool materialEntry = false;
    double materialScale = 1.0;
    int materialBonus = 0;
    int evaluator = 0;  // 0 none, 1 KBNK, 2 KBPK, 3 KNPK, 4 KPK
    int evaluatorValue = 0;

    // Pawn entry.
    RefPawnSide pawnSide[2];
    RefPair pawnScore;  // White minus Black
    uint8_t passed[2][8] = {};
    int passedCount[2] = {};

    // Side accumulators, term by term.
    RefPair castling[2], mobility[2], pieceTerms[2], pieceMix[2], kingDanger[2];
    int kingAttack[2] = {};  // against the other side's king, before clamping
    RefPair afterPieces[2];
    int threatCount[2] = {};
    RefPair threats[2], passers[2], outposts[2], majority[2];
    RefPair acc[2];
    int weight[2] = {}, count[2] = {};
    RefContactCheck contactChecks[64];
    int contactCheckCount = 0;
    // A passed pawn's value depended on which of several rooks or queens behind it the rule picked (the
    // lowest-numbered square): picking the farthest instead would have changed it.
    bool passerPickMatters = false;

    // Blend, scale, rounding.
    RefPair total;
    int phase = 0;
    int blended = 0;
    double bishopFactor = 1.0;
    int scaled = 0;
    int centipawnTenths = 0;  // cp of the blend, before tempo
    int result = 0;
};

// The evaluation of p in centipawns from the side to move's view; p needs psqt and phase refreshed.
int referenceEvaluate(const Position& p, ReferenceBreakdown* out = nullptr);

// Readable dump of a breakdown, for failure messages.
std::string describeBreakdown(const ReferenceBreakdown& b);

// FEN of a position (placement, side, castling rights, en passant) and of its colour-flipped mirror.
std::string positionFen(const Position& p);
std::string mirroredFen(const Position& p);

// Square text such as "e4".
std::string squareName(int sq);

// Starting positions for random play: openings, middlegames, several queens (phase above 96), promotion
// races and the endings that the material table knows.
extern const char* const randomPlayStarts[];
extern const int randomPlayStartCount;

// Visits the positions of `games` random games from those starts, with psqt and phase made current.
void forRandomPositions(int games, int plies, uint32_t seed, const std::function<void(const Position&)>& visit);
