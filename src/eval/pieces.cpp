// Pieces: mobility, piece terms and the king-attack count, threats, outposts, blockades and pairs.
#include "eval/pieces.h"

#include "board/attacks.h"
#include "eval/kingattack.h"
#include "movegen/see.h"

ScorePair knightMobility[16];
ScorePair bishopMobility[16];
ScorePair rookMobility[16];
ScorePair queenMobility[32];
ScorePair threatBonus[18];

namespace {

constexpr int CountEntries = 65;  // any population count of a bitboard

// The mobility and threat tables as summed.
TermPair knightMobilityTerms[16];
TermPair bishopMobilityTerms[16];
TermPair rookMobilityTerms[16];
TermPair queenMobilityTerms[32];
TermPair threatTerms[18];

// Per-item terms times a count (the count indexes the table).
TermPair knightByPawns[CountEntries];   // (25, 25) x (own pawns - 5)
TermPair rookByPawns[CountEntries];     // (-25, -25) x (own pawns - 5)
TermPair bishopSameColour[CountEntries];
TermPair bishopOtherColour[CountEntries];
TermPair blockadingKnights[CountEntries];
TermPair outpostPieces[CountEntries];
TermPair blockedPawns[CountEntries];
TermPair minorsBehindPawns[CountEntries];

Bitboard forwardRanks[2][64];  // ranks strictly ahead of the square for the colour
Bitboard fileOfSquare[64];

constexpr Bitboard LightSquares = 0x55aa55aa55aa55aaULL;
constexpr Bitboard BackRank[2] = {0x00000000000000ffULL, 0xff00000000000000ULL};
constexpr Bitboard EnemyHalf[2] = {0xffffffff00000000ULL, 0x00000000ffffffffULL};

constexpr TermPair KnightFacingBishop = makeTerm(15, 25);
constexpr TermPair RookOnSeventh = makeTerm(65, 175);
constexpr TermPair RookOpenFile = makeTerm(180, 180);
constexpr TermPair RookFacingDefendedPawn = makeTerm(30, 50);
constexpr TermPair RookHalfOpenFile = makeTerm(70, 90);
constexpr TermPair TwoRooks = makeTerm(-125, -175);
constexpr TermPair QueenAndRook = makeTerm(-80, -120);
constexpr TermPair KingsBishop = makeTerm(55, 0);
constexpr TermPair BishopPair = makeTerm(300, 500);
constexpr TermPair PieceMajority = makeTerm(300, 300);

const int KnightMobilityValues[16][2] = {
    {-548, -470}, {-452, -387}, {-373, -320}, {-305, -261}, {-244, -209}, {-188, -162}, {-137, -117}, {-88, -76},
    {-43, -37},   {0, 0},       {41, 35},     {80, 68},     {118, 101},   {154, 132},   {190, 162},   {224, 191}};
const int BishopMobilityValues[16] = {-443, -350, -274, -208, -150, -96, -46, 0,
                                      44,   85,   125,  163,  199,  234,  268, 301};
const int RookMobilityValues[16][2] = {
    {-206, -412}, {-167, -333}, {-135, -269}, {-107, -214}, {-82, -164}, {-60, -119}, {-39, -77}, {-19, -37},
    {0, 0},       {17, 35},     {34, 68},     {50, 100},    {65, 131},   {80, 161},   {94, 189},  {108, 217}};
const int QueenMobilityValues[32][2] = {
    {-320, -469}, {-278, -408}, {-244, -358}, {-215, -314}, {-188, -275}, {-164, -240}, {-142, -207},
    {-121, -177}, {-101, -148}, {-82, -120},  {-65, -94},   {-48, -69},   {-31, -45},   {-15, -22},
    {0, 0},       {15, 22},     {29, 43},     {43, 63},     {56, 83},     {70, 103},    {82, 121},
    {95, 140},    {107, 158},   {119, 176},   {131, 193},   {143, 210},   {154, 227},   {165, 243},
    {176, 259},   {187, 275},   {198, 290},   {208, 306}};

ScorePair timesCount(int opening, int endgame, int n) { return makePair(opening * n, endgame * n); }

void fillCountTable(TermPair (&table)[CountEntries], int opening, int endgame, int offset = 0) {
    for (int n = 0; n < CountEntries; n++) table[n] = termOf(timesCount(opening, endgame, n - offset));
}

void buildGeometry() {
    for (int sq = 0; sq < 64; sq++) {
        const int rank = rankOf(sq);
        forwardRanks[White][sq] = rank == 7 ? 0 : ~0ULL << (8 * (rank + 1));
        forwardRanks[Black][sq] = rank == 0 ? 0 : ~0ULL >> (8 * (8 - rank));
        fileOfSquare[sq] = 0x0101010101010101ULL << fileOf(sq);
    }
}

// Check squares, threats and outposts are few or none: without the hardware count, clearing bits beats
// the full bit-parallel count; with it, the count alone beats the test for none and its branch.
inline int sparseCount(Bitboard b) {
#if defined(__POPCNT__)
    return popCount(b);
#else
    int n = 0;
    for (; b; b &= b - 1) n++;
    return n;
#endif
}

}  // namespace

void buildPieceTables() {
    buildGeometry();
    for (int i = 0; i < 16; i++) {
        knightMobility[i] = makePair(KnightMobilityValues[i][0], KnightMobilityValues[i][1]);
        bishopMobility[i] = makePair(BishopMobilityValues[i], BishopMobilityValues[i]);
        rookMobility[i] = makePair(RookMobilityValues[i][0], RookMobilityValues[i][1]);
    }
    for (int i = 0; i < 32; i++) queenMobility[i] = makePair(QueenMobilityValues[i][0], QueenMobilityValues[i][1]);
    for (int n = 0; n < 18; n++) threatBonus[n] = timesCount(100, 120, n < 2 ? n : n + 2);
    for (int i = 0; i < 16; i++) {
        knightMobilityTerms[i] = termOf(knightMobility[i]);
        bishopMobilityTerms[i] = termOf(bishopMobility[i]);
        rookMobilityTerms[i] = termOf(rookMobility[i]);
    }
    for (int i = 0; i < 32; i++) queenMobilityTerms[i] = termOf(queenMobility[i]);
    for (int n = 0; n < 18; n++) threatTerms[n] = termOf(threatBonus[n]);
    fillCountTable(knightByPawns, 25, 25, 5);
    fillCountTable(rookByPawns, -25, -25, 5);
    fillCountTable(bishopSameColour, -20, -20);
    fillCountTable(bishopOtherColour, 20, 20);
    fillCountTable(blockadingKnights, 20, 40);
    fillCountTable(outpostPieces, 30, 30);
    fillCountTable(blockedPawns, 36, 115);
    fillCountTable(minorsBehindPawns, 36, 0);
}

namespace {

// The side is a template argument: every table row and shift direction that depends on it is then
// fixed when the function is compiled.
template <int c>
void scorePiecesOf(const Position& p, EvalState& s) {
    constexpr int them = c ^ 1;
    const Bitboard* ours = p.pieces[c];
    const Bitboard* theirs = p.pieces[them];
    const Bitboard occupied = ours[0] | theirs[0];
    const int kingSq = kingSquare(p, them);
    const Bitboard ring = kingAttacks[kingSq];
    const int pawnCount = popCount(ours[Pawn]);

    // Mobility counts neither our own pawns nor squares their pawns attack, unless one of their pieces
    // other than a pawn stands there to be taken.
    const Bitboard enemyPawnControl = s.pawnAttacks[them] & ~(theirs[0] & ~theirs[Pawn]);
    const Bitboard mobilityArea = ~ours[Pawn] & ~enemyPawnControl;
    // A check is safe where a piece of ours may land and neither their knights nor (on an empty
    // square) their pawns hit it. The king's own square stays in: a slider already giving check counts.
    const Bitboard area = ~ours[0] & ~s.knightAttacks[them] & ~(s.pawnAttacks[them] & ~theirs[0]);
    // The lines through their king are looked up only for the pieces that move along them.
    const Bitboard diagonalChecks =
        ours[Bishop] | ours[Queen] ? (bishopAttacks(kingSq, occupied) | bit(kingSq)) & area : 0;
    const Bitboard straightChecks =
        ours[Rook] | ours[Queen] ? (rookAttacks(kingSq, occupied) | bit(kingSq)) & area : 0;

    TermPair acc = s.sum[c];
    int attack = kingExposure[them][kingSq];
    int knights = 0, bishops = 0, rooks = 0, queens = 0;

    // Knights: mobility with the squares ahead counted twice.
    for (Bitboard b = ours[Knight]; b; knights++) {
        const int sq = popLowest(b);
        const Bitboard a = knightAttacks[sq];
        const Bitboard mobile = a & mobilityArea;
        acc += knightByPawns[pawnCount];
        acc += knightMobilityTerms[popCount(mobile) + popCount(mobile & forwardRanks[c][sq])];
        if (a & ring) attack += 4;
        attack += 3 * sparseCount(a & knightAttacks[kingSq] & area);
    }

    // Bishops: mobility, own pawns on the bishop's colour, an enemy knight three ranks off on its file.
    // The per-bishop terms that need no lookup are added by sets after the loop (the lanes add modulo
    // their width, so the order of the additions does not matter).
    Bitboard bishopUnion = 0;
    if (ours[Bishop]) {
        for (Bitboard b = ours[Bishop]; b; bishops++) {
            const int sq = popLowest(b);
            const Bitboard a = bishopAttacks(sq, occupied);
            bishopUnion |= a;
            acc += bishopMobilityTerms[popCount(a & mobilityArea)];
            if (a & ring) attack += 2;
            attack += 3 * sparseCount(a & diagonalChecks);
        }
        const int lightPawns = popCount(ours[Pawn] & LightSquares), darkPawns = pawnCount - lightPawns;
        const TermPair onLight = bishopSameColour[lightPawns] + bishopOtherColour[darkPawns];
        const TermPair onDark = bishopSameColour[darkPawns] + bishopOtherColour[lightPawns];
        for (Bitboard b = ours[Bishop] & LightSquares; b; b &= b - 1) acc += onLight;
        for (Bitboard b = ours[Bishop] & ~LightSquares; b; b &= b - 1) acc += onDark;
        // A knight of theirs in their half, three ranks straight ahead of or behind a bishop.
        const Bitboard knights3 = theirs[Knight] & EnemyHalf[c];
        for (Bitboard b = ours[Bishop] & ((knights3 << 24) | (knights3 >> 24)); b; b &= b - 1)
            acc += KnightFacingBishop;
    }

    // Rooks: the seventh rank against a king on its back rank, the file's pawns, mobility.
    Bitboard rookUnion = 0;
    for (Bitboard b = ours[Rook]; b; rooks++) {
        const int sq = popLowest(b);
        const Bitboard a = rookAttacks(sq, occupied);
        rookUnion |= a;
        if (a & ring) attack += 3;
        attack += 3 * sparseCount(a & straightChecks);
        acc += rookByPawns[pawnCount];
        const Bitboard file = fileOfSquare[sq];
        if (!(ours[Pawn] & file)) {
            const Bitboard theirPawns = theirs[Pawn] & file;
            acc += !theirPawns                             ? RookOpenFile
                           : (theirPawns & s.pawnAttacks[them]) ? RookFacingDefendedPawn
                                                                 : RookHalfOpenFile;
        }
        acc += rookMobilityTerms[popCount(a & mobilityArea)];
    }
    // The seventh rank against a king on its back rank, by set as for the bishops.
    if (theirs[King] & BackRank[them])
        for (Bitboard b = ours[Rook] & prePromotionRank[c]; b; b &= b - 1) acc += RookOnSeventh;

    // Queens: both lookups for mobility; a contact check counts by whether the queen survives it.
    Bitboard queenUnion = 0;
    const Bitboard queenChecks = diagonalChecks | straightChecks;
    for (Bitboard b = ours[Queen]; b; queens++) {
        const int sq = popLowest(b);
        const Bitboard a = bishopAttacks(sq, occupied) | rookAttacks(sq, occupied);
        queenUnion |= a;
        acc += queenMobilityTerms[popCount(a & mobilityArea)];
        if (a & ring) attack += 2;
        const Bitboard checks = a & queenChecks;
        attack += 3 * sparseCount(checks & ~ring);
        for (Bitboard contact = checks & ring; contact;) {
            const int q = popLowest(contact);
            attack += seeAtLeast(p, makeMoveCode(sq, q), sideToMove(p) != c, 0) ? 12 : 1;
        }
    }

    // Piece mix, once per side.
    if (rooks >= 2) acc += TwoRooks;
    if (queens && rooks) acc += QueenAndRook;

    s.sum[c] = acc + kingDangerTerm(attack);
    s.kingAttackCount[c] = attack;
    s.weight[c] = 24 * knights + 28 * bishops + 40 * rooks + 72 * queens;
    s.count[c] = knights + bishops + rooks + queens;
    s.bishopAttacks[c] = bishopUnion;
    s.rookAttacks[c] = rookUnion;
    s.queenAttacks[c] = queenUnion;
    s.kingAttacks[c] = kingAttacks[kingSquare(p, c)];
    s.pieceAttacks[c] = s.pawnAttacks[c] | s.knightAttacks[c] | bishopUnion | rookUnion | queenUnion;
}

template <int c>
void scoreThreatsOf(const Position& p, EvalState& s) {
    constexpr int them = c ^ 1;
    const Bitboard* theirs = p.pieces[them];
    const Bitboard undefended = theirs[0] & ~(s.pieceAttacks[them] | s.kingAttacks[them]);
    const Bitboard hit =
        ((theirs[Queen] | theirs[Rook]) & (s.knightAttacks[c] | s.bishopAttacks[c])) |
        (theirs[Queen] & s.rookAttacks[c]) | (theirs[0] & ~theirs[Pawn] & s.pawnAttacks[c]) |
        (undefended & ((s.bishopAttacks[c] & ~theirs[Bishop]) | (s.queenAttacks[c] & ~theirs[Queen]) |
                       s.kingAttacks[c] | ((s.knightAttacks[c] | s.rookAttacks[c]) & ~theirs[Rook])));
    // Each piece counts once; more than 17 pieces of one side exist only in made-up positions.
    const int n = sparseCount(hit);
    s.sum[c] += threatTerms[n < 18 ? n : 17];
}

template <int c>
void scoreOutpostsOf(const Position& p, EvalState& s) {
    constexpr int them = c ^ 1;
    const Bitboard* ours = p.pieces[c];
    const Bitboard* theirs = p.pieces[them];
    const Bitboard occupied = ours[0] | theirs[0];
    // Unsafe: attacked by one of their pawns now or after its advances, i.e. the attacked
    // squares and everything beyond them in their pawns' direction of travel.
    Bitboard unsafe = s.pawnAttacks[them];
    Bitboard theirStops, ourBehind;
    if (c == White) {
        unsafe |= unsafe >> 8;
        unsafe |= unsafe >> 16;
        unsafe |= unsafe >> 32;
        theirStops = theirs[Pawn] >> 8;
        ourBehind = ours[Pawn] >> 8;
    } else {
        unsafe |= unsafe << 8;
        unsafe |= unsafe << 16;
        unsafe |= unsafe << 32;
        theirStops = theirs[Pawn] << 8;
        ourBehind = ours[Pawn] << 8;
    }
    const Bitboard safe = ~unsafe;
    const Bitboard minors = ours[Knight] | ours[Bishop];

    TermPair acc = s.sum[c];
    acc += blockadingKnights[sparseCount(ours[Knight] & theirStops & safe)];
    acc += outpostPieces[sparseCount((minors | ours[Rook]) & safe)];
    // A stop square is occupied exactly when the pawn standing behind it is blocked.
    const Bitboard blocked = c == White ? (occupied << 8) : (occupied >> 8);
    acc += blockedPawns[sparseCount(theirs[Pawn] & blocked)];
    acc += minorsBehindPawns[sparseCount(minors & ourBehind)];
    const Bitboard inFrontOfKing = c == White ? ours[King] << 8 : ours[King] >> 8;
    if (ours[Bishop] & inFrontOfKing) acc += KingsBishop;
    if (ours[Bishop] & (ours[Bishop] - 1)) acc += BishopPair;
    s.sum[c] = acc;
}

}  // namespace

void scorePieces(const Position& p, EvalState& s, int c) {
    s.sum[c] = termOf(s.acc[c]);
    if (c == White)
        scorePiecesOf<White>(p, s);
    else
        scorePiecesOf<Black>(p, s);
    s.acc[c] = pairOfTerm(s.sum[c]);
}

void scoreThreats(const Position& p, EvalState& s) {
    for (int c = White; c <= Black; c++) s.sum[c] = termOf(s.acc[c]);
    scoreThreatsOf<White>(p, s);
    scoreThreatsOf<Black>(p, s);
    for (int c = White; c <= Black; c++) s.acc[c] = pairOfTerm(s.sum[c]);
}

void scorePiecesAndThreats(const Position& p, EvalState& s) {
    scorePiecesOf<White>(p, s);
    scorePiecesOf<Black>(p, s);
    scoreThreatsOf<White>(p, s);
    scoreThreatsOf<Black>(p, s);
}

void scoreOutposts(const Position& p, EvalState& s) {
    scoreOutpostsOf<White>(p, s);
    scoreOutpostsOf<Black>(p, s);
    if (s.count[White] > s.count[Black] + 1)
        s.sum[White] += PieceMajority;
    else if (s.count[Black] > s.count[White] + 1)
        s.sum[Black] += PieceMajority;
}
