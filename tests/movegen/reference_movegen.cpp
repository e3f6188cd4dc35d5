// A slow move generation on a mailbox, written rule by rule, that the generators, picker, see and givesCheck are compared with.
#include "movegen/reference_movegen.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Doubles as "no colour" on an empty square and "no square" for a step off the board. Both uses
// work because real colours and squares are zero or more.
constexpr int None = -1;

// The position as a board of squares: colour and type per square, and the few other facts the rules read.
struct Board {
    // None on an empty square. Emptiness is read from this array, so it has to agree with type,
    // which holds NoPiece there.
    int color[64];
    int type[64];
    int side, other;
    int epSquare;        // None when there is no en-passant target
    // Castling rests on these flags: castles() and refFen() take an untouched home square to mean
    // that its king or rook is still there, and do not look at which piece stands on it.
    bool touched[64];
    int lastMoveTo;      // None when the position was set up from text
};

// Rebuilds the whole board from the bitboards on each call, so every entry point works on its own
// snapshot and shares no state with the others.
Board boardOf(const Position& p) {
    Board b;
    for (int sq = 0; sq < 64; sq++) {
        b.color[sq] = None;
        b.type[sq] = NoPiece;
        for (int c = White; c <= Black; c++)
            for (int t = Pawn; t <= King; t++)
                if ((p.pieces[c][t] >> sq) & 1) {
                    b.color[sq] = c;
                    b.type[sq] = t;
                }
        b.touched[sq] = (p.touchedSquares >> sq) & 1;
    }
    // The parity of plyCount gives the side to move. This and the side ^ 1 below need White and
    // Black to be 0 and 1.
    b.side = int(p.plyCount & 1);
    b.other = b.side ^ 1;
    b.epSquare = None;
    for (int sq = 0; sq < 64; sq++)
        if ((p.enPassant >> sq) & 1) b.epSquare = sq;
    // The low six bits of a move are its destination. Both a parent and a non-zero last move are
    // needed, otherwise the field stays None and refGenerateEvasions looks up the checking knight
    // itself.
    b.lastMoveTo = (p.parent && p.lastMove) ? int(p.lastMove & 63) : None;
    return b;
}

int file(int sq) { return sq % 8; }
int rank(int sq) { return sq / 8; }
// This range test keeps every step from wrapping round the board edge. One step right of square 7
// asks for file 8 and gives None, where plain addition would give square 8 on the next rank.
int square(int f, int r) { return (f < 0 || f > 7 || r < 0 || r > 7) ? None : r * 8 + f; }
// sq must be a real square. None has file -1 and rank 0 here, so shifting it one file to the right
// would yield square 0. Callers therefore test for None before they step again.
int shifted(int sq, int df, int dr) { return square(file(sq) + df, rank(sq) + dr); }
int forward(int c) { return c == White ? 1 : -1; }
bool onBackRank(int sq) { return rank(sq) == 0 || rank(sq) == 7; }
int startRankOf(int c) { return c == White ? 1 : 6; }
// A pawn on this rank promotes with its next step, so the plain advance generators leave it out.
int prePromotionRankOf(int c) { return c == White ? 6 : 1; }

bool isEmpty(const Board& b, int sq) { return b.color[sq] == None; }
bool holds(const Board& b, int sq, int c, int t) { return b.color[sq] == c && b.type[sq] == t; }

const int diagonalSteps[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
const int straightSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
const int knightJumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
const int kingSteps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

bool isKnightJump(int a, int b) {
    const int df = std::abs(file(a) - file(b)), dr = std::abs(rank(a) - rank(b));
    return (df == 1 && dr == 2) || (df == 2 && dr == 1);
}
bool isKingStep(int a, int b) {
    const int df = std::abs(file(a) - file(b)), dr = std::abs(rank(a) - rank(b));
    return a != b && df <= 1 && dr <= 1;
}
// The a != b test matters because a square compared with itself has equal differences of 0 and
// would count as its own diagonal.
bool onDiagonal(int a, int b) {
    return a != b && std::abs(file(a) - file(b)) == std::abs(rank(a) - rank(b));
}
bool onRankOrFile(int a, int b) { return a != b && (file(a) == file(b) || rank(a) == rank(b)); }

// The squares strictly between two squares on a common line, walked from a towards b.
std::vector<int> squaresBetween(int a, int b) {
    std::vector<int> out;
    // Without a common line the walk below could step past b and off the board, so such pairs give
    // an empty list. Neighbouring squares give an empty list too.
    if (!onDiagonal(a, b) && !onRankOrFile(a, b)) return out;
    // Each difference is reduced to -1, 0 or 1. From square 0 to 27 the step is (1, 1), and the
    // walk collects 9 and 18.
    const int df = (file(b) > file(a)) - (file(b) < file(a));
    const int dr = (rank(b) > rank(a)) - (rank(b) < rank(a));
    for (int sq = shifted(a, df, dr); sq != b; sq = shifted(sq, df, dr)) out.push_back(sq);
    return out;
}

// The two end squares are not examined. Squares that share no line also give true, because nothing
// lies between them, so callers must test onDiagonal or onRankOrFile as well.
bool pathClear(int a, int b, const bool occupied[64]) {
    for (int sq : squaresBetween(a, b))
        if (occupied[sq]) return false;
    return true;
}

// The squares a pawn of colour c on sq attacks: towards the a-file first.
std::vector<int> pawnAttackSquares(int c, int sq) {
    std::vector<int> out;
    for (int df : {-1, 1}) {
        const int to = shifted(sq, df, forward(c));
        if (to != None) out.push_back(to);
    }
    return out;
}
// Pure geometry: what stands on target is not considered, so the same test serves captures, checks
// and en passant.
bool pawnAttacks(int c, int from, int target) {
    for (int sq : pawnAttackSquares(c, from))
        if (sq == target) return true;
    return false;
}

// Walks the rays from sq; every square up to and including the first occupied one is reached.
void walkRays(int sq, const int (*steps)[2], const bool occupied[64], bool reached[64]) {
    // Adds to reached without clearing it first, which lets pieceReach combine the diagonal and
    // straight walks for a queen.
    for (int d = 0; d < 4; d++)
        for (int to = shifted(sq, steps[d][0], steps[d][1]); to != None; to = shifted(to, steps[d][0], steps[d][1])) {
            reached[to] = true;
            // The stop comes after the marking, so the blocking piece itself is reached and can be
            // captured or defended.
            if (occupied[to]) break;
        }
}

void occupancyOf(const Board& b, bool occupied[64]) {
    for (int sq = 0; sq < 64; sq++) occupied[sq] = !isEmpty(b, sq);
}

// The squares the piece on from reaches (captures of either colour included).
void pieceReach(const Board& b, int from, bool reached[64]) {
    bool occupied[64];
    occupancyOf(b, occupied);
    for (int sq = 0; sq < 64; sq++) reached[sq] = false;
    // A pawn or an empty square matches none of the cases below and reaches nothing. Pawns are
    // handled by their own functions.
    const int t = b.type[from];
    if (t == Knight || t == King)
        for (int k = 0; k < 8; k++) {
            const int to = t == Knight ? shifted(from, knightJumps[k][0], knightJumps[k][1])
                                       : shifted(from, kingSteps[k][0], kingSteps[k][1]);
            if (to != None) reached[to] = true;
        }
    if (t == Bishop || t == Queen) walkRays(from, diagonalSteps, occupied, reached);
    if (t == Rook || t == Queen) walkRays(from, straightSteps, occupied, reached);
}

// Marks what side c attacks, its own defended pieces included. Pawns count by their two capture
// squares and not by their advances, which is what the castling test needs.
void attackedSquares(const Board& b, int c, bool attacked[64]) {
    for (int sq = 0; sq < 64; sq++) attacked[sq] = false;
    for (int sq = 0; sq < 64; sq++) {
        if (b.color[sq] != c) continue;
        if (b.type[sq] == Pawn) {
            for (int to : pawnAttackSquares(c, sq)) attacked[to] = true;
            continue;
        }
        bool reached[64];
        pieceReach(b, sq, reached);
        for (int to = 0; to < 64; to++) attacked[to] = attacked[to] || reached[to];
    }
}

int kingOf(const Board& b, int c) {
    for (int sq = 0; sq < 64; sq++)
        if (holds(b, sq, c, King)) return sq;
    return None;
}

// kinds takes a prefix of the fixed order: 2 gives queen and knight, 4 adds rook and bishop.
// Changing the order changes every list that contains promotions.
void addPromotions(std::vector<Move>& out, int from, int to, int kinds) {
    const int order[4] = {PromoQueen, PromoKnight, PromoRook, PromoBishop};
    for (int k = 0; k < kinds; k++) out.push_back(makeMoveCode(from, to, order[k]));
}

// Pawn captures towards the a-file, then towards the h-file, destinations lowest first.
void pawnCaptures(const Board& b, std::vector<Move>& out, int promotionKinds) {
    const int s = b.side;
    for (int df : {-1, 1})
        for (int to = 0; to < 64; to++) {
            // The loop runs over destinations and steps back to find the pawn. For White, to = 36
            // with df = -1 gives from = 29, one file to the right and one rank down.
            const int from = shifted(to, -df, -forward(s));
            if (from == None || !holds(b, from, s, Pawn)) continue;
            // Tested first because the en-passant square is empty and would fail the colour tests
            // below. With no target, epSquare is None and matches no destination.
            if (to == b.epSquare)
                out.push_back(makeMoveCode(from, to, EnPassant));
            else if (b.color[to] == b.other && onBackRank(to))
                addPromotions(out, from, to, promotionKinds);
            else if (b.color[to] == b.other)
                out.push_back(makeMoveCode(from, to));
        }
}

void quietPromotions(const Board& b, std::vector<Move>& out, int kinds) {
    for (int to = 0; to < 64; to++) {
        // Both back ranks pass this test, but on the mover's own one the step back leaves the
        // board and from becomes None.
        if (!onBackRank(to) || !isEmpty(b, to)) continue;
        const int from = shifted(to, 0, -forward(b.side));
        if (from != None && holds(b, from, b.side, Pawn)) addPromotions(out, from, to, kinds);
    }
}

void singleAdvances(const Board& b, std::vector<Move>& out) {
    for (int to = 0; to < 64; to++) {
        const int from = shifted(to, 0, -forward(b.side));
        // Pawns one step from promotion are skipped here, as quietPromotions lists their moves;
        // without this test they would also appear as plain moves.
        if (from != None && holds(b, from, b.side, Pawn) && rank(from) != prePromotionRankOf(b.side) && isEmpty(b, to))
            out.push_back(makeMoveCode(from, to));
    }
}

void doubleAdvances(const Board& b, std::vector<Move>& out) {
    for (int to = 0; to < 64; to++) {
        const int middle = shifted(to, 0, -forward(b.side));
        // The middle square has to be checked before the second step back, since shifted() needs a
        // real square. For White, to = 28 gives middle 20 and from 12.
        const int from = middle == None ? None : shifted(middle, 0, -forward(b.side));
        if (from != None && holds(b, from, b.side, Pawn) && rank(from) == startRankOf(b.side) && isEmpty(b, middle) &&
            isEmpty(b, to))
            out.push_back(makeMoveCode(from, to, DoublePush));
    }
}

// Moves of every piece of the given types (one pass, lowest square first) onto squares that pass the filter.
template <typename Filter>
void pieceMoves(const Board& b, std::vector<Move>& out, std::initializer_list<int> types, Filter allowed,
                bool diagonalOnly = false, bool straightOnly = false) {
    for (int from = 0; from < 64; from++) {
        if (b.color[from] != b.side) continue;
        // Types passed together share one pass, so with {Bishop, Queen} their moves are
        // interleaved by from-square. Separate calls would give a different order.
        if (std::find(types.begin(), types.end(), b.type[from]) == types.end()) continue;
        bool reached[64];
        pieceReach(b, from, reached);
        for (int to = 0; to < 64; to++) {
            if (!reached[to] || !allowed(to)) continue;
            // These two filters split a queen's moves into a diagonal and a straight half. A
            // destination cannot be on both kinds of line, so the two passes of
            // refGenerateCaptures do not repeat a queen capture.
            if (diagonalOnly && !onDiagonal(from, to)) continue;
            if (straightOnly && !onRankOrFile(from, to)) continue;
            out.push_back(makeMoveCode(from, to));
        }
    }
}

// c need not be the side to move: the home rank and the attacking side are both derived from it.
std::vector<Move> castles(const Board& b, int c) {
    std::vector<Move> out;
    bool attacked[64];
    attackedSquares(b, c ^ 1, attacked);
    const int r = c == White ? 0 : 7;
    const int a = square(0, r), bb = square(1, r), cc = square(2, r), d = square(3, r), e = square(4, r),
              f = square(5, r), g = square(6, r), h = square(7, r);
    // The king's start, crossing and landing squares must all be free of attack. The rook's square
    // h is not tested for attack, because the king does not go there.
    if (!b.touched[e] && !b.touched[h] && isEmpty(b, f) && isEmpty(b, g) && !attacked[e] && !attacked[f] &&
        !attacked[g])
        out.push_back(makeMoveCode(e, g, Castle));
    // The b-file square must be empty for the rook to pass, but an attack on it does not matter:
    // the king crosses only d and c.
    if (!b.touched[a] && !b.touched[e] && isEmpty(b, bb) && isEmpty(b, cc) && isEmpty(b, d) && !attacked[cc] &&
        !attacked[d] && !attacked[e])
        out.push_back(makeMoveCode(e, cc, Castle));
    return out;
}

void append(std::vector<Move>& out, const std::vector<Move>& more) { out.insert(out.end(), more.begin(), more.end()); }

// Lists own moves that capture on q, one pass per group of pieces. It does not test what stands on
// q, so the caller chooses a square worth capturing on. King captures are included and may land on
// an attacked square.
std::vector<Move> capturesTo(const Board& b, int q) {
    const int s = b.side;
    bool occupied[64];
    occupancyOf(b, occupied);
    std::vector<Move> out;
    for (int sq = 0; sq < 64; sq++)
        if (holds(b, sq, s, Pawn) && pawnAttacks(s, sq, q)) {
            // Just the queen and knight promotions are listed, as in refGenerateCaptures.
            if (onBackRank(q))
                addPromotions(out, sq, q, 2);
            else
                out.push_back(makeMoveCode(sq, q));
        }
    for (int sq = 0; sq < 64; sq++)
        if (holds(b, sq, s, Knight) && isKnightJump(sq, q)) out.push_back(makeMoveCode(sq, q));
    for (int sq = 0; sq < 64; sq++)
        if (holds(b, sq, s, King) && isKingStep(sq, q)) out.push_back(makeMoveCode(sq, q));
    for (int sq = 0; sq < 64; sq++)
        if ((holds(b, sq, s, Queen) || holds(b, sq, s, Bishop)) && onDiagonal(sq, q) && pathClear(sq, q, occupied))
            out.push_back(makeMoveCode(sq, q));
    for (int sq = 0; sq < 64; sq++)
        if ((holds(b, sq, s, Queen) || holds(b, sq, s, Rook)) && onRankOrFile(sq, q) && pathClear(sq, q, occupied))
            out.push_back(makeMoveCode(sq, q));
    return out;
}

// Lists moves that put a piece on a target square. The king is left out because it cannot shield
// itself. The caller must pass empty squares: neither the single advance nor the piece moves test
// the target for a piece.
std::vector<Move> blocks(const Board& b, const bool targets[64]) {
    const int s = b.side;
    bool occupied[64];
    occupancyOf(b, occupied);
    std::vector<Move> out;
    for (int from = 0; from < 64; from++) {
        if (!holds(b, from, s, Pawn)) continue;
        const int to = shifted(from, 0, forward(s));
        // A blocking promotion is listed as a queen only, while capturesTo lists queen and knight.
        if (to != None && targets[to]) out.push_back(makeMoveCode(from, to, onBackRank(to) ? PromoQueen : Normal));
    }
    for (int from = 0; from < 64; from++) {
        if (!holds(b, from, s, Pawn) || rank(from) != startRankOf(s)) continue;
        // No None test is needed: from the start rank two steps forward stay on the board.
        const int middle = shifted(from, 0, forward(s));
        const int to = shifted(middle, 0, forward(s));
        if (targets[to] && rank(to) == (s == White ? 3 : 4) && isEmpty(b, middle))
            out.push_back(makeMoveCode(from, to, DoublePush));
    }
    for (int from = 0; from < 64; from++)
        if (holds(b, from, s, Knight))
            for (int to = 0; to < 64; to++)
                if (targets[to] && isKnightJump(from, to)) out.push_back(makeMoveCode(from, to));
    for (int from = 0; from < 64; from++)
        if (holds(b, from, s, Queen) || holds(b, from, s, Bishop))
            for (int to = 0; to < 64; to++)
                if (targets[to] && onDiagonal(from, to) && pathClear(from, to, occupied))
                    out.push_back(makeMoveCode(from, to));
    for (int from = 0; from < 64; from++)
        if (holds(b, from, s, Queen) || holds(b, from, s, Rook))
            for (int to = 0; to < 64; to++)
                if (targets[to] && onRankOrFile(from, to) && pathClear(from, to, occupied))
                    out.push_back(makeMoveCode(from, to));
    return out;
}

// Bit 1 of flags asks for the single advance and bit 2 for the double one. With flags 2 the single
// move is not listed, yet its square must still be empty for the pawn to pass.
std::vector<Move> pawnPushes(const Board& b, int from, int c, int flags) {
    std::vector<Move> out;
    const int one = shifted(from, 0, forward(c));
    // A pawn about to promote yields nothing, so promotions do not appear among the quiet checks
    // built from these pushes.
    if (one == None || rank(from) == prePromotionRankOf(c) || !isEmpty(b, one)) return out;
    if (flags & 1) out.push_back(makeMoveCode(from, one));
    const int two = shifted(one, 0, forward(c));
    if ((flags & 2) && rank(from) == startRankOf(c) && two != None && isEmpty(b, two))
        out.push_back(makeMoveCode(from, two, DoublePush));
    return out;
}

// Ordered by the capturing pawn's square, lowest first, whereas pawnCaptures orders by direction
// of capture.
std::vector<Move> enPassantCaptures(const Board& b) {
    std::vector<Move> out;
    if (b.epSquare == None) return out;
    for (int sq = 0; sq < 64; sq++)
        if (holds(b, sq, b.side, Pawn) && pawnAttacks(b.side, sq, b.epSquare))
            out.push_back(makeMoveCode(sq, b.epSquare, EnPassant));
    return out;
}

// A pawn of colour c on sq checks the king on k by a single advance, or from its start rank by a double one.
bool pawnCheckSource(int c, int k, int sq) {
    // Geometry alone; pawnPushes tests later whether the squares are empty. A single-step source
    // is a knight's jump from the king, and the caller picks its flag by that: a white pawn on 28
    // checks a king on 43 from 36. A double-step source, such as 12 for a king on 35, is three
    // ranks away and is not a jump.
    const int one = shifted(sq, 0, forward(c));
    if (one != None && pawnAttacks(c, one, k)) return true;
    const int two = one == None ? None : shifted(one, 0, forward(c));
    return rank(sq) == startRankOf(c) && two != None && pawnAttacks(c, two, k);
}

// Moves of the piece on from (a knight, a line piece along the given steps, or the king) onto empty squares.
std::vector<Move> movesOntoEmpty(const Board& b, int from, int t, bool excludeLineOf, bool diagonalLine, int k) {
    std::vector<Move> out;
    bool occupied[64], reached[64] = {};
    occupancyOf(b, occupied);
    if (t == Knight || t == King)
        for (int j = 0; j < 8; j++) {
            const int to = t == Knight ? shifted(from, knightJumps[j][0], knightJumps[j][1])
                                       : shifted(from, kingSteps[j][0], kingSteps[j][1]);
            if (to != None) reached[to] = true;
        }
    if (t == Bishop) walkRays(from, diagonalSteps, occupied, reached);
    if (t == Rook) walkRays(from, straightSteps, occupied, reached);
    for (int to = 0; to < 64; to++) {
        if (!reached[to] || occupied[to]) continue;
        // Drops destinations that still share a line of the given kind with k. This is for a king
        // that must step off the line it blocks; staying on that line would open nothing.
        if (excludeLineOf && (diagonalLine ? onDiagonal(to, k) : onRankOrFile(to, k))) continue;
        out.push_back(makeMoveCode(from, to));
    }
    return out;
}

// Indexed by piece type. This table prices the first victim and the first mover in refSee, the
// next one prices pieces that recapture later; they differ only in the queen, 9 against 10.
const int pieceValue[7] = {0, 1, 3, 3, 5, 9, 999};
const int recaptureValue[7] = {0, 1, 3, 3, 5, 10, 999};

// Returns the piece type, not its value, and 0 for an empty or own square. An en-passant capture
// therefore has victim 0, and the key formulas in refPick treat it apart.
int keyVictim(const Board& b, int to) { return b.color[to] == b.other ? b.type[to] : 0; }
int keyAttacker(const Board& b, int from) { return b.color[from] == b.side ? b.type[from] : 0; }

uint64_t ratio(const HistoryTable& h, int c, int t, int to) {
    const HistoryEntry& e = h.cells[c][t][to];
    // The + 1 avoids a division by zero for a move that was not tried yet. With good = 3 and tried
    // = 7 the result is 3 * 16384 / 8 = 6144.
    return e.good * 16384 / (e.tried + 1);
}

}  // namespace

std::vector<Move> refGenerateCastles(const Position& p, int c) { return castles(boardOf(p), c); }

// The order of the calls below is the order of the list. Moves are pseudo-legal: apart from the
// attack tests in castles(), nothing checks whether the own king is left in check.
std::vector<Move> refGenerateAll(const Position& p) {
    const Board b = boardOf(p);
    auto notOwn = [&](int to) { return b.color[to] != b.side; };
    std::vector<Move> out;
    quietPromotions(b, out, 4);
    append(out, castles(b, b.side));
    pawnCaptures(b, out, 4);
    singleAdvances(b, out);
    pieceMoves(b, out, {Knight}, notOwn);
    pieceMoves(b, out, {Bishop}, notOwn);
    pieceMoves(b, out, {Rook}, notOwn);
    pieceMoves(b, out, {Queen}, notOwn);
    pieceMoves(b, out, {King}, notOwn);
    doubleAdvances(b, out);
    return out;
}

// Promotions by a plain advance belong to this list too, after the pawn captures. With two kinds
// each, rook and bishop promotions come out of refGenerateAll but not from here.
std::vector<Move> refGenerateCaptures(const Position& p) {
    const Board b = boardOf(p);
    auto enemy = [&](int to) { return b.color[to] == b.other; };
    std::vector<Move> out;
    pawnCaptures(b, out, 2);
    quietPromotions(b, out, 2);
    pieceMoves(b, out, {Knight}, enemy);
    pieceMoves(b, out, {Bishop, Queen}, enemy, true, false);
    pieceMoves(b, out, {Rook, Queen}, enemy, false, true);
    pieceMoves(b, out, {King}, enemy);
    return out;
}

// Holds no promotions at all, because singleAdvances skips pawns one step from the back rank;
// refGenerateCaptures supplies them.
std::vector<Move> refGenerateQuiets(const Position& p) {
    const Board b = boardOf(p);
    auto empty = [&](int to) { return isEmpty(b, to); };
    std::vector<Move> out = castles(b, b.side);
    singleAdvances(b, out);
    pieceMoves(b, out, {Knight}, empty);
    pieceMoves(b, out, {Bishop}, empty);
    pieceMoves(b, out, {Rook}, empty);
    pieceMoves(b, out, {Queen}, empty);
    pieceMoves(b, out, {King}, empty);
    doubleAdvances(b, out);
    return out;
}

int refIsPseudoLegal(const Position& p, Move m) {
    // Just the low 16 bits are the move code, so extra bits above them do not affect the answer.
    m &= 0xffff;
    const int kind = moveKind(m);
    // En passant is refused outright. refPick relies on the generators to bring such a move
    // instead.
    if (m == 0 || kind == EnPassant) return 0;
    const Board b = boardOf(p);
    const int s = b.side;
    if (kind == Castle) {
        // A castle is accepted only if its whole code equals a generated one, which brings in the
        // untouched, empty and attack conditions.
        for (Move c : castles(b, s))
            if (c == m) return 1;
        return 0;
    }
    const int from = moveFrom(m), to = moveTo(m);
    // An empty from-square has colour None and fails the first test, so the type read below
    // belongs to an own piece.
    if (b.color[from] != s || b.color[to] == s) return 0;
    const int t = b.type[from];
    if (t != Pawn && (kind == DoublePush || kind >= PromoQueen)) return 0;
    bool occupied[64];
    occupancyOf(b, occupied);
    switch (t) {
    case Knight: return isKnightJump(from, to);
    case King: return isKingStep(from, to);
    case Bishop: return onDiagonal(from, to) && pathClear(from, to, occupied);
    case Rook: return onRankOrFile(from, to) && pathClear(from, to, occupied);
    case Queen: return (onDiagonal(from, to) || onRankOrFile(from, to)) && pathClear(from, to, occupied);
    default: break;
    }
    const int f1 = shifted(from, 0, forward(s));
    if (f1 == None) return 0;
    // A step onto the back rank must carry a promotion kind, be it a capture or an advance.
    if (onBackRank(f1) && kind < PromoQueen) return 0;
    if (b.color[to] == b.other) return rank(to) == rank(f1) && std::abs(file(to) - file(f1)) == 1;
    if (occupied[f1]) return 0;
    if (to == f1) return 1;
    const int f2 = shifted(f1, 0, forward(s));
    // The two-square advance must also be marked DoublePush; the same squares with a plain kind
    // are refused. The square passed over was tested above.
    return rank(from) == startRankOf(s) && kind == DoublePush && f2 != None && !occupied[f2] && f2 == to;
}

std::vector<Move> refGenerateCapturesTo(const Position& p, int q) { return capturesTo(boardOf(p), q); }

std::vector<Move> refGenerateBlocks(const Position& p, const bool targets[64]) { return blocks(boardOf(p), targets); }

std::vector<Move> refGeneratePawnPushes(const Position& p, int from, int c, int flags) {
    return pawnPushes(boardOf(p), from, c, flags);
}

std::vector<Move> refGenerateEnPassant(const Position& p) { return enPassantCaptures(boardOf(p)); }

// Evasions are pseudo-legal: a king step onto an attacked square is still listed. A king capture
// of the checker appears in step 1 and again through capturesTo, so the list can hold it twice.
std::vector<Move> refGenerateEvasions(const Position& p) {
    const Board b = boardOf(p);
    const int s = b.side, o = b.other;
    const int k = kingOf(b, s);
    std::vector<Move> out;
    if (k == None) return out;
    bool occupied[64];
    occupancyOf(b, occupied);

    // 1. Every king move, captures included.
    for (int to = 0; to < 64; to++)
        if (isKingStep(k, to) && b.color[to] != s) out.push_back(makeMoveCode(k, to));

    // 2. A knight check: captures on the square the last move went to. A position set up from text has no
    // such move; there the checking knight is looked up.
    int knight = None, pawn = None;
    for (int sq = 0; sq < 64; sq++) {
        if (knight == None && holds(b, sq, o, Knight) && isKnightJump(sq, k)) knight = sq;
        if (pawn == None && holds(b, sq, o, Pawn) && pawnAttacks(o, sq, k)) pawn = sq;
    }
    if (knight != None) {
        append(out, capturesTo(b, b.lastMoveTo != None ? b.lastMoveTo : knight));
        // A knight's jump has no squares in between, so there is nothing to block and the line
        // checks are not looked at.
        return out;
    }
    // 3. A pawn check: captures of the lowest checking pawn, then en passant.
    if (pawn != None) {
        append(out, capturesTo(b, pawn));
        // Needed as a separate step because the capturing pawn lands behind the checking pawn, not
        // on its square, so capturesTo does not find the move.
        if (b.epSquare != None) append(out, enPassantCaptures(b));
        return out;
    }
    // 4. Line checks: captures of each checker and blocks on its line, diagonals first.
    for (int pass = 0; pass < 2; pass++)
        for (int sq = 0; sq < 64; sq++) {
            const bool checker = pass == 0 ? (holds(b, sq, o, Queen) || holds(b, sq, o, Bishop)) && onDiagonal(sq, k)
                                           : (holds(b, sq, o, Queen) || holds(b, sq, o, Rook)) && onRankOrFile(sq, k);
            if (!checker || !pathClear(sq, k, occupied)) continue;
            append(out, capturesTo(b, sq));
            // Built afresh for each checker. pathClear has just shown these squares to be empty,
            // as blocks() requires. A rook on 60 checking a king on 4 gives 52, 44, 36, 28, 20 and
            // 12.
            bool line[64] = {};
            for (int x : squaresBetween(sq, k)) line[x] = true;
            append(out, blocks(b, line));
        }
    return out;
}

std::vector<Move> refGenerateQuietChecks(const Position& p) {
    const Board b = boardOf(p);
    const int s = b.side, o = b.other;
    const int k = kingOf(b, o);
    std::vector<Move> out;
    if (k == None) return out;
    bool occupied[64], free[64];
    occupancyOf(b, occupied);
    // Marks own pieces that may still give a direct check. Knights, rooks and bishops whose moves
    // were listed as discovered checks are cleared, so steps 4 to 6 do not list those moves again.
    for (int sq = 0; sq < 64; sq++) free[sq] = b.color[sq] == s;

    // 1 and 2. Discovered checks: one own piece alone between an own line piece and the king.
    for (int pass = 0; pass < 2; pass++) {
        const bool diagonal = pass == 0;
        for (int sq = 0; sq < 64; sq++) {
            const bool slider = diagonal ? (holds(b, sq, s, Queen) || holds(b, sq, s, Bishop)) && onDiagonal(sq, k)
                                         : (holds(b, sq, s, Queen) || holds(b, sq, s, Rook)) && onRankOrFile(sq, k);
            if (!slider) continue;
            std::vector<int> standing;
            for (int x : squaresBetween(sq, k))
                if (occupied[x]) standing.push_back(x);
            // With no piece between, the king is already attacked; with two, moving one opens
            // nothing; and an enemy piece is not ours to move.
            if (standing.size() != 1 || b.color[standing[0]] != s) continue;
            const int blocker = standing[0];
            const int t = b.type[blocker];
            if (t == Pawn) {
                // A pawn on the king's file stays on that file when it advances, so no line opens.
                // On a rank or a diagonal any advance leaves the line.
                if (!diagonal && file(blocker) == file(k)) continue;
                append(out, pawnPushes(b, blocker, s, 3));
                free[blocker] = false;
            } else if (t == Knight || t == (diagonal ? Rook : Bishop)) {
                // None of these pieces can stay on the line when it moves: a knight jumps off it,
                // a rook leaves a diagonal and a bishop leaves a rank or file. So no destination
                // needs excluding.
                append(out, movesOntoEmpty(b, blocker, t, false, diagonal, k));
                free[blocker] = false;
            } else if (t == King) {
                append(out, movesOntoEmpty(b, blocker, King, true, diagonal, k));
            }
        }
    }

    // 3. Direct pawn checks.
    for (int sq = 0; sq < 64; sq++)
        if (holds(b, sq, s, Pawn) && pawnCheckSource(s, k, sq))
            append(out, pawnPushes(b, sq, s, isKnightJump(sq, k) ? 1 : 2));

    // 4. Direct knight checks by knights not used above.
    for (int from = 0; from < 64; from++)
        if (holds(b, from, s, Knight) && free[from])
            for (int to = 0; to < 64; to++)
                if (isKnightJump(from, to) && isKnightJump(to, k) && !occupied[to]) out.push_back(makeMoveCode(from, to));

    // 5 and 6. Direct checks of line pieces, on the king's ranks and files first, then on its diagonals.
    for (int pass = 0; pass < 2; pass++) {
        const bool straight = pass == 0;
        for (int from = 0; from < 64; from++) {
            if (!free[from]) continue;
            const bool queen = holds(b, from, s, Queen);
            if (!queen && !holds(b, from, s, straight ? Rook : Bishop)) continue;
            for (int to = 0; to < 64; to++) {
                if (occupied[to]) continue;
                if (straight ? !onRankOrFile(to, k) : !onDiagonal(to, k)) continue;
                const bool sameLine = straight ? onRankOrFile(from, to) : onDiagonal(from, to);
                const bool otherLine = straight ? onDiagonal(from, to) : onRankOrFile(from, to);
                // A queen may arrive by either kind of line, for example along a diagonal onto the
                // king's file. Rooks and bishops have just the line of their pass.
                if (!sameLine && !(queen && otherLine)) continue;
                // Both paths use the board before the move, so the mover's own from-square counts
                // as occupied. A queen is tried in both passes without repeats, since a square
                // cannot be on a straight line and a diagonal of the king at once.
                if (pathClear(to, k, occupied) && pathClear(from, to, occupied)) out.push_back(makeMoveCode(from, to));
            }
        }
    }
    return out;
}

int refSee(const Position& p, Move m, int byOpponent) {
    if (m & 0x2000) return 0;
    const Board b = boardOf(p);
    const int from = moveFrom(m), to = moveTo(m);
    // An odd byOpponent starts the exchange from the side not to move, with the same rules.
    const int us = b.side ^ (byOpponent & 1), them = us ^ 1;
    const int victim = from == to ? 0 : (b.color[to] == them ? pieceValue[b.type[to]] : 0);
    const int first = b.color[from] == us ? pieceValue[b.type[from]] : 0;

    // Attackers of the square on an empty board, per side; the mover and the piece on the square left out.
    bool attacker[64] = {};
    for (int sq = 0; sq < 64; sq++) {
        const int c = b.color[sq];
        // The mover has already been used and the piece on the square is the victim, so neither
        // may recapture.
        if (c == None || (c == us && sq == from) || (c == them && sq == to)) continue;
        switch (b.type[sq]) {
        case Pawn: attacker[sq] = pawnAttacks(c, sq, to); break;
        case Knight: attacker[sq] = isKnightJump(sq, to); break;
        case Bishop: attacker[sq] = onDiagonal(sq, to); break;
        case Rook: attacker[sq] = onRankOrFile(sq, to); break;
        case Queen: attacker[sq] = onDiagonal(sq, to) || onRankOrFile(sq, to); break;
        case King: attacker[sq] = isKingStep(sq, to); break;
        }
    }
    bool occupied[64];
    occupancyOf(b, occupied);
    // Clearing from opens the lines behind the mover. Attackers were gathered as if the board were
    // empty, so a piece standing behind another is usable once pathClear finds its way open.
    occupied[to] = occupied[from] = false;

    // The capture sequence, least valuable usable piece first, with the gains of the swap rule.
    std::vector<int> gain{victim};
    int standing = first;
    for (int side = them;; side ^= 1) {
        int chosen = None;
        for (int t = Pawn; t <= King && chosen == None; t++) {
            int lowest = None;
            // One candidate per type is looked at in each round, the one on the lowest square. If
            // it is a line piece with a blocked path, the search goes on to the next type.
            for (int sq = 0; sq < 64 && lowest == None; sq++)
                if (attacker[sq] && b.color[sq] == side && b.type[sq] == t) lowest = sq;
            if (lowest == None) continue;
            if (t >= Bishop && t <= Queen && !pathClear(lowest, to, occupied)) continue;
            chosen = lowest;
        }
        if (chosen == None) break;
        attacker[chosen] = false;
        occupied[chosen] = false;
        // Each entry is what the side capturing now has won if the exchange stops here: the piece
        // standing on the square minus the opponent's balance so far.
        gain.push_back(standing - gain.back());
        standing = recaptureValue[b.type[chosen]];
    }
    // Works back from the end, letting each side stop when going on would cost more. A queen
    // taking a defended pawn gives {1, 8}, so gain[0] = -max(-1, 8) = -8. With no recapture the
    // loop does not run and the victim's value is returned.
    for (size_t d = gain.size() - 1; d > 0; d--) gain[d - 1] = -std::max(-gain[d - 1], gain[d]);
    return gain[0];
}

int refGivesCheck(const Position& p, Move m) {
    const Board b = boardOf(p);
    const int s = b.side;
    const int k = kingOf(b, b.other);
    if (k == None) return 0;
    const int from = moveFrom(m), to = moveTo(m);
    bool before[64];
    occupancyOf(b, before);

    // The direct check, from the to-square over the board as it stands before the move.
    const int t = b.color[from] == s ? b.type[from] : NoPiece;
    bool direct = false;
    switch (t) {
    case King: direct = isKingStep(to, k); break;
    case Queen: direct = (onDiagonal(to, k) || onRankOrFile(to, k)) && pathClear(to, k, before); break;
    case Rook: direct = onRankOrFile(to, k) && pathClear(to, k, before); break;
    case Bishop: direct = onDiagonal(to, k) && pathClear(to, k, before); break;
    case Knight: direct = isKnightJump(to, k); break;
    case Pawn: direct = pawnAttacks(s, to, k); break;
    }
    if (direct) return 1;

    // The discovered check: rays from the king over the squares with the move applied, looking for an own
    // line piece where it stood before the move.
    bool after[64];
    for (int sq = 0; sq < 64; sq++) after[sq] = before[sq];
    after[from] = false;
    after[to] = true;
    for (int pass = 0; pass < 2; pass++) {
        const int(*steps)[2] = pass == 0 ? diagonalSteps : straightSteps;
        const int line = pass == 0 ? Bishop : Rook;
        for (int d = 0; d < 4; d++)
            for (int sq = shifted(k, steps[d][0], steps[d][1]); sq != None; sq = shifted(sq, steps[d][0], steps[d][1])) {
                // The line piece is looked for before the stop below, because its own square is
                // occupied and would otherwise end the ray unseen.
                if (holds(b, sq, s, Queen) || holds(b, sq, s, line)) return 1;
                if (after[sq]) break;
            }
    }
    return 0;
}

RefPickerRun refPick(const Position& p, int kind, Move hashMove, Move killer1, Move killer2,
                     const HistoryTable& history) {
    const Board b = boardOf(p);
    const int s = b.side;
    std::vector<int> row;
    // Each row is a sequence of stages: 1 is the hash move, 2 captures, 3 and 4 the killers, 5
    // quiets, 6 evasions, 7 quiet checks, 8 the held-back moves and 9 the end. Every row must end
    // in 9, the one stage that returns. Rows 2 and 3 have no 8, so moves held back there are not
    // handed out.
    switch (kind) {
    case 0: row = {1, 2, 3, 4, 5, 8, 9}; break;
    case 2: row = {1, 2, 7, 9}; break;
    case 3: row = {1, 2, 9}; break;
    case 4: row = {1, 6, 8, 9}; break;
    default: row = {9}; break;
    }
    RefPickerRun run;
    std::vector<Move> tried, deferred;
    std::vector<RefKeyed> list;
    size_t next = 0;
    int stage = 0;
    for (size_t stageIndex = 0;;) {
        // Hand out the current list; the exchange test holds back losing captures, evasions and checks.
        while (next < list.size()) {
            const Move m = list[next++].move & 0xffff;
            // Skips hash and killer moves already handed out before the generators ran, so they do
            // not come twice from the generated lists.
            if (std::find(tried.begin(), tried.end(), m) != tried.end()) continue;
            // Stage 8 is not among the tested stages, so held-back moves go straight out and are
            // not deferred again.
            if ((stage != 2 && stage != 6 && stage != 7) || moveKind(m) > DoublePush || refSee(p, m, 0) >= 0)
                run.handedOut.push_back(m);
            else
                deferred.push_back(m);
        }

        // Advance to the next stage of the kind's row.
        stage = stageIndex < row.size() ? row[stageIndex] : 0;
        stageIndex++;
        list.clear();
        next = 0;
        std::vector<Move> generated;
        switch (stage) {
        case 1:
        case 3:
        case 4: {
            // A reference, so that clearing an en-passant move below changes the parameter itself.
            // A cleared hashMove no longer matches in the capture keys, and the move then gets its
            // normal place among the captures.
            Move& field = stage == 1 ? hashMove : stage == 3 ? killer1 : killer2;
            const Move m = field;
            if (!m) break;
            if (moveKind(m) == EnPassant) {
                field = 0;
                break;
            }
            if (refIsPseudoLegal(p, m)) {
                tried.push_back(m);
                run.handedOut.push_back(m);
            }
            break;
        }
        case 2: generated = refGenerateCaptures(p); break;
        case 5: generated = refGenerateQuiets(p); break;
        case 6: generated = refGenerateEvasions(p); break;
        case 7: generated = refGenerateQuietChecks(p); break;
        case 8:
            // Held-back moves keep the order in which they were deferred; this stage skips the
            // sort below.
            for (Move m : deferred) list.push_back({m, 0});
            break;
        case 9: return run;
        default: break;
        }
        if (stage != 2 && stage != 5 && stage != 6 && stage != 7) continue;

        // Key every generated move, then sort highest first keeping the generation order of equal keys.
        for (Move m : generated) {
            const int mk = moveKind(m), from = moveFrom(m), to = moveTo(m);
            const int victim = keyVictim(b, to), attacker = keyAttacker(b, from);
            int key = 0;
            if (stage == 2) {
                // Uses type numbers, pawn 1 to king 6. A pawn taking a queen scores 32 * 5 - 2 =
                // 158, a king taking a pawn 32 - 12 = 20. En passant at 14 thus follows the
                // ordinary captures, and quiet promotions come last with -2.
                key = m == hashMove ? 30000 : mk == EnPassant ? 14 : mk >= PromoQueen ? 64 * victim - 2
                                                                                       : 32 * victim - 2 * attacker;
            } else if (stage == 5) {
                key = int(ratio(history, s, mk == Castle ? int(King) : attacker, to));
            } else if (stage == 6) {
                // Promotions lead, then captures, with en passant just behind them: a pawn taking
                // a pawn scores 30014. Quiet evasions use half the history ratio, at most 8192
                // while good does not exceed tried.
                key = mk >= PromoQueen ? 31000
                      : mk == EnPassant ? 30000
                      : victim          ? 30000 + 16 * victim - 2 * attacker
                                        : int(ratio(history, s, attacker, to) / 2);
            } else {
                // Knight checks go first; the other checks share key 0 and keep their generation
                // order through the stable sort.
                key = attacker == Knight ? 99 : 0;
            }
            list.push_back({m, key});
        }
        std::stable_sort(list.begin(), list.end(), [](const RefKeyed& x, const RefKeyed& y) { return x.key > y.key; });
        // The full sorted list is recorded before any filtering, so it also shows moves that are
        // later skipped or held back.
        run.stageLists[stage] = list;
    }
}

// Writes placement, side to move, castling rights and en-passant square, without the move counters
// of a full FEN.
std::string refFen(const Position& p) {
    const Board b = boardOf(p);
    const char* letters = " pnbrqk";
    std::string fen;
    for (int r = 7; r >= 0; r--) {
        int gap = 0;
        for (int f = 0; f < 8; f++) {
            const int sq = square(f, r);
            if (isEmpty(b, sq)) {
                gap++;
                continue;
            }
            // A run of empty squares is at most 8 long, so one digit is enough. It is written
            // before the next piece, or after the loop at the end of the rank.
            if (gap) fen += char('0' + gap);
            gap = 0;
            const char c = letters[b.type[sq]];
            fen += b.color[sq] == White ? char(c - 'a' + 'A') : c;
        }
        if (gap) fen += char('0' + gap);
        if (r) fen += '/';
    }
    fen += b.side == White ? " w " : " b ";
    std::string rights;
    // Squares 4, 7 and 0 are e1, h1 and a1; 60, 63 and 56 are e8, h8 and a8. Attacks and pieces in
    // between do not matter, because these are rights and not playable castles.
    if (!b.touched[4] && !b.touched[7]) rights += 'K';
    if (!b.touched[4] && !b.touched[0]) rights += 'Q';
    if (!b.touched[60] && !b.touched[63]) rights += 'k';
    if (!b.touched[60] && !b.touched[56]) rights += 'q';
    fen += rights.empty() ? "-" : rights;
    fen += ' ';
    // Square 20 has file 4 and rank 2 and is written as e3.
    fen += b.epSquare == None ? std::string("-")
                              : std::string{char('a' + file(b.epSquare)), char('1' + rank(b.epSquare))};
    return fen;
}
