// A slow, plainly written evaluation for the tests: every rule walks the board square by square.
#include "eval/reference_eval.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eval/evaluate.h"
#include "eval/kpk.h"
#include "movegen/see.h"
#include "shell/options.h"
#include "support/randomplay.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Constants, written out as the rules state them.

const RefPair knightMobility[16] = {{-548, -470}, {-452, -387}, {-373, -320}, {-305, -261}, {-244, -209},
                                    {-188, -162}, {-137, -117}, {-88, -76},   {-43, -37},   {0, 0},
                                    {41, 35},     {80, 68},     {118, 101},   {154, 132},   {190, 162},
                                    {224, 191}};
// One number serves both lanes. Index 7 is the neutral count; a bishop sees 13 squares at most, so
// the last two entries are spare.
const int bishopMobility[16] = {-443, -350, -274, -208, -150, -96, -46, 0, 44, 85, 125, 163, 199, 234, 268, 301};
// Neutral at 8 squares. A rook reaches at most 14, which keeps the index inside the table.
const RefPair rookMobility[16] = {{-206, -412}, {-167, -333}, {-135, -269}, {-107, -214}, {-82, -164},
                                  {-60, -119},  {-39, -77},   {-19, -37},   {0, 0},       {17, 35},
                                  {34, 68},     {50, 100},    {65, 131},    {80, 161},    {94, 189},
                                  {108, 217}};
// Neutral at 14 squares. A queen reaches at most 27, so the top entries are never indexed.
const RefPair queenMobility[32] = {
    {-320, -469}, {-278, -408}, {-244, -358}, {-215, -314}, {-188, -275}, {-164, -240}, {-142, -207},
    {-121, -177}, {-101, -148}, {-82, -120},  {-65, -94},   {-48, -69},   {-31, -45},   {-15, -22},
    {0, 0},       {15, 22},     {29, 43},     {43, 63},     {56, 83},     {70, 103},    {82, 121},
    {95, 140},    {107, 158},   {119, 176},   {131, 193},   {143, 210},   {154, 227},   {165, 243},
    {176, 259},   {187, 275},   {198, 290},   {208, 306}};

// Endgame lanes by i = 2..5 (rows) and king distance 0..7.
const int passerOwnKing[4][8] = {{0, -39, -69, -95, -118, -138, -157, -175},
                                 {0, -118, -210, -287, -355, -416, -473, -526},
                                 {0, -238, -421, -575, -711, -834, -947, -1052},
                                 {0, -397, -702, -959, -1186, -1391, -1579, -1754}};
// Grows with distance, the opposite of the own-king table: the further their king is from the
// square in front of the pawn, the more the pawn's side gains.
const int passerEnemyKing[4][8] = {{0, 60, 105, 144, 178, 209, 237, 263},
                                   {0, 179, 316, 432, 534, 626, 711, 790},
                                   {0, 358, 632, 864, 1068, 1252, 1422, 1580},
                                   {0, 596, 1054, 1440, 1780, 2087, 2370, 2633}};

// Attack count a White king starts with, by rank 1..3 and file; 8 everywhere beyond.
const int whiteKingExposure[3][8] = {
    {1, 0, 1, 3, 3, 1, 0, 1}, {1, 1, 2, 4, 4, 2, 1, 1}, {4, 5, 6, 6, 6, 6, 6, 4}};

// Indexed by relative rank, so a pawn on its starting square (index 1) shelters best and one four
// steps up the board or more adds nothing.
const int shelterWeight[8] = {0, 27, 22, 10, 5, 0, 0, 0};
// Also indexed by the pawn's own relative rank. The peak of 45 belongs to a pawn on its sixth
// rank, right in front of a castled king.
const int stormWeight[8] = {6, 0, 0, 6, 13, 45, 0, 0};

// Candidate bonus by rank counted from the pawn's own side (0 = its back rank).
const RefPair candidateByRank[8] = {{0, 0},     {10, 17},   {10, 17},   {70, 122},
                                    {190, 332}, {370, 647}, {610, 1067}, {0, 0}};

// Square roots rounded to three decimals. Calling std::sqrt instead could move a product across an
// integer boundary, and the truncation that follows would then give another score.
const double sqrtTableRef[22] = {0,     1.0,   1.414, 1.732, 2.0,   2.236, 2.449, 2.646, 2.828, 3.0,   3.162,
                                 3.317, 3.464, 3.606, 3.742, 3.873, 4.0,   4.123, 4.243, 4.359, 4.472, 4.583};
// Indexed by the pawn count of the side that is ahead, valid only for 0 to 4; the caller checks
// that before reading.
const double fewPawnsScaleRef[5] = {0.4, 0.55, 0.7, 0.8, 0.9};

// NoEvaluator must stay zero, because describeBreakdown tests the stored value as a boolean.
enum RefEvaluator { NoEvaluator = 0, KBNK = 1, KBPK = 2, KNPK = 3, KPK = 4 };

// In a signature, upper-case letters are White's pieces and lower-case Black's; kings are left
// out. The bonus is White-relative for the colours as written, in tenths of a centipawn, and the
// scale multiplies the blended score.
struct RefEndingRow {
    const char* signature;
    double scale;
    int bonus;
    int evaluator;
};

// The first matching row wins, with either colour assignment. Signatures that read the same both
// ways, such as "Rr", have a zero bonus, so it doesn't matter which assignment matches first.
const RefEndingRow refEndingRows[] = {
    {"", 0.0, 0, NoEvaluator},      {"B", 0.0, 0, NoEvaluator},       {"BBb", 0.2, -3000, NoEvaluator},
    {"BBn", 0.5, -3000, NoEvaluator}, {"BN", 1.0, 0, KBNK},           {"BNb", 0.15, -3000, NoEvaluator},
    {"BNn", 0.2, -3000, NoEvaluator}, {"BP", 1.0, 0, KBPK},           {"NP", 1.0, 0, KNPK},
    {"Bb", 0.01, 0, NoEvaluator},   {"Bn", 0.01, 0, NoEvaluator},     {"Bp", 0.2, -3200, NoEvaluator},
    {"N", 0.0, 0, NoEvaluator},     {"NN", 0.2, -7000, NoEvaluator},  {"NNb", 0.05, -3000, NoEvaluator},
    {"NNn", 0.05, -3000, NoEvaluator}, {"Nn", 0.01, 0, NoEvaluator},  {"Np", 0.3, -3200, NoEvaluator},
    {"P", 1.0, 0, KPK},             {"Q", 0.7, 0, NoEvaluator},       {"Qb", 0.8, 0, NoEvaluator},
    {"Qn", 0.7, 0, NoEvaluator},    {"Qq", 0.05, 0, NoEvaluator},     {"Qr", 0.5, -1000, NoEvaluator},
    {"R", 0.8, 0, NoEvaluator},     {"RNr", 0.2, -2000, NoEvaluator}, {"Rb", 0.3, -1500, NoEvaluator},
    {"Rn", 0.2, -1500, NoEvaluator}, {"Rr", 0.05, 0, NoEvaluator},
};

// ---------------------------------------------------------------------------------------------
// The board as two arrays, and plain geometry.

const int Empty = -1;

// Holds the same placement as the bitboards, indexed by square. The type is meaningful only where
// the colour isn't Empty.
struct Board {
    int color[64];
    int type[64];
};

Board boardOf(const Position& p) {
    Board b;
    for (int sq = 0; sq < 64; sq++) {
        // Squares without a bit in any bitboard keep these two values, which the rest of the code
        // relies on to recognise an empty square.
        b.color[sq] = Empty;
        b.type[sq] = NoPiece;
        for (int c = 0; c < 2; c++)
            for (int t = Pawn; t <= King; t++)
                if (p.pieces[c][t] & (1ULL << sq)) {
                    b.color[sq] = c;
                    b.type[sq] = t;
                }
    }
    return b;
}

bool onBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }
int squareAt(int f, int r) { return r * 8 + f; }
int forwardOf(int c) { return c == White ? 1 : -1; }
// Zero is a side's own back rank and 7 its promotion rank, so one rule can serve both colours.
int relativeRank(int c, int sq) { return c == White ? rankOf(sq) : 7 - rankOf(sq); }
// Number of king moves on an empty board, unlike manhattan below, which adds the file and rank
// gaps.
int distance(int a, int b) { return std::max(std::abs(fileOf(a) - fileOf(b)), std::abs(rankOf(a) - rankOf(b))); }
int manhattan(int a, int b) { return std::abs(fileOf(a) - fileOf(b)) + std::abs(rankOf(a) - rankOf(b)); }
bool isLight(int sq) { return (fileOf(sq) + rankOf(sq)) % 2 == 1; }  // a1 is dark
bool has(Bitboard set, int sq) { return (set >> sq) & 1; }

bool pieceOn(const Board& b, int c, int t, int f, int r) {
    // The bounds test comes first, so callers may pass neighbours such as f - 1 or r + fwd without
    // checking for the board edge.
    return onBoard(f, r) && b.color[squareAt(f, r)] == c && b.type[squareAt(f, r)] == t;
}

int countPieces(const Board& b, int c, int t) {
    int n = 0;
    for (int sq = 0; sq < 64; sq++)
        if (b.color[sq] == c && b.type[sq] == t) n++;
    return n;
}

// Returns the lowest-numbered match, or -1 when there is none. Most callers use the result as a
// square straight away, so both kings, and the pieces an evaluator names, have to be present.
int findPiece(const Board& b, int c, int t) {
    for (int sq = 0; sq < 64; sq++)
        if (b.color[sq] == c && b.type[sq] == t) return sq;
    return -1;
}

// A pawn of colour c stands where it attacks sq.
bool attackedByPawnOf(const Board& b, int c, int sq) {
    // Looks back from the target: a White pawn attacking e4 stands one rank lower, on d3 or f3.
    // For Black the sign of forwardOf turns this round.
    int f = fileOf(sq), r = rankOf(sq) - forwardOf(c);
    return pieceOn(b, c, Pawn, f - 1, r) || pieceOn(b, c, Pawn, f + 1, r);
}

const int knightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
const int kingSteps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
const int diagonalSteps[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
const int straightSteps[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

// Expects a table of exactly eight steps. Squares held by own pieces stay in the set, which lets
// the same set describe defence.
Bitboard leaperTargets(int sq, const int (*steps)[2]) {
    Bitboard set = 0;
    for (int i = 0; i < 8; i++) {
        int f = fileOf(sq) + steps[i][0], r = rankOf(sq) + steps[i][1];
        if (onBoard(f, r)) set |= 1ULL << squareAt(f, r);
    }
    return set;
}

// Walks each ray to the first occupied square, which is included whatever its colour.
Bitboard rayTargets(const Board& b, int sq, const int (*steps)[2]) {
    Bitboard set = 0;
    for (int i = 0; i < 4; i++) {
        int f = fileOf(sq) + steps[i][0], r = rankOf(sq) + steps[i][1];
        while (onBoard(f, r)) {
            set |= 1ULL << squareAt(f, r);
            if (b.color[squareAt(f, r)] != Empty) break;
            f += steps[i][0];
            r += steps[i][1];
        }
    }
    return set;
}

// Capture squares only, occupied or not; pushes aren't part of an attack set.
Bitboard pawnTargets(int c, int sq) {
    Bitboard set = 0;
    int r = rankOf(sq) + forwardOf(c);
    for (int df = -1; df <= 1; df += 2)
        if (onBoard(fileOf(sq) + df, r)) set |= 1ULL << squareAt(fileOf(sq) + df, r);
    return set;
}

// Gives attacks, not legal moves: pins are ignored and own pieces on target squares count as
// defended.
Bitboard targetsOf(const Board& b, int sq) {
    switch (b.type[sq]) {
    case Pawn: return pawnTargets(b.color[sq], sq);
    case Knight: return leaperTargets(sq, knightSteps);
    case Bishop: return rayTargets(b, sq, diagonalSteps);
    case Rook: return rayTargets(b, sq, straightSteps);
    case Queen: return rayTargets(b, sq, diagonalSteps) | rayTargets(b, sq, straightSteps);
    case King: return leaperTargets(sq, kingSteps);
    }
    return 0;
}

bool onDiagonal(int a, int b) { return std::abs(fileOf(a) - fileOf(b)) == std::abs(rankOf(a) - rankOf(b)); }
bool onStraight(int a, int b) { return fileOf(a) == fileOf(b) || rankOf(a) == rankOf(b); }

// Every square strictly between a and b (on a common line, or equal) is empty.
bool clearBetween(const Board& b, int a, int to) {
    // Equal ends count as clear. The check searches below depend on this when the square they look
    // at is the king's own.
    if (a == to) return true;
    // The step is the sign of each difference, from -1 to 1. The ends must share a rank, file or
    // diagonal, otherwise the walk misses its target and leaves the board; callers test the line
    // first.
    int df = (fileOf(to) > fileOf(a)) - (fileOf(to) < fileOf(a));
    int dr = (rankOf(to) > rankOf(a)) - (rankOf(to) < rankOf(a));
    int f = fileOf(a) + df, r = rankOf(a) + dr;
    while (squareAt(f, r) != to) {
        if (b.color[squareAt(f, r)] != Empty) return false;
        f += df;
        r += dr;
    }
    return true;
}

RefPair times(RefPair p, int n) { return {p.mg * n, p.eg * n}; }
RefPair minus(RefPair a, RefPair b) { return {a.mg - b.mg, a.eg - b.eg}; }

// The option is clamped on each call rather than cached, so a test that changes it affects the
// very next evaluation.
int kingSafetyK() {
    return std::max(-KingSafetyFactorLimit, std::min(KingSafetyFactorLimit, kingSafetyAggressiveness));
}

// ---------------------------------------------------------------------------------------------
// Pawn structure, shelter and storm of one side.

int shelterOpening(const Board& b, int c, int kingFile, RefPair& sum) {
    // The window is three files wide even at the edge: a king on the a-file uses a to c, one on
    // the h-file uses f to h.
    int centre = std::max(1, std::min(6, kingFile));
    int K = kingSafetyK();
    // The output pair is cleared here, so it holds this window's score alone whatever the caller
    // passed in.
    sum = {};
    for (int f = centre - 1; f <= centre + 1; f++)
        for (int r = 0; r < 8; r++) {
            if (!pieceOn(b, c, Pawn, f, r)) continue;
            int rel = relativeRank(c, squareAt(f, r));
            // The king's own file counts double, and the king may stand on the edge of the window.
            // With a king on g1 and pawns on f2, g2 and h2 the weights are 27 + 54 + 27 = 108,
            // giving 216 * K.
            int times = f == kingFile ? 2 : 1;
            sum.mg += times * 2 * K * shelterWeight[rel];
        }
    return sum.mg;
}

// Scores one side's pawns and, as a side effect, fills that side's list of passed pawns. Scores
// are from the side's own view, so penalties are negative for both colours and the caller
// subtracts Black from White.
RefPawnSide pawnSide(const Board& b, int c, uint8_t passedList[8], int& passedCount) {
    RefPawnSide s;
    int them = c ^ 1, fwd = forwardOf(c);
    auto own = [&](int f, int r) { return pieceOn(b, c, Pawn, f, r); };
    auto enemy = [&](int f, int r) { return pieceOn(b, them, Pawn, f, r); };
    auto fileCount = [&](int f, int col) {
        int n = 0;
        for (int r = 0; r < 8; r++) n += pieceOn(b, col, Pawn, f, r);
        return n;
    };
    // Pawn of colour col on file f strictly ahead (for c) of rank r.
    auto aheadOnFile = [&](int col, int f, int r) {
        // Starts one step beyond r, so the pawn standing on r never finds itself.
        for (int rr = r + fwd; rr >= 0 && rr < 8; rr += fwd)
            if (pieceOn(b, col, Pawn, f, rr)) return true;
        return false;
    };

    // Islands and doubled pawns.
    int files = 0, pawns = 0, islands = 0;
    for (int f = 0; f < 8; f++) {
        int n = fileCount(f, c);
        pawns += n;
        if (n) files++;
        // An island begins on a file with own pawns whose left neighbour has none. Pawns on a, b
        // and d make two islands.
        if (n && (f == 0 || !fileCount(f - 1, c))) islands++;
    }
    // One island is free, and max keeps a side without pawns at zero instead of giving it a bonus
    // for -1 islands.
    s.islands = times({-30, -60}, std::max(islands - 1, 0));
    // Counts the surplus pawns: three on one file give 3 - 1 = 2 penalties.
    s.doubled = times({-50, -80}, pawns - files);

    // Control.
    int controlled = 0;
    // Adds one per attacked square, not per attack, so a square hit by two pawns counts once. A
    // lone pawn on e4 controls d5 and f5 and earns (20, 20).
    for (int sq = 0; sq < 64; sq++) controlled += attackedByPawnOf(b, c, sq);
    s.control = times({10, 10}, controlled);

    // The count and all eight slots are reset, so nothing from an earlier call survives in the
    // caller's arrays.
    passedCount = 0;
    for (int i = 0; i < 8; i++) passedList[i] = 0;
    for (int sq = 0; sq < 64; sq++) {
        if (b.color[sq] != c || b.type[sq] != Pawn) continue;
        int f = fileOf(sq), r = rankOf(sq);
        // An edge file has only one neighbour; the missing one is treated as having no pawns.
        bool isolated = (f == 0 || !fileCount(f - 1, c)) && (f == 7 || !fileCount(f + 1, c));
        bool enemyOnFile = fileCount(f, them) > 0;
        // Only the foremost pawn of a file with two or more own pawns qualifies. The ones behind
        // it are judged by the ordinary rules.
        bool front = fileCount(f, c) >= 2 && !aheadOnFile(c, f, r);
        bool defended = attackedByPawnOf(b, c, sq);
        bool beside = own(f - 1, r) || own(f + 1, r);

        // Isolated, and the front pawn of a doubled file.
        if (isolated) s.isolated += enemyOnFile ? RefPair{-35, -35} : RefPair{-140, -170};
        // Comes on top of the isolated penalty: with no enemy pawn on the file the front pawn
        // loses (-170, -210) in all.
        if (front && isolated) s.frontDoubled += enemyOnFile ? RefPair{-10, -15} : RefPair{-30, -40};

        // Connected.
        bool connected = front ? defended : (defended || beside);
        if (connected) s.connected += {20, 0};

        // Backward: no square of its file at or behind it is attacked by an own pawn.
        bool supportable = false;
        for (int rr = r; rr >= 0 && rr < 8; rr -= fwd)
            if (attackedByPawnOf(b, c, squareAt(f, rr))) supportable = true;
        if (!isolated && !connected && !supportable) {
            // A pawn stands on neither back rank, so the square in front of it is on the board.
            int stop = squareAt(f, r + fwd);
            bool stopHit = attackedByPawnOf(b, them, stop);
            if (enemy(f, r + fwd) || stopHit) s.backward += {-35, -45};
            bool openAhead = !enemy(f, r + fwd) && !aheadOnFile(them, f, r + fwd) && !aheadOnFile(c, f, r + fwd);
            // Adds to the penalty above. With the stop square attacked and no pawns on it or
            // beyond, the pawn loses (-95, -129).
            if (stopHit && openAhead) s.backward += {-60, -84};
        }

        // Passed.
        bool fileClear = !aheadOnFile(them, f, r) && !aheadOnFile(c, f, r);
        bool passed = fileClear;
        for (int df = -1; df <= 1; df += 2)
            for (int rr = r + fwd; rr >= 0 && rr < 8; rr += fwd)
                if (enemy(f + df, rr)) passed = false;
        // The limit matches the eight slots of the list. Pawns are stored in ascending square
        // order.
        if (passed && passedCount < 8) passedList[passedCount++] = uint8_t(sq);

        // Candidate.
        if ((defended || beside) && fileClear && !passed) {
            int sentries = 0;
            for (int df = -1; df <= 1; df += 2)
                for (int rr = r + fwd; rr >= 0 && rr < 8; rr += fwd) sentries += enemy(f + df, rr);
            // With a clear file, failing the passed test means at least one sentry exists, so this
            // admits exactly one. A White candidate on e5 has relative rank 4 and earns (190,
            // 332).
            if (sentries < 2) s.candidates += candidateByRank[relativeRank(c, sq)];
        }
    }

    // Shelter: the king's own window, or the g-file window for a king still on e1 / e8 when better.
    int king = findPiece(b, c, King), theirKing = findPiece(b, them, King);
    shelterOpening(b, c, fileOf(king), s.shelter);
    // Square 4 is e1 and 60 is e8. Only the king's square is tested, not its castling rights, and
    // a tie keeps the window of the king's real file.
    if (king == (c == White ? 4 : 60)) {
        RefPair gFile;
        if (shelterOpening(b, c, 6, gFile) > s.shelter.mg) s.shelter = gFile;
    }

    // Storm against their king.
    int K = kingSafetyK();
    int centre = std::max(1, std::min(6, fileOf(theirKing)));
    for (int f = centre - 1; f <= centre + 1; f++)
        for (int r = 0; r < 8; r++)
            if (own(f, r)) s.storm.mg += 2 * K * stormWeight[relativeRank(c, squareAt(f, r))];

    // Walled in on the back rank.
    if (relativeRank(c, king) == 0) {
        bool walled = true;
        for (int df = -1; df <= 1; df++) {
            int f = fileOf(king) + df, r = rankOf(king) + fwd;
            // Squares off the board don't count as gaps, so a king in the corner is walled in by
            // two pawns while one on g1 needs three.
            if (onBoard(f, r) && !own(f, r)) walled = false;
        }
        if (walled) s.walledIn = {-100, -180};
    }

    // The total is built from this list alone; a new term has to be added here as well, or it
    // would be printed in the breakdown without affecting the score.
    RefPair parts[] = {s.islands, s.doubled, s.control, s.isolated, s.frontDoubled, s.connected,
                       s.backward, s.candidates, s.shelter, s.storm, s.walledIn};
    for (RefPair part : parts) s.total += part;
    return s;
}

// ---------------------------------------------------------------------------------------------
// Endgame evaluators, White-relative centipawns.

int evaluatorKBNK(const Board& b) {
    // The knight decides which side is strong. The material table has already made sure that one
    // side holds both minor pieces and the other a bare king.
    int strong = countPieces(b, White, Knight) ? White : Black, weak = strong ^ 1;
    int sK = findPiece(b, strong, King), wK = findPiece(b, weak, King);
    int N = findPiece(b, strong, Knight), B = findPiece(b, strong, Bishop);
    // Mate needs a corner of the bishop's colour: a8 (56) or h1 (7) for a light bishop, a1 (0) or
    // h8 (63) for a dark one.
    int corner = isLight(B) ? std::min(manhattan(wK, 56), manhattan(wK, 7))
                            : std::min(manhattan(wK, 0), manhattan(wK, 63));
    int sign = strong == White ? 1 : -1;
    // With the weak king in the right corner, the strong king two away and the knight two away
    // this gives 400 - 8 - 4 = 388. The score falls as the weak king gets away from that corner.
    return sign * (400 - 20 * corner - 4 * distance(sK, wK) - 2 * distance(wK, N));
}

// KBP and KNP against K: squares seen with the strong side playing up the board.
int evaluatorMinorPawn(const Board& b, int sideToMove, bool bishop) {
    int minor = bishop ? Bishop : Knight;
    int strong = countPieces(b, White, minor) ? White : Black, weak = strong ^ 1;
    // XOR with 56 mirrors the ranks for Black. It also swaps the colour of a square, but bishop
    // and promotion square are both flipped, so comparing their colours still works.
    int flip = strong == White ? 0 : 56;
    int sK = findPiece(b, strong, King) ^ flip, wK = findPiece(b, weak, King) ^ flip;
    int P = findPiece(b, strong, Pawn) ^ flip, M = findPiece(b, strong, minor) ^ flip;
    int pf = fileOf(P), pr = rankOf(P), Q = squareAt(pf, 7), pawnDist = 7 - pr;
    int dS = distance(sK, Q), dW = distance(wK, Q);
    int sign = strong == White ? 1 : -1;
    int value;
    if (bishop) {
        int t = sideToMove == strong ? 1 : 0;
        // The bishop can't cover the rook pawn's promotion corner and the defending king gets
        // there first. With White to move, a White pawn on a5, dW = 1 and dS = 4, both distance
        // tests pass and the value is 1 + 12 - 4 - 3 = 6, instead of 404 from the ordinary
        // formula.
        if ((pf == 0 || pf == 7) && isLight(Q) != isLight(M) && dS - dW - t > 0 && dW <= pawnDist + 1 - t)
            value = dW + 12 - dS - pawnDist;
        else
            value = 440 - 10 * pawnDist - 2 * dS + 2 * dW;
    } else {
        // A rook pawn on the seventh with the defending king on or next to the corner is nearly
        // worthless: with the strong king two squares from the corner the value is just 8.
        if ((pf == 0 || pf == 7) && pawnDist == 1 && dW < 2)
            value = 10 - dS;
        else
            value = 420 + 5 * distance(wK, P) - 10 * pawnDist - 5 * distance(sK, P) - 3 * distance(M, P);
    }
    return sign * value;
}

int evaluatorKPK(const Board& b, int sideToMove) {
    int strong = countPieces(b, White, Pawn) ? White : Black, weak = strong ^ 1;
    int sK = findPiece(b, strong, King), wK = findPiece(b, weak, King), P = findPiece(b, strong, Pawn);
    // The probe sees the pawn moving down the board. Black's squares already fit, White's are
    // mirrored, and the last argument is true when the pawn's side is to move.
    bool won = strong == White ? probeKPK(sK ^ 56, P ^ 56, wK ^ 56, sideToMove == White)
                               : probeKPK(sK, P, wK, sideToMove == Black);
    int sign = strong == White ? 1 : -1;
    // A win grows with the pawn's advance, so a White pawn on e5 scores 450 + 64 = 514. Anything
    // else is worth a token 3 for the pawn's side, not zero.
    return sign * (won ? 450 + 16 * relativeRank(strong, P) : 3);
}

// ---------------------------------------------------------------------------------------------
// The whole evaluation.

struct Sets {
    Bitboard byType[2][7];  // attacks of each piece type; [c][0] unused
    Bitboard pieces[2];     // squares of each side's pieces
};

// Merges the attacks of like pieces, so a set tells that some knight attacks a square but not how
// many do. One result serves both sides' scoring.
Sets attackSets(const Board& b) {
    Sets s{};
    for (int sq = 0; sq < 64; sq++) {
        if (b.color[sq] == Empty) continue;
        s.byType[b.color[sq]][b.type[sq]] |= targetsOf(b, sq);
        s.pieces[b.color[sq]] |= 1ULL << sq;
    }
    return s;
}

// One side's piece loop: mobility, piece terms, the piece mix and the king-attack count against the other king.
struct PieceLoop {
    RefPair mobility, pieceTerms, pieceMix;
    int attack = 0;
    // Weights are 24, 28, 40 and 72. Only the bishop's isn't a multiple of 8, so the remainder
    // later reveals an odd number of bishops, while division by 8 gives a rough piece strength.
    int weight = 0, count = 0;
};

// Works from side c's view in one pass over its pieces. The attack count is aimed at the other
// king, and queen contact checks are also logged in out, which both calls share.
PieceLoop scorePieceLoop(const Position& p, const Board& b, const Sets& sets, int c, ReferenceBreakdown& out) {
    PieceLoop L;
    int them = c ^ 1, t = findPiece(b, them, King);
    int ownPawns = countPieces(b, c, Pawn);
    // Only the neighbouring squares of their king, without the king's own square.
    Bitboard ring = leaperTargets(t, kingSteps);

    // Squares attacked by their pawns that hold none of their pieces other than a pawn.
    auto excluded = [&](int q) {
        // A pawn-guarded square is lost to mobility unless one of their pieces stands on it; a
        // guarded enemy pawn doesn't earn that exception.
        return has(sets.byType[them][Pawn], q) && !(b.color[q] == them && b.type[q] != Pawn);
    };
    // Squares occupied by own pawns don't count, those with other own pieces do.
    auto mobilityOf = [&](Bitboard targets) {
        int n = 0;
        for (int q = 0; q < 64; q++)
            if (has(targets, q) && !(b.color[q] == c && b.type[q] == Pawn) && !excluded(q)) n++;
        return n;
    };
    // Squares a check could come from without being met at once by a pawn or knight.
    auto area = [&](int q) {
        // Their knights rule a square out even if a capture is possible there; their pawns do so
        // only when it is empty.
        return b.color[q] != c && !has(sets.byType[them][Knight], q) &&
               !(has(sets.byType[them][Pawn], q) && b.color[q] == Empty);
    };
    auto safeLineChecks = [&](int s, bool diagonal) {
        int n = 0;
        for (int q = 0; q < 64; q++) {
            // The king's own square lies on a line with itself, so a piece that already gives
            // check can collect that square as well.
            bool lines = diagonal ? onDiagonal(t, q) && onDiagonal(s, q) : onStraight(t, q) && onStraight(s, q);
            if (lines && area(q) && clearBetween(b, q, s) && clearBetween(b, q, t)) n++;
        }
        return n;
    };

    int exposureRank = relativeRank(them, t);
    // The table is read from the king owner's side: a king on e1 starts at 3, one on g1 at 0, and
    // one on its fourth rank or beyond at 8.
    L.attack = exposureRank <= 2 ? whiteKingExposure[exposureRank][fileOf(t)] : 8;

    int rooks = 0, queens = 0;
    for (int type = Knight; type <= Queen; type++)
        for (int s = 0; s < 64; s++) {
            if (b.color[s] != c || b.type[s] != type) continue;
            Bitboard targets = targetsOf(b, s);
            bool hitsRing = (targets & ring) != 0;
            if (type == Knight) {
                // Knights gain with own pawns and rooks lose by the same step: with eight pawns a
                // knight gets (75, 75) and a rook (-75, -75).
                L.pieceTerms += times({25, 25}, ownPawns - 5);
                int k = mobilityOf(targets), forward = 0;
                for (int q = 0; q < 64; q++)
                    if (has(targets, q) && !(b.color[q] == c && b.type[q] == Pawn) && !excluded(q) &&
                        relativeRank(c, q) > relativeRank(c, s))
                        forward++;
                // Forward squares count twice. From g1 in the starting position, e2 is an own pawn
                // while f3 and h3 count twice each, so the index is 4. The maximum is 8 + 4 = 12,
                // inside the table.
                L.mobility += knightMobility[k + forward];
                if (hitsRing) L.attack += 4;
                // Knight moves are symmetric, so the squares a knight jumps to from the king are
                // those it would check from.
                Bitboard checks = leaperTargets(t, knightSteps);
                for (int q = 0; q < 64; q++)
                    if (has(targets, q) && has(checks, q) && area(q)) L.attack += 3;
                L.weight += 24;
            } else if (type == Bishop) {
                int m = mobilityOf(targets);
                L.mobility += {bishopMobility[m], bishopMobility[m]};
                for (int q = 0; q < 64; q++)
                    if (b.color[q] == c && b.type[q] == Pawn)
                        L.pieceTerms += isLight(q) == isLight(s) ? RefPair{-20, -20} : RefPair{20, 20};
                if (hitsRing) L.attack += 2;
                L.attack += 3 * safeLineChecks(s, true);
                // The loop body runs for -3 and +3 only. The knight has to be on their half of the
                // board, on the bishop's file.
                for (int dr = -3; dr <= 3; dr += 6) {
                    int r = rankOf(s) + dr;
                    bool theirHalf = c == White ? r >= 4 : r <= 3;
                    if (theirHalf && pieceOn(b, them, Knight, fileOf(s), r)) L.pieceTerms += {15, 25};
                }
                L.weight += 28;
            } else if (type == Rook) {
                if (hitsRing) L.attack += 3;
                L.attack += 3 * safeLineChecks(s, false);
                // Requires the rook on its seventh rank while their king is still on the eighth.
                if (relativeRank(c, t) == 7 && relativeRank(c, s) == 6) L.pieceTerms += {65, 175};
                L.pieceTerms += times({-25, -25}, ownPawns - 5);
                int f = fileOf(s);
                bool ownOnFile = false, theirOnFile = false, theirDefended = false;
                for (int r = 0; r < 8; r++) {
                    if (pieceOn(b, c, Pawn, f, r)) ownOnFile = true;
                    if (pieceOn(b, them, Pawn, f, r)) {
                        theirOnFile = true;
                        // One defended pawn on the file is enough to lower the reward, even if
                        // another pawn there is undefended.
                        if (attackedByPawnOf(b, them, squareAt(f, r))) theirDefended = true;
                    }
                }
                // An own pawn anywhere on the file, even behind the rook, cancels the file bonus.
                if (!ownOnFile) L.pieceTerms += !theirOnFile ? RefPair{180, 180}
                                                : theirDefended ? RefPair{30, 50} : RefPair{70, 90};
                L.mobility += rookMobility[mobilityOf(targets)];
                L.weight += 40;
                rooks++;
            } else {
                L.mobility += queenMobility[mobilityOf(targets)];
                if (hitsRing) L.attack += 2;
                for (int q = 0; q < 64; q++) {
                    // The line from the queen and the line to the king may differ in kind: she can
                    // travel along a diagonal and check along a file.
                    bool lines = (onDiagonal(t, q) || onStraight(t, q)) && (onDiagonal(s, q) || onStraight(s, q));
                    if (!lines || !area(q) || !clearBetween(b, q, s) || !clearBetween(b, q, t)) continue;
                    // Distance checks cost nothing to verify. Only a square touching the king
                    // needs the exchange test below, because the king could take the queen there.
                    if (distance(q, t) != 1) {
                        L.attack += 3;
                        continue;
                    }
                    // Contact check: can the queen stand there?
                    int result = see(p, makeMoveCode(s, q), c != sideToMove(p) ? 1 : 0);
                    // A contact check that loses material still adds 1; one that holds adds 12,
                    // four times a distant check.
                    L.attack += result < 0 ? 1 : 12;
                    // The limit protects the log only. Further contact checks still raise the
                    // attack count.
                    if (out.contactCheckCount < 64) out.contactChecks[out.contactCheckCount++] = {c, s, q, result};
                }
                L.weight += 72;
                queens++;
            }
            L.count++;
        }

    // Both mix penalties are flat and can add up: two rooks with a queen cost (-205, -295), and
    // more rooks or queens cost no extra.
    if (rooks >= 2) L.pieceMix += {-125, -175};
    if (queens >= 1 && rooks >= 1) L.pieceMix += {-80, -120};
    return L;
}

// Counts their attacked men, at most once per man however many attackers it has. Kings are not
// skipped, so a check can count too.
int threatCount(const Board& b, const Sets& sets, int c) {
    int them = c ^ 1, n = 0;
    for (int q = 0; q < 64; q++) {
        if (b.color[q] != them) continue;
        int t = b.type[q];
        auto ours = [&](int type) { return has(sets.byType[c][type], q); };
        bool defended = false;
        for (int type = Pawn; type <= King; type++)
            if (has(sets.byType[them][type], q)) defended = true;
        // These hits count even when the target is defended, because the attacker is worth less
        // than what it attacks.
        bool hit = ((t == Queen || t == Rook) && (ours(Knight) || ours(Bishop))) || (t == Queen && ours(Rook)) ||
                   (t != Pawn && ours(Pawn));
        // For undefended targets like against like is left out for bishops, queens and rooks. A
        // knight on a rook is left out as the test above already covers it, and a pawn attacking a
        // pawn never counts.
        if (!defended && ((ours(Bishop) && t != Bishop) || (ours(Queen) && t != Queen) || ours(King) ||
                          (ours(Knight) && t != Rook) || (ours(Rook) && t != Rook)))
            hit = true;
        n += hit;
    }
    return n;
}

// Passed pawn on sq of side c; the opponent's credits go to credit[them].
void scorePasser(const Board& b, const Sets& sets, int c, int sq, RefPair credit[2], bool& pickMatters) {
    int them = c ^ 1, fwd = forwardOf(c), f = fileOf(sq);
    // A pawn's start rank gives i = 0 and its seventh rank i = 5, so j runs 0, 0, 2, 6, 12, 20.
    int i = relativeRank(c, sq) - 1, j = i * (i - 1);
    // On e6 a White pawn has i = 4 and j = 12 and gets (540, 595).
    credit[c] += {45 * j, 35 * (i * i + 1)};
    // The king tables start at i = 2, so this return also keeps their index from going negative.
    if (i < 2) return;

    int ourKing = findPiece(b, c, King), theirKing = findPiece(b, them, King);
    int stop = sq + 8 * fwd, promotion = squareAt(f, c == White ? 7 : 0);
    credit[c] += {0, passerOwnKing[i - 2][distance(ourKing, stop)]};
    if (distance(ourKing, promotion) <= 1) credit[c] += {0, 100};
    // The defending king's bonus is credited to its own side instead of being taken from the
    // pawn's. Hence a side's passer total is complete only after both sides' pawns are scored.
    if (distance(theirKing, promotion) <= 1) credit[them] += {0, 100};
    if (i >= 3) {
        bool ourRook = false, theirRook = false;
        // Pieces between rook and pawn don't matter here, and two rooks behind count once. Both
        // sides can earn the credit at the same time.
        for (int r = rankOf(sq) - fwd; r >= 0 && r < 8; r -= fwd) {
            if (pieceOn(b, c, Rook, f, r)) ourRook = true;
            if (pieceOn(b, them, Rook, f, r)) theirRook = true;
        }
        if (ourRook) credit[c] += {50, 300};
        if (theirRook) credit[them] += {50, 300};
    }
    credit[c] += {0, passerEnemyKing[i - 2][distance(theirKing, stop)]};
    // A blocked pawn keeps what it has earned so far but gets none of the path, support or
    // free-way terms below.
    if (b.color[stop] != Empty) return;

    Bitboard path = 0;
    for (int r = rankOf(sq) + fwd; r >= 0 && r < 8; r += fwd) path |= 1ULL << squareAt(f, r);
    // Starting from their pieces makes a path square they occupy count as attacked. King attacks
    // are left out of both sets, since the loop stops at Queen.
    Bitboard ours = 0, theirs = sets.pieces[them];
    for (int type = Pawn; type <= Queen; type++) {
        ours |= sets.byType[c][type];
        theirs |= sets.byType[them][type];
    }
    Bitboard defended = path & ours, attackedOwn = path & theirs;

    // A rook or queen of theirs behind the pawn, seeing it through nothing but its own kind.
    auto heavy = [&](int q) { return b.color[q] == them && (b.type[q] == Rook || b.type[q] == Queen); };
    auto xrays = [&](int from) {
        // The piece lies behind the pawn, below it for White and above it for Black, so the
        // direction follows from comparing square numbers.
        int step = from < sq ? 8 : -8;
        for (int q = from + step; q != sq; q += step)
            if (b.color[q] != Empty && !heavy(q)) return false;
        return true;
    };
    // With several heavy pieces behind the pawn there are two possible picks. For a White pawn
    // both end on the same square; for a Black one the lowest square is the nearest and may see
    // through where the farthest is blocked.
    int lowest = -1, farthest = -1;
    for (int r = rankOf(sq) - fwd; r >= 0 && r < 8; r -= fwd) {
        int q = squareAt(f, r);
        if (!heavy(q)) continue;
        if (lowest < 0 || q < lowest) lowest = q;
        farthest = q;
    }
    auto pathValue = [&](int behind) {
        Bitboard attacked = attackedOwn;
        // A heavy piece seeing through the pawn attacks the whole path once the pawn advances, so
        // the entire path counts as attacked.
        if (behind >= 0 && xrays(behind)) attacked = path;
        RefPair v{};
        // From best to worst: nothing attacked and all defended, nothing attacked, attacked
        // squares all defended, some not. For j = 12 that is (120, 720), (108, 648), (96, 576) and
        // (60, 360).
        if (!attacked)
            v = defended == path ? RefPair{10 * j, 60 * j} : RefPair{9 * j, 54 * j};
        else
            v = (attacked & ~defended) == 0 ? RefPair{8 * j, 48 * j} : RefPair{5 * j, 30 * j};
        return v;
    };
    RefPair pathTerm = pathValue(lowest);
    // Only reports that the choice between the two picks changes the value; the score itself uses
    // the lowest square.
    if (pathTerm != pathValue(farthest)) pickMatters = true;

    // The early return guarantees at least two ranks behind the pawn, so this square is on the
    // board.
    int behindSq = sq - 8 * fwd;
    if (pieceOn(b, c, Pawn, f - 1, rankOf(sq)) || pieceOn(b, c, Pawn, f + 1, rankOf(sq)) ||
        (b.color[behindSq] == c && b.type[behindSq] == Pawn))
        credit[c] += {20 * (i - 1), 40 * (i - 1)};
    credit[c] += pathTerm;
    // Own pawns in the way count as pieces here too, so this rewards a path free of the side's own
    // men.
    if ((path & sets.pieces[c]) == 0) credit[c] += {j, 4 * j};
}

RefPair outpostTerms(const Board& b, int c) {
    int them = c ^ 1, fwd = forwardOf(c);
    RefPair v;
    // Safe: no pawn of theirs on a neighbouring file can ever attack it.
    auto safe = [&](int q) {
        for (int df = -1; df <= 1; df += 2)
            for (int r = 0; r < 8; r++)
                if (pieceOn(b, them, Pawn, fileOf(q) + df, r) && relativeRank(c, squareAt(fileOf(q) + df, r)) >
                                                                     relativeRank(c, q))
                    return false;
        return true;
    };
    int bishops = 0;
    for (int q = 0; q < 64; q++) {
        int t = b.type[q];
        if (b.color[q] == c) {
            // The outpost terms stack: a safe knight standing right in front of an enemy pawn gets
            // (20, 40) here and (30, 30) from the next line.
            if (t == Knight && safe(q) && pieceOn(b, them, Pawn, fileOf(q), rankOf(q) + fwd)) v += {20, 40};
            if ((t == Knight || t == Bishop || t == Rook) && safe(q)) v += {30, 30};
            if ((t == Knight || t == Bishop) && pieceOn(b, c, Pawn, fileOf(q), rankOf(q) + fwd)) v += {36, 0};
            if (t == Bishop) bishops++;
            // Applies when the king stands directly behind the bishop on the same file.
            if (t == Bishop && pieceOn(b, c, King, fileOf(q), rankOf(q) - fwd)) v += {55, 0};
        }
        // The tested square is the one their pawn would push to. A man of either colour on it
        // counts as a block in c's favour.
        if (b.color[q] == them && t == Pawn && b.color[q - 8 * fwd] != Empty) v += {36, 115};
    }
    // Only the number of bishops is checked, not whether they stand on different colours.
    if (bishops >= 2) v += {300, 500};
    return v;
}

// Finds the row whose piece counts equal the board's exactly, records its scale and bonus, and
// returns its evaluator. A row without an evaluator returns zero just like no match, so
// materialEntry tells the two apart.
int materialLookup(const Board& b, ReferenceBreakdown& out) {
    int counts[2][7] = {};
    for (int sq = 0; sq < 64; sq++)
        if (b.color[sq] != Empty && b.type[sq] != King) counts[b.color[sq]][b.type[sq]]++;
    for (const RefEndingRow& row : refEndingRows) {
        int want[2][7] = {};
        for (const char* ch = row.signature; *ch; ch++) {
            const char* letters = "PNBRQ";
            const char* at = std::strchr(letters, std::toupper((unsigned char)*ch));
            // The letter's position becomes the piece type, which relies on the types running
            // Pawn, Knight, Bishop, Rook, Queen without a gap.
            if (at) want[std::isupper((unsigned char)*ch) ? White : Black][Pawn + (at - letters)]++;
        }
        for (int reversed = 0; reversed < 2; reversed++) {
            bool same = true;
            // With reversed set, the row's White pieces are compared with Black's men, so "Bp"
            // also matches a Black bishop against a White pawn. Its bonus of -3200 is then stored
            // as +3200.
            for (int c = 0; c < 2; c++)
                for (int t = Pawn; t <= Queen; t++)
                    if (want[c ^ reversed][t] != counts[c][t]) same = false;
            if (!same) continue;
            out.materialEntry = true;
            out.materialScale = row.scale;
            out.materialBonus = reversed ? -row.bonus : row.bonus;
            return out.evaluator = row.evaluator;
        }
    }
    return NoEvaluator;
}

void appendPair(std::string& s, const char* label, RefPair v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, " %s(%d,%d)", label, v.mg, v.eg);
    s += buf;
}

}  // namespace

// Unpacks both lanes into plain integers, so the arithmetic here never depends on the packed form.
RefPair refPairOf(ScorePair p) { return {pairOpening(p), pairEndgame(p)}; }

std::string squareName(int sq) {
    char t[3] = {char('a' + fileOf(sq)), char('1' + rankOf(sq)), 0};
    return t;
}

// Returns centipawns from the view of the side to move. The square-table sum and the phase are
// taken from the position instead of being recomputed, so those incremental fields must be
// current.
int referenceEvaluate(const Position& p, ReferenceBreakdown* outp) {
    ReferenceBreakdown local;
    // Callers without interest in the details may pass null; the work then goes into a local
    // breakdown.
    ReferenceBreakdown& out = outp ? *outp : local;
    out = ReferenceBreakdown();
    Board b = boardOf(p);
    int stm = sideToMove(p);

    // Special material: an exact evaluator answers alone.
    int evaluator = materialLookup(b, out);
    // These endings skip the rest entirely: no tempo, scaling or final rounding, just the sign
    // turned for the side to move.
    if (evaluator != NoEvaluator) {
        int v = evaluator == KBNK   ? evaluatorKBNK(b)
                : evaluator == KBPK ? evaluatorMinorPawn(b, stm, true)
                : evaluator == KNPK ? evaluatorMinorPawn(b, stm, false)
                                    : evaluatorKPK(b, stm);
        out.evaluatorValue = v;
        return out.result = stm == White ? v : -v;
    }

    // Pawn entry.
    for (int c = 0; c < 2; c++) out.pawnSide[c] = pawnSide(b, c, out.passed[c], out.passedCount[c]);
    out.pawnScore = minus(out.pawnSide[White].total, out.pawnSide[Black].total);

    // Pieces and king attack, White first.
    Sets sets = attackSets(b);
    int K = kingSafetyK();
    for (int c = 0; c < 2; c++) {
        if (canCastleShort(p, c)) out.castling[c] += {150, 0};
        if (canCastleLong(p, c)) out.castling[c] += {60, 0};
        PieceLoop L = scorePieceLoop(p, b, sets, c, out);
        out.mobility[c] = L.mobility;
        out.pieceTerms[c] = L.pieceTerms;
        out.pieceMix[c] = L.pieceMix;
        out.kingAttack[c] = L.attack;
        // The count can exceed 127 with many queens, so it is capped before the curve.
        int index = std::min(L.attack, 127);
        double x = (index - 1) * 0.02;
        // The curve flattens as attacks mount: 51 gives x = 1 and 3000 * 0.25 = 750. Zero is
        // handled apart because x = -0.02 squared would round to 1, more than the 0 a single
        // attack gets.
        int curve = index == 0 ? 0 : int(std::floor(3000 * (x / (1 + x)) * (x / (1 + x)) + 0.5));
        out.kingDanger[c] = {K * curve, 0};
        out.weight[c] = L.weight;
        out.count[c] = L.count;
        out.afterPieces[c] = out.castling[c];
        RefPair parts[] = {L.mobility, L.pieceTerms, L.pieceMix, out.kingDanger[c]};
        for (RefPair part : parts) out.afterPieces[c] += part;
    }

    // Threats, passed pawns, outposts and pairs.
    for (int c = 0; c < 2; c++) {
        out.threatCount[c] = threatCount(b, sets, c);
        // From the second threat on, two extra are counted: one threat gives (100, 120), two give
        // (400, 480).
        int n = out.threatCount[c], m = n < 2 ? n : n + 2;
        out.threats[c] = {100 * m, 120 * m};
    }
    for (int c = 0; c < 2; c++)
        for (int k = 0; k < out.passedCount[c]; k++)
            scorePasser(b, sets, c, out.passed[c][k], out.passers, out.passerPickMatters);
    for (int c = 0; c < 2; c++) out.outposts[c] = outpostTerms(b, c);
    // The lead must be at least two pieces, counting knights, bishops, rooks and queens alike and
    // no pawns.
    if (out.count[White] > out.count[Black] + 1)
        out.majority[White] = {300, 300};
    else if (out.count[Black] > out.count[White] + 1)
        out.majority[Black] = {300, 300};
    // Done in a separate loop, since scoring one side's passed pawns may have credited the other
    // side.
    for (int c = 0; c < 2; c++) {
        out.acc[c] = out.afterPieces[c];
        RefPair parts[] = {out.threats[c], out.passers[c], out.outposts[c], out.majority[c]};
        for (RefPair part : parts) out.acc[c] += part;
    }

    // Blend.
    out.total = minus(out.acc[White], out.acc[Black]);
    out.total += refPairOf(p.psqt);
    out.total += out.pawnScore;
    out.phase = p.phase;
    int ph = std::min(p.phase, 96);
    // The two weights add up to 96, so the score is 96 times tenths of a centipawn and the bonus
    // is multiplied to match. At phase 48 a total of (200, 100) gives 4800 + 9600 = 14400, or 15
    // centipawns.
    int v = (96 - ph) * out.total.eg + ph * out.total.mg + 96 * out.materialBonus;
    out.blended = v;

    // Opposite-coloured bishops.
    double f = 1.0;
    // A remainder of 4 means an odd number of bishops, since the other weights divide by 8.
    if (out.weight[White] % 8 == 4 && out.weight[Black] % 8 == 4) {
        bool light = false, dark = false;
        for (int sq = 0; sq < 64; sq++)
            if (b.type[sq] == Bishop) (isLight(sq) ? light : dark) = true;
        if (light && dark) {
            // A weight of 28 on both sides means one bishop each and no other pieces, the most
            // drawish case.
            if (out.weight[White] == 28 && out.weight[Black] == 28) {
                int leader = v < 0 ? Black : White;
                // With three pawns, one of them passed, n is 2 and the factor 0.2 * 1.414. With n
                // = 0 the factor is zero and the score vanishes. The maximum is 8 - 2 + 8 = 14,
                // within the root table.
                int n = std::max(0, countPieces(b, leader, Pawn) - 2 + out.passedCount[leader]);
                f = 0.2 * sqrtTableRef[n];
            } else {
                // Uses the phase without the cap at 96, which makes no difference to a limit of
                // 55.
                f = p.phase <= 55 ? 0.9 : 1.0;
            }
        }
    }
    out.bishopFactor = f;
    // Conversion drops the fraction toward zero. Every scaling step truncates on its own, so
    // merging two of them could change the result.
    v = int(v * f);

    // Material scale, else the pawn rules.
    if (out.materialScale != 1.0) {
        // A material scale replaces the pawn rules below, and so does any bishop factor other than
        // 1.
        v = int(v * out.materialScale);
    } else if (f == 1.0) {
        int pawns = countPieces(b, White, Pawn) + countPieces(b, Black, Pawn);
        // Integer strength per side: a knight or single bishop gives 3, a rook 5, a queen 9. Two
        // bishops give 56 / 8 = 7.
        int majorW = out.weight[White] / 8, majorB = out.weight[Black] / 8;
        if (majorW == 0 && majorB == 0 && pawns > 0) {
            // Pure pawn endings are stretched, since an advantage there converts more easily.
            v = int(v * 1.3);
        } else if (pawns > 0) {
            // The pawns counted are those of the side that is ahead. With none left, its lead
            // shrinks to 0.4.
            int n = countPieces(b, v >= 0 ? White : Black, Pawn);
            if (n <= 4) v = int(v * fewPawnsScaleRef[n]);
        } else {
            int d = std::abs(majorW - majorB);
            // Without pawns a small edge rarely wins: rook and bishop against rook is 8 - 5 = 3
            // and keeps a fifth of the score.
            v = int(v * (d <= 2 ? 0.1 : d == 3 ? 0.2 : 0.4));
        }
    }
    out.scaled = v;

    // Centipawns, tempo, rounding.
    int cp = v >= 0 ? (v + 48) / 96 : -((-v + 48) / 96);
    out.centipawnTenths = cp;
    // Runs from 40 tenths at phase 0 to 100 at phase 96, that is 4 to 10 centipawns.
    int tempo = int(std::floor((3840 + 60.0 * ph) / 96 + 0.5));
    // The tempo always favours the side to move. With 150 tenths for White at phase 48 the tempo
    // is 70: White to move gets 220, or 22 after rounding, and Black to move -80, or -8.
    int r = stm == White ? cp + tempo : tempo - cp;
    return out.result = r >= 0 ? (r + 5) / 10 : -((5 - r) / 10);
}

// Turns a breakdown into text for failure messages, in the order in which the terms are computed.
std::string describeBreakdown(const ReferenceBreakdown& b) {
    std::string s;
    char buf[256];
    if (b.materialEntry) {
        std::snprintf(buf, sizeof buf, "material entry: scale %g bonus %d evaluator %d value %d\n", b.materialScale,
                      b.materialBonus, b.evaluator, b.evaluatorValue);
        s += buf;
        // With an evaluator the remaining fields were never filled in, so printing them would only
        // show defaults.
        if (b.evaluator) return s;
    }
    for (int c = 0; c < 2; c++) {
        const RefPawnSide& p = b.pawnSide[c];
        s += c == White ? "pawns White:" : "pawns Black:";
        appendPair(s, "islands", p.islands);
        appendPair(s, "doubled", p.doubled);
        appendPair(s, "control", p.control);
        appendPair(s, "isolated", p.isolated);
        appendPair(s, "frontDoubled", p.frontDoubled);
        appendPair(s, "connected", p.connected);
        appendPair(s, "backward", p.backward);
        appendPair(s, "candidates", p.candidates);
        appendPair(s, "shelter", p.shelter);
        appendPair(s, "storm", p.storm);
        appendPair(s, "walled", p.walledIn);
        appendPair(s, "total", p.total);
        s += " passed:";
        for (int k = 0; k < b.passedCount[c]; k++) s += " " + squareName(b.passed[c][k]);
        s += "\n";
    }
    appendPair(s, "pawn entry", b.pawnScore);
    s += "\n";
    for (int c = 0; c < 2; c++) {
        s += c == White ? "White:" : "Black:";
        appendPair(s, "castling", b.castling[c]);
        appendPair(s, "mobility", b.mobility[c]);
        appendPair(s, "pieces", b.pieceTerms[c]);
        appendPair(s, "mix", b.pieceMix[c]);
        std::snprintf(buf, sizeof buf, " kingAttack %d", b.kingAttack[c]);
        s += buf;
        appendPair(s, "danger", b.kingDanger[c]);
        appendPair(s, "afterPieces", b.afterPieces[c]);
        std::snprintf(buf, sizeof buf, " threatCount %d", b.threatCount[c]);
        s += buf;
        appendPair(s, "threats", b.threats[c]);
        appendPair(s, "passers", b.passers[c]);
        appendPair(s, "outposts", b.outposts[c]);
        appendPair(s, "majority", b.majority[c]);
        appendPair(s, "acc", b.acc[c]);
        std::snprintf(buf, sizeof buf, " W %d C %d\n", b.weight[c], b.count[c]);
        s += buf;
    }
    for (int k = 0; k < b.contactCheckCount; k++) {
        const RefContactCheck& cc = b.contactChecks[k];
        std::snprintf(buf, sizeof buf, "contact check %s %s-%s see %d\n", cc.side == White ? "White" : "Black",
                      squareName(cc.from).c_str(), squareName(cc.to).c_str(), cc.see);
        s += buf;
    }
    appendPair(s, "total", b.total);
    std::snprintf(buf, sizeof buf,
                  " phase %d blended %d bishopFactor %g materialScale %g bonus %d scaled %d cp %d result %d\n",
                  b.phase, b.blended, b.bishopFactor, b.materialScale, b.materialBonus, b.scaled,
                  b.centipawnTenths, b.result);
    s += buf;
    return s;
}

namespace {

// Writes the position as FEN, or with mirror set its colour-swapped twin with ranks flipped, whose
// evaluation for the side to move should be equal.
std::string fenOf(const Position& p, bool mirror) {
    const char* letters = " pnbrqk";
    std::string s;
    for (int r = 7; r >= 0; r--) {
        int gap = 0;
        for (int f = 0; f < 8; f++) {
            // Output always runs from the eighth rank down; for the mirror the squares are read
            // from the opposite rank, and letter case is swapped below.
            int sq = squareAt(f, mirror ? 7 - r : r), letter = 0;
            for (int c = 0; c < 2; c++)
                for (int t = Pawn; t <= King; t++)
                    if (p.pieces[c][t] & (1ULL << sq)) {
                        bool upper = (c == White) != mirror;
                        letter = upper ? std::toupper(letters[t]) : letters[t];
                    }
            if (!letter) {
                gap++;
                continue;
            }
            // Empty squares are collected and written as one digit before the next piece, or at
            // the end of the rank.
            if (gap) s += char('0' + gap);
            gap = 0;
            s += char(letter);
        }
        if (gap) s += char('0' + gap);
        if (r) s += '/';
    }
    int stm = sideToMove(p) ^ (mirror ? 1 : 0);
    s += stm == White ? " w " : " b ";
    std::string rights;
    for (int c = 0; c < 2; c++) {
        int shown = c ^ (mirror ? 1 : 0);
        if (canCastleShort(p, c)) rights += shown == White ? 'K' : 'k';
        if (canCastleLong(p, c)) rights += shown == White ? 'Q' : 'q';
    }
    // The mirror visits the rights as k, q, K, Q, so they are sorted back into the usual KQkq
    // order.
    std::sort(rights.begin(), rights.end(), [](char a, char b) {
        return std::string("KQkq").find(a) < std::string("KQkq").find(b);
    });
    s += rights.empty() ? "-" : rights;
    if (p.enPassant)
        s += " " + squareName(lowestSquare(p.enPassant) ^ (mirror ? 56 : 0));
    else
        s += " -";
    // The move counters are fixed at 0 and 1 and aren't taken from the position.
    return s + " 0 1";
}

}  // namespace

std::string positionFen(const Position& p) { return fenOf(p, false); }
std::string mirroredFen(const Position& p) { return fenOf(p, true); }

// Starting points for the random games, chosen so that rare branches are reached: promotions, many
// queens, bare minor endings and opposite bishops.
const char* const randomPlayStarts[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbqkbnr/pqpppppp/8/8/8/8/PQPPPPPP/RNBQKBNR w KQkq - 0 1",  // phase above 96
    "q3k2q/8/8/8/8/8/8/Q3K2Q w - - 0 1",                         // queens checking from everywhere
    "1qq1k1q1/pp1pp1pp/8/8/8/8/PP1PP1PP/1QQ1K1Q1 w - - 0 1",
    "8/8/8/3k4/8/8/8/QQQQKQQQ b - - 0 1",                       // king-attack counts beyond the table
    "qqqqkqqq/8/8/8/3K4/8/8/8 w - - 0 1",
    "8/PPPP1k2/8/8/8/8/1K2pppp/8 w - - 0 1",                     // promotion races
    "4k3/8/8/8/8/8/4P3/2B1K1N1 w - - 0 1",                       // minor endings for the evaluators
    "4k3/8/8/3b4/8/8/4P3/4K1N1 b - - 0 1",
    "4k3/8/8/8/3r4/8/3RB3/4K3 w - - 0 1",
    "2r1k3/8/8/8/8/8/8/1Q2K3 w - - 0 1",
    "4k3/pppp4/8/8/8/8/PPPP4/4K3 w - - 0 1",
    "2b3k1/8/8/pppp4/PPPP4/8/7P/2B3K1 w - - 0 1",
    "r1b2rk1/pp1n1ppp/2p1p3/q2pP3/3P4/2NB1N2/PP3PPP/R2QR1K1 b - - 0 1",
    "2kr3r/ppp2ppp/2n5/2b1p3/4P1q1/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 1",
};
const int randomPlayStartCount = int(sizeof randomPlayStarts / sizeof *randomPlayStarts);

void forRandomPositions(int games, int plies, uint32_t seed, const std::function<void(const Position&)>& visit) {
    playRandomGames(randomPlayStarts, randomPlayStartCount, games, plies, seed, [&](const Position& p, std::mt19937&) {
        // Works on a copy, since the incoming position is const. Refreshing it rebuilds the
        // incremental fields before the visitor sees them, and referenceEvaluate reads its
        // square-table sum and phase from there.
        Position q = p;
        refreshIncremental(q);
        visit(q);
    });
}
