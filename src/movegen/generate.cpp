// Pseudo-legal move generators and the test that admits a remembered move in a new position.
#include "movegen/generate.h"

#include "board/attacks.h"
#include "board/queries.h"

namespace {

// One castling move: its code, and the squares that must be empty, unattacked and untouched.
struct CastleRule {
    // Written out as a finished code: from << 6 plus to, with the kind from bit 12 up. 12550 is 3
    // * 4096 + 4 * 64 + 6, the king going from square 4 to square 6.
    Move code;
    // Squares between king and rook. The long side needs three (0x0e is squares 1, 2 and 3), the
    // short side two.
    Bitboard mustBeEmpty;
    // The king's start, crossing and landing squares. For the long side 0x1c is squares 2, 3 and
    // 4, so square 1 must be empty but may be attacked.
    Bitboard mustBeSafe;
    // Start squares of king and rook. Nothing else checks that the two pieces stand there, so
    // touchedSquares must hold a square's bit whenever its piece has left it.
    Bitboard mustBeUntouched;
};

// Per colour, short before long: the order the moves are written in.
const CastleRule castleRules[2][2] = {
    {{12550, 0x60ULL, 0x70ULL, 0x90ULL}, {12546, 0x0eULL, 0x1cULL, 0x11ULL}},
    {{16190, 0x60ULL << 56, 0x70ULL << 56, 0x90ULL << 56}, {16186, 0x0eULL << 56, 0x1cULL << 56, 0x11ULL << 56}},
};

// Square offsets of a pawn's forward step and of its captures towards the a- and h-file.
const int forwardStep[2] = {8, -8};
// Target minus origin: a white pawn on 12 captures on 19 (+7) or 21 (+9), a black pawn on 52
// captures on 43 (-9) or 45 (-7).
const int captureStepA[2] = {7, -9};
const int captureStepH[2] = {9, -7};

inline Bitboard stepForward(int s, Bitboard b) { return s == White ? northOne(b) : southOne(b); }
inline Bitboard captureTowardsA(int s, Bitboard b) { return s == White ? northWestOne(b) : southWestOne(b); }
inline Bitboard captureTowardsH(int s, Bitboard b) { return s == White ? northEastOne(b) : southEastOne(b); }

// One pawn move per destination; from = to - step.
inline int emitPawnMoves(Bitboard targets, int step, int kind, Move* out) {
    int n = 0;
    while (targets) {
        int to = popLowest(targets);
        // One call covers a single direction, so each destination has exactly one origin and
        // subtracting the step recovers it.
        out[n++] = makeMoveCode(to - step, to, kind);
    }
    return n;
}

// A capture's ordering key in the high 16 bits when the list is keyed, else nothing.
template <bool Keyed>
inline Move captureKeyBits(const TypeUnions* victims, int to, int kind, int attacker) {
    if constexpr (!Keyed) {
        // The unkeyed form never reads victims, which is why callers may leave it null.
        return 0;
    } else {
        // The victim outweighs the attacker: a king taking a knight gets 64 - 12 = 52, a pawn
        // taking a pawn 32 - 2 = 30. En passant needs its own value because its target square is
        // empty and would read as type 0; 14 lies below the lowest ordinary capture, king takes
        // pawn at 20. A promotion without capture also reads type 0 and gets -2.
        const int key = kind == EnPassant    ? 14
                        : kind >= PromoQueen ? 64 * typeOn(*victims, to) - 2
                                             : 32 * typeOn(*victims, to) - 2 * attacker;
        // Keys can be negative, so the high half must be read back as a signed 16-bit number: -2
        // is stored as 0xfffe.
        return Move(uint16_t(int16_t(key))) << 16;
    }
}

// promoKinds promotions per destination, in kind order: queen, knight, rook, bishop.
template <bool Keyed = false>
inline int emitPromotions(Bitboard targets, int step, int promoKinds, Move* out, const TypeUnions* victims = nullptr) {
    int n = 0;
    while (targets) {
        int to = popLowest(targets);
        Move base = makeMoveCode(to - step, to, PromoQueen) | captureKeyBits<Keyed>(victims, to, PromoQueen, Pawn);
        // Adding k << 12 steps only the kind, so all promotions on one square share the base's
        // ordering key. With promoKinds 2 the list stops after queen and knight.
        for (int k = 0; k < promoKinds; ++k) out[n++] = base + Move(k << 12);
    }
    return n;
}

// Pawn captures along one direction in destination order; the en-passant target gets its own kind.
// Promotion targets lie on the back rank, so they come last for White and first for Black.
template <bool Keyed = false>
inline int emitPawnCaptures(int s, Bitboard targets, Bitboard epSquare, int step, int promoKinds, Move* out,
                            const TypeUnions* victims = nullptr) {
    int n = 0;
    Bitboard promoting = targets & BackRanks;
    Bitboard plain = targets & ~BackRanks;
    if (s == Black) n += emitPromotions<Keyed>(promoting, step, promoKinds, out + n, victims);
    while (plain) {
        int to = popLowest(plain);
        // Without an en-passant square epSquare is zero and every capture here stays Normal.
        int kind = (bit(to) & epSquare) ? EnPassant : Normal;
        out[n++] = makeMoveCode(to - step, to, kind) | captureKeyBits<Keyed>(victims, to, kind, Pawn);
    }
    if (s == White) n += emitPromotions<Keyed>(promoting, step, promoKinds, out + n, victims);
    return n;
}

// Moves of one piece to each target, lowest square first. The kind bits stay zero, which is
// Normal. A keyed call must pass victims and the attacker's type.
template <bool Keyed = false>
inline int emitTargets(int from, Bitboard targets, Move* out, const TypeUnions* victims = nullptr, int attacker = 0) {
    int n = 0;
    const Move base = Move(from << 6);
    while (targets) {
        const int to = popLowest(targets);
        out[n++] = base | Move(to) | captureKeyBits<Keyed>(victims, to, Normal, attacker);
    }
    return n;
}

// Non-promoting single advances and double advances, both onto empty squares.
inline Bitboard singleAdvances(int s, Bitboard pawns, Bitboard empty) {
    // Pawns one step from promotion are left out, since emitPromotions writes their advances.
    return stepForward(s, pawns & ~prePromotionRank[s]) & empty;
}
inline Bitboard doubleAdvances(int s, Bitboard pawns, Bitboard empty) {
    // The inner test on empty stops a pawn from jumping over a piece: from 12 both 20 and 28 must
    // be free.
    return stepForward(s, stepForward(s, pawns & startRank[s]) & empty) & empty;
}

}  // namespace

// Writes at most two moves, short before long, so a caller's buffer of two is enough. These moves
// are already checked for attacks on the king's path.
int generateCastles(const Position& p, int c, Move* out) {
    const Bitboard occupied = occupiedSquares(p);
    const CastleRule& shortRule = castleRules[c][0];
    const CastleRule& longRule = castleRules[c][1];
    const bool shortOpen = (p.touchedSquares & shortRule.mustBeUntouched) == 0 && (occupied & shortRule.mustBeEmpty) == 0;
    const bool longOpen = (p.touchedSquares & longRule.mustBeUntouched) == 0 && (occupied & longRule.mustBeEmpty) == 0;
    if (!shortOpen && !longOpen) return 0;  // spares the full attack map in nearly every node
    const Bitboard attacked = attackedBy(p, c ^ 1);
    int n = 0;
    if (shortOpen && (attacked & shortRule.mustBeSafe) == 0) out[n++] = shortRule.code;
    if (longOpen && (attacked & longRule.mustBeSafe) == 0) out[n++] = longRule.code;
    return n;
}

// Moves may leave the own king in check, so the caller has to test that. Nothing bounds the
// writing: out must have room for the whole list.
int generateAll(const Position& p, Move* out) {
    const int s = sideToMove(p);
    const int o = s ^ 1;
    const Bitboard occupied = occupiedSquares(p);
    const Bitboard empty = ~occupied;
    const Bitboard notOwn = ~p.pieces[s][0];
    const Bitboard pawns = p.pieces[s][Pawn];
    // The en-passant square is empty, so it has to be added for the pawn captures to reach it; the
    // other pieces use notOwn instead.
    const Bitboard captureTargets = p.pieces[o][0] | p.enPassant;
    int n = 0;

    // Only advances onto empty squares; promotions by capture come from emitPawnCaptures below.
    n += emitPromotions(stepForward(s, pawns & prePromotionRank[s]) & empty, forwardStep[s], 4, out + n);
    n += generateCastles(p, s, out + n);
    n += emitPawnCaptures(s, captureTowardsA(s, pawns) & captureTargets, p.enPassant, captureStepA[s], 4, out + n);
    n += emitPawnCaptures(s, captureTowardsH(s, pawns) & captureTargets, p.enPassant, captureStepH[s], 4, out + n);
    n += emitPawnMoves(singleAdvances(s, pawns, empty), forwardStep[s], Normal, out + n);

    for (Bitboard b = p.pieces[s][Knight]; b;) {
        int sq = popLowest(b);
        n += emitTargets(sq, knightAttacks[sq] & notOwn, out + n);
    }
    for (Bitboard b = p.pieces[s][Bishop]; b;) {
        int sq = popLowest(b);
        n += emitTargets(sq, bishopAttacks(sq, occupied) & notOwn, out + n);
    }
    for (Bitboard b = p.pieces[s][Rook]; b;) {
        int sq = popLowest(b);
        n += emitTargets(sq, rookAttacks(sq, occupied) & notOwn, out + n);
    }
    for (Bitboard b = p.pieces[s][Queen]; b;) {
        int sq = popLowest(b);
        n += emitTargets(sq, queenAttacks(sq, occupied) & notOwn, out + n);
    }
    for (Bitboard b = p.pieces[s][King]; b;) {
        int sq = popLowest(b);
        n += emitTargets(sq, kingAttacks[sq] & notOwn, out + n);
    }

    // The step is doubled to find the origin: 28 - 16 = 12 for White.
    n += emitPawnMoves(doubleAdvances(s, pawns, empty), 2 * forwardStep[s], DoublePush, out + n);
    return n;
}

namespace {

// Both instantiations run the same steps in the same order, so the keyed list differs from the
// plain one only in the high 16 bits.
template <bool Keyed>
int capturesOf(const Position& p, Move* out) {
    const int s = sideToMove(p);
    const int o = s ^ 1;
    const Bitboard occupied = occupiedSquares(p);
    const Bitboard enemy = p.pieces[o][0];
    const Bitboard pawns = p.pieces[s][Pawn];
    const Bitboard captureTargets = enemy | p.enPassant;
    const Bitboard queens = p.pieces[s][Queen];
    // Built once per list from the opponent's pieces; the unkeyed form leaves it zero and does not
    // read it.
    const TypeUnions unions = Keyed ? typeUnionsOf(p, o) : TypeUnions{};
    const TypeUnions* victims = &unions;
    int n = 0;

    n += emitPawnCaptures<Keyed>(s, captureTowardsA(s, pawns) & captureTargets, p.enPassant, captureStepA[s], 2,
                                 out + n, victims);
    n += emitPawnCaptures<Keyed>(s, captureTowardsH(s, pawns) & captureTargets, p.enPassant, captureStepH[s], 2,
                                 out + n, victims);
    // Promotions by plain advance belong to this list too, because forEachQuiet skips them. Rook
    // and bishop promotions appear only in generateAll.
    n += emitPromotions<Keyed>(stepForward(s, pawns & prePromotionRank[s]) & ~occupied, forwardStep[s], 2, out + n,
                               victims);

    for (Bitboard b = p.pieces[s][Knight]; b;) {
        int sq = popLowest(b);
        n += emitTargets<Keyed>(sq, knightAttacks[sq] & enemy, out + n, victims, Knight);
    }
    // Queens are walked here for their diagonals and again with the rooks for their straight
    // lines. The two sets of squares are disjoint, so no capture is written twice, but the
    // attacker's type must be chosen per piece to give a queen her own key.
    for (Bitboard b = p.pieces[s][Bishop] | queens; b;) {
        int sq = popLowest(b);
        n += emitTargets<Keyed>(sq, bishopAttacks(sq, occupied) & enemy, out + n, victims,
                                (queens & bit(sq)) ? Queen : Bishop);
    }
    for (Bitboard b = p.pieces[s][Rook] | queens; b;) {
        int sq = popLowest(b);
        n += emitTargets<Keyed>(sq, rookAttacks(sq, occupied) & enemy, out + n, victims,
                                (queens & bit(sq)) ? Queen : Rook);
    }
    for (Bitboard b = p.pieces[s][King]; b;) {
        int sq = popLowest(b);
        n += emitTargets<Keyed>(sq, kingAttacks[sq] & enemy, out + n, victims, King);
    }
    return n;
}

}  // namespace

int generateCaptures(const Position& p, Move* out) { return capturesOf<false>(p, out); }

int generateKeyedCaptures(const Position& p, Move* out) { return capturesOf<true>(p, out); }

int generateQuiets(const Position& p, Move* out) {
    int n = 0;
    // The type passed along with each move is not needed here and is dropped.
    forEachQuiet(p, [&](Move m, int) { out[n++] = m; });
    return n;
}

// Returns 1 if the side to move could play m here, leaving aside whether its king would then be in
// check.
int isPseudoLegal(const Position& p, Move m) {
    // Drops a possible ordering key, so moves from the keyed list can be passed as they are.
    m &= 0xffff;
    const int kind = moveKind(m);
    if (m == 0 || kind == EnPassant) return 0;  // en passant is never taken from memory
    const int s = sideToMove(p);
    if (kind == Castle) {
        Move castles[2];
        // Generating the castles again applies every condition, attacked squares included, without
        // a second copy of the rules.
        const int n = generateCastles(p, s, castles);
        for (int i = 0; i < n; ++i)
            if (castles[i] == m) return 1;
        return 0;
    }

    const int from = moveFrom(m);
    const int to = moveTo(m);
    const Bitboard fromBit = bit(from);
    const Bitboard toBit = bit(to);
    const Bitboard own = p.pieces[s][0];
    // Also rejects an empty origin or one holding an enemy piece.
    if (!(own & fromBit) || (own & toBit)) return 0;
    const Bitboard occupied = occupiedSquares(p);

    if (!(p.pieces[s][Pawn] & fromBit)) {
        if (kind != Normal) return 0;  // only pawns double-advance or promote
        if (p.pieces[s][King] & fromBit) return (kingAttacks[from] & toBit) ? 1 : 0;
        Bitboard lines;
        if (p.pieces[s][Queen] & fromBit)
            lines = queenLines[from];
        else if (p.pieces[s][Rook] & fromBit)
            lines = rookLines[from];
        else if (p.pieces[s][Bishop] & fromBit)
            lines = bishopLines[from];
        else
            return (knightAttacks[from] & toBit) ? 1 : 0;
        // The line tables ignore blockers, so the squares in between are tested separately: a rook
        // going from 0 to 24 needs 8 and 16 empty. An enemy piece on the target itself is a
        // capture and does not block.
        return ((lines & toBit) && !(between[from][to] & occupied)) ? 1 : 0;
    }

    // Pawn. The kind must fit the geometry both ways: a promotion kind off the back rank, or a
    // double-advance kind on any other step, would make makeMove corrupt the board.
    const int f1 = from + forwardStep[s];
    const bool promotes = (bit(f1) & BackRanks) != 0;
    // A white pawn on 52 has f1 = 60 and must carry a promotion kind; one on 12 has f1 = 20 and
    // must not.
    if (promotes != (kind >= PromoQueen)) return 0;
    // The rank test stops wrapping round the board edge: for a white pawn on 8, f1 is 16 and f1 -
    // 1 is 15, on the rank below. An enemy straight ahead matches neither side square, so the move
    // is refused.
    if (p.pieces[s ^ 1][0] & toBit)
        return (kind != DoublePush && rankOf(to) == rankOf(f1) && (to == f1 - 1 || to == f1 + 1)) ? 1 : 0;
    // A piece directly in front stops the single and the double advance alike.
    if (occupied & bit(f1)) return 0;
    if (to == f1) return kind != DoublePush ? 1 : 0;
    // Reached only for an empty square other than f1, so the double advance is the one move left:
    // from 12, f1 is 20 and to must be 28.
    return (kind == DoublePush && (startRank[s] & fromBit) && to == f1 + forwardStep[s] && !(occupied & toBit)) ? 1
                                                                                                              : 0;
}
