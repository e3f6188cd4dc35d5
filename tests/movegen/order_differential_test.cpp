// Move for move and in order: the generators, the picker with its keys, see and givesCheck against the
// slow reference, over positions from random play in which checks are frequent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/queries.h"
#include "movegen/evasions.h"
#include "movegen/generate.h"
#include "movegen/picker.h"
#include "movegen/reference_movegen.h"
#include "movegen/see.h"
#include "search/history.h"
#include "support/fixtures.h"
#include "support/randomplay.h"

namespace {

// Each position reached by random play is put through a chain of comparisons: move generators
// first, then exchange values and reported checks, then the move picker, each held against its
// slow reference. One Comparison object is passed through all the helpers and gathers both the
// disagreements and the counts of rare cases, which are judged only after the last game. The
// history table is shared state: it is refilled at intervals, read by the picker and the reference
// alike, and cleared at the end. Moves of earlier positions flow back in as candidate hash moves
// and killers, so the picker also meets moves that do not fit the position.
const char* const orderStarts[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 1",
    "q3k2q/8/8/8/8/8/8/Q3K2Q w - - 0 1",                 // queens checking from everywhere
    "8/PPPP1k2/8/8/8/8/1K2pppp/8 w - - 0 1",             // promotion races
    "r3k2r/pppb1ppp/2n5/3pP3/1b6/2N5/PPPB1PPP/R3K2R w KQkq d6 0 1",  // en passant and castling
    "r3k2r/8/3N4/8/8/8/8/R3K2R b KQkq - 0 1",            // knight check at the root
    "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",                 // pawn check answered en passant
    "1k1r4/1p3q2/8/3B4/2N5/8/1Q3PP1/1R4K1 w - - 0 1",    // line pieces behind own pieces: discovered checks
    "r3k2r/ppp2ppp/8/1B6/8/8/PPP2PPP/4R1K1 b kq - 0 1",  // double check by two line pieces
    "r3k2r/ppp2ppp/3N4/8/8/8/PPP2PPP/4R1K1 b kq - 0 1",  // double check by a knight and a rook
    "r3k3/pb6/8/8/8/8/3NB3/2Q1R1K1 w q - 0 1",           // double checks to be found by play
    "4k3/8/8/8/8/8/8/QQQQKQQQ b - - 0 1",                // checks from every side
};
const int orderStartCount = int(sizeof orderStarts / sizeof *orderStarts);

// Limits only what is printed. A seventh disagreement in an area is silent but still counted, so
// the totals at the end stay complete.
constexpr int MaxReportsPerArea = 6;

std::string listText(const std::vector<Move>& moves) {
    std::string out;
    for (Move m : moves) out += text(m) + " ";
    return out;
}

std::string keyedText(const std::vector<RefKeyed>& moves) {
    std::string out;
    for (const RefKeyed& e : moves) out += text(e.move) + ":" + std::to_string(e.key) + " ";
    return out;
}

// Order matters as much as content: the same entries in another order count as different.
// Comparing the sizes first keeps b[i] within range.
bool sameKeyed(const std::vector<RefKeyed>& a, const std::vector<RefKeyed>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].move != b[i].move || a[i].key != b[i].key) return false;
    return true;
}

// The list with every repeated entry dropped: the evasion reference writes a king's capture of an adjacent
// checker twice, and this tells such a difference apart from any other.
template <typename T, typename Same>
std::vector<T> withoutRepeats(const std::vector<T>& list, Same same) {
    // The first copy of each entry stays in place and later ones go, so A B A C becomes A B C. The
    // list need not be sorted, because each entry is compared with all those kept so far.
    std::vector<T> out;
    for (const T& x : list) {
        bool seen = false;
        for (const T& y : out) seen = seen || same(x, y);
        if (!seen) out.push_back(x);
    }
    return out;
}
std::vector<Move> withoutRepeats(const std::vector<Move>& list) {
    // The two-argument call selects the template above, so this overload does not call itself.
    return withoutRepeats(list, [](Move a, Move b) { return a == b; });
}

struct Comparison {
    // These counters show how often play reached each kind of case. They do not mark errors; only
    // failures decides the comparison itself.
    int positions = 0, inCheck = 0, doubleChecks = 0, knightChecks = 0, enPassantEvasions = 0;
    int kingCaptureTwice = 0, quietChecks = 0, castles = 0, promotions = 0;
    int memoryRefused = 0, memoryAccepted = 0, losingSee = 0, checksGiven = 0;
    // onlyKingCaptureTwice counts a subset of failures, so such a disagreement still fails the
    // test and is merely labelled.
    int failures = 0, onlyKingCaptureTwice = 0;
    // Indexed by the area number the callers pass. Areas 0 to 16 are in use, and a new one must
    // stay below 32.
    int areaFailures[32] = {};

    // Records one disagreement; the first few of each area are printed with the position.
    void differ(int area, const char* what, const Position& p, const std::string& engine, const std::string& reference,
                bool onlyRepeatedKingCapture = false) {
        failures++;
        onlyKingCaptureTwice += onlyRepeatedKingCapture;
        if (++areaFailures[area] > MaxReportsPerArea) return;
        ADD_FAILURE() << what << " in " << refFen(p) << "\n  engine:    " << engine << "\n  reference: " << reference
                      << (onlyRepeatedKingCapture ? "\n  (only the king's capture of the checker, written twice by "
                                                    "the reference, differs)"
                                                  : "");
    }

    void compareLists(int area, const char* what, const Position& p, const Move* engine, int n,
                      const std::vector<Move>& reference) {
        // Callers pass the buffer and the generator call that fills it as arguments of one call.
        // Copying here, after all arguments have been evaluated, makes the order of their
        // evaluation irrelevant. The flag passed to differ is set when dropping the reference's
        // repeats explains the whole difference.
        const std::vector<Move> real(engine, engine + n);
        if (real != reference)
            differ(area, what, p, listText(real), listText(reference),
                   real == withoutRepeats(reference) && withoutRepeats(reference) != reference);
    }
};

void randomHistory(std::mt19937& rng) {
    // Clearing comes first because the loop skips cells, which would otherwise keep values from
    // the previous filling.
    clearHistory(historyTable);
    for (auto& side : historyTable.cells)
        for (auto& type : side)
            for (HistoryEntry& e : type) {
                if (rng() % 3) continue;  // most cells stay empty, so equal keys are common
                e.tried = rng() % 26;
                // The modulus tried + 1 keeps good between 0 and tried, and is never zero: with
                // tried at 0, good becomes 0.
                e.good = rng() % (e.tried + 1);
            }
}

// The side to move need not be in check, and apart from the evasions every generator is compared
// either way. The buffer is reused by each call, so its contents must be consumed before the next
// generator runs.
void compareGenerators(Comparison& c, const Position& p, std::mt19937& rng) {
    const int s = sideToMove(p);
    Move buf[MaxMoves];
    c.compareLists(0, "generateAll", p, buf, generateAll(p, buf), refGenerateAll(p));
    c.compareLists(1, "generateCaptures", p, buf, generateCaptures(p, buf), refGenerateCaptures(p));
    c.compareLists(2, "generateQuiets", p, buf, generateQuiets(p, buf), refGenerateQuiets(p));

    // The keyed captures: the same moves in the same order, and, sorted stably, the picker's keyed list.
    const int keyedCount = generateKeyedCaptures(p, buf);
    std::vector<Move> keyedMoves;
    std::vector<RefKeyed> keyed;
    for (int j = 0; j < keyedCount; j++) {
        keyedMoves.push_back(buf[j] & 0xffff);
        // The key sits in the upper 16 bits as a signed number. Narrowing through int16_t restores
        // its sign: upper bits 0xfff6 give -10, where a plain shift would give 65526.
        keyed.push_back({buf[j] & 0xffff, int(int16_t(uint16_t(buf[j] >> 16)))});
    }
    c.compareLists(1, "generateKeyedCaptures", p, keyedMoves.data(), keyedCount, refGenerateCaptures(p));
    // Stability is essential: captures with equal keys must keep the order in which they were
    // generated, or ties would show up as differences from the reference list.
    std::stable_sort(keyed.begin(), keyed.end(), [](const RefKeyed& a, const RefKeyed& b) { return a.key > b.key; });
    const std::vector<RefKeyed>& sorted = refPick(p, PickCaptures, 0, 0, 0, historyTable).stageLists[StageCaptures];
    if (!sameKeyed(keyed, sorted)) c.differ(1, "generateKeyedCaptures keys", p, keyedText(keyed), keyedText(sorted));
    for (int side = White; side <= Black; side++) {
        const int n = generateCastles(p, side, buf);
        // Castles are compared for both colours, but only those of the side to move enter the
        // count.
        if (side == s) c.castles += n;
        c.compareLists(3, "generateCastles", p, buf, n, refGenerateCastles(p, side));
    }
    const int checks = generateQuietChecks(p, buf);
    c.quietChecks += checks;
    c.compareLists(4, "generateQuietChecks", p, buf, checks, refGenerateQuietChecks(p));
    if (p.inCheck) {
        const std::vector<Move> reference = refGenerateEvasions(p);
        // Adds one for each evasion list that holds a repeat, however many repeats it has.
        c.kingCaptureTwice += withoutRepeats(reference).size() != reference.size();
        c.compareLists(5, "generateEvasions", p, buf, generateEvasions(p, buf), reference);
    }

    // The small generators on their own: captures onto every enemy piece, blocks onto all empty squares
    // and onto a random part of them, every pawn's advances, en passant.
    const Bitboard occupied = occupiedSquares(p);
    for (int q = 0; q < 64; q++)
        if (p.pieces[s ^ 1][0] & bit(q))
            c.compareLists(6, "generateCapturesTo", p, buf, generateCapturesTo(p, buf, q), refGenerateCapturesTo(p, q));
    for (int part = 0; part < 2; part++) {
        Bitboard targets = 0;
        bool asSquares[64];
        for (int sq = 0; sq < 64; sq++) {
            // The first pass takes every empty square, the second each empty one with a chance of
            // one in four. The array and the bitboard describe the same set, one for the reference
            // and one for the engine.
            asSquares[sq] = !(occupied & bit(sq)) && (part == 0 || rng() % 4 == 0);
            if (asSquares[sq]) targets |= bit(sq);
        }
        c.compareLists(7, "generateBlocks", p, buf, generateBlocks(p, buf, targets), refGenerateBlocks(p, asSquares));
    }
    // Pawns of both colours are tried, including those of the side not to move. The flags cover
    // the single step alone (1), the double step alone (2) and both (3).
    for (int side = White; side <= Black; side++)
        for (int sq = 0; sq < 64; sq++)
            if (p.pieces[side][Pawn] & bit(sq))
                for (int flags = 1; flags <= 3; flags++)
                    c.compareLists(8, "generatePawnPushes", p, buf, generatePawnPushes(sq, side, occupied, buf, flags),
                                   refGeneratePawnPushes(p, sq, side, flags));
    c.compareLists(9, "generateEnPassant", p, buf, generateEnPassant(p, buf), refGenerateEnPassant(p));
}

// The opponent's moves, as if it were to move (no en-passant square, which belongs to the side to move).
std::vector<Move> opponentMoves(const Position& p) {
    Position flipped = p;
    // The lowest bit of plyCount decides whose turn it is, so 6 becomes 7 and 7 becomes 6. Only
    // this and the en-passant field are altered in the copy; the inCheck flag keeps its value from
    // the original position.
    flipped.plyCount ^= 1;
    flipped.enPassant = 0;
    Move buf[MaxMoves];
    return std::vector<Move>(buf, buf + generateAll(flipped, buf));
}

void compareExchangesAndChecks(Comparison& c, const Position& p, const std::vector<Move>& own,
                               const std::vector<Move>& theirs) {
    const int s = sideToMove(p);
    for (Move m : own) {
        // The last argument says who makes the move: 0 for the side to move, 1 for its opponent.
        const int real = see(p, m, 0), reference = refSee(p, m, 0);
        c.losingSee += reference < 0;
        if (real != reference) c.differ(10, ("see of " + text(m)).c_str(), p, std::to_string(real), std::to_string(reference));
        // The yes-or-no version must agree with the sign of the full reference value, where an
        // even exchange of exactly 0 counts as yes.
        if (seeAtLeastZero(p, m) != (reference >= 0))
            c.differ(11, ("seeAtLeastZero of " + text(m)).c_str(), p, std::to_string(seeAtLeastZero(p, m)),
                     std::to_string(reference >= 0));

        const int check = givesCheck(p, m);
        if (check != refGivesCheck(p, m))
            c.differ(12, ("givesCheck of " + text(m)).c_str(), p, std::to_string(check),
                     std::to_string(refGivesCheck(p, m)));
        // The opponent is never in check here, so every check reported must be real.
        Position child;
        // The order of the tests matters: child is examined only after makeMove has filled it, and
        // moves that leave the mover's own king attacked are passed over. This confirms reported
        // checks only; a check that goes unreported can be noticed only by the comparison with the
        // reference above.
        if (check && makeMove(p, child, m) && !kingAttacked(child, s)) {
            c.checksGiven++;
            if (!kingAttacked(child, s ^ 1)) c.differ(13, ("check reported by " + text(m)).c_str(), p, "1", "no check");
        }
        c.promotions += moveKind(m) >= PromoQueen;
    }
    for (Move m : theirs) {
        const int real = see(p, m, 1), reference = refSee(p, m, 1);
        if (real != reference)
            c.differ(10, ("see for the opponent of " + text(m)).c_str(), p, std::to_string(real), std::to_string(reference));
    }
    // A piece judged where it stands, for either side.
    for (int sq = 0; sq < 64; sq++)
        for (int byOpponent = 0; byOpponent < 2; byOpponent++)
            if (p.pieces[s ^ byOpponent][0] & bit(sq)) {
                // Multiplying by 65 puts the square in both the from and the to field, since 65 is
                // 64 + 1. For e2, square 12, the code is 780, which is 12 * 64 + 12.
                const Move m = Move(sq * 65);
                const int real = see(p, m, byOpponent), reference = refSee(p, m, byOpponent);
                if (real != reference)
                    c.differ(10, ("see of the piece on " + text(m).substr(0, 2)).c_str(), p, std::to_string(real),
                             std::to_string(reference));
            }
}

void comparePicker(Comparison& c, const Position& p, std::mt19937& rng, const std::vector<Move>& pool) {
    for (Move m : pool) {
        // The pool mixes moves of this position, of the opponent and of earlier positions, so both
        // acceptance and refusal are exercised.
        const int real = isPseudoLegal(p, m), reference = refIsPseudoLegal(p, m);
        (reference ? c.memoryAccepted : c.memoryRefused)++;
        if (real != reference)
            c.differ(14, ("isPseudoLegal of " + text(m)).c_str(), p, std::to_string(real), std::to_string(reference));
    }

    // Zero stands for no remembered move and is drawn a quarter of the time. The pool must not be
    // empty, because its size is used as a modulus; the caller's four castling codes guarantee
    // that.
    auto remembered = [&]() -> Move { return rng() % 4 == 0 ? 0 : pool[rng() % pool.size()]; };
    static MovePicker picker;  // large: keep it off the stack
    const int kinds[] = {PickAll, PickCapturesChecks, PickCaptures, PickEvasions};
    // Runs parallel to kinds: entry i names the stage whose keyed list is inspected after a run of
    // kind i. The two arrays must be changed together.
    const int keyedStage[] = {StageQuiets, StageQuietChecks, StageCaptures, StageEvasions};
    for (int i = 0; i < 4; i++) {
        // Evasions are asked for only in check, while the other three kinds run in every position.
        if (kinds[i] == PickEvasions && !p.inCheck) continue;
        const Move hash = remembered();
        // One time in eight the first killer deliberately repeats the hash move, which tests that
        // both sides treat such a duplicate alike.
        const Move killer1 = rng() % 8 == 0 ? hash : remembered();
        const Move killer2 = remembered();
        const RefPickerRun reference = refPick(p, kinds[i], hash, killer1, killer2, historyTable);

        // The picker is static and carries over from the previous run, so the comparison relies on
        // this call to set up everything the new run reads.
        initPicker(picker, p, kinds[i], hash, killer1, killer2);
        std::vector<Move> real;
        // The bound of 600 stops a picker that never returns 0, so that a faulty one yields a
        // reported difference and not an endless loop.
        for (Move m; real.size() < 600 && (m = nextMove(picker)) != 0;) real.push_back(m);
        const std::string what = "picker kind " + std::to_string(kinds[i]) + " (hash " + text(hash) + ", killers " +
                                 text(killer1) + " " + text(killer2) + ")";
        if (real != reference.handedOut) {
            // A move handed out twice only because the reference's evasions hold the king's capture twice.
            std::vector<Move> once = withoutRepeats(reference.handedOut);
            // Holds when the engine's sequence has no repeats and equals the reference once its
            // own repeats are dropped.
            const bool onlyKingCapture = kinds[i] == PickEvasions && real == withoutRepeats(real) && real == once;
            c.differ(15, (what + " order").c_str(), p, listText(real), listText(reference.handedOut), onlyKingCapture);
        }

        // The list of the kind's last generating stage stays in the picker with its keys.
        const std::vector<RefKeyed>& keyed = reference.stageLists[keyedStage[i]];
        Move buf[MaxMoves];
        // Generating again serves only to learn how many entries of picker.moves belong to the
        // list; the moves written to buf are not looked at.
        const int generated = keyedStage[i] == StageQuiets        ? generateQuiets(p, buf)
                              : keyedStage[i] == StageQuietChecks ? generateQuietChecks(p, buf)
                              : keyedStage[i] == StageCaptures    ? generateCaptures(p, buf)
                                                                  : generateEvasions(p, buf);
        std::vector<RefKeyed> realKeyed;
        for (int j = 0; j < generated; j++)
            realKeyed.push_back({picker.moves[j] & 0xffff, int(int16_t(uint16_t(picker.moves[j] >> 16)))});
        if (!sameKeyed(realKeyed, keyed)) {
            // Repeats are recognised by move alone, so a second copy with another key is dropped
            // as well. The keys of the remaining entries are still compared by sameKeyed.
            auto same = [](const RefKeyed& a, const RefKeyed& b) { return a.move == b.move; };
            const bool onlyKingCapture = kinds[i] == PickEvasions && sameKeyed(realKeyed, withoutRepeats(keyed, same));
            c.differ(16, (what + " keys").c_str(), p, keyedText(realKeyed), keyedText(keyed), onlyKingCapture);
        }
    }
}

// Counts how the side to move is checked: by a knight, by two pieces, answered en passant.
void tallyCheck(Comparison& c, const Position& p) {
    // Checkers are found by giving the opponent the move and seeing which of its pieces can move
    // onto the king's square.
    if (!p.inCheck) return;
    c.inCheck++;
    const int s = sideToMove(p);
    Position flipped = p;
    flipped.plyCount ^= 1;
    flipped.enPassant = 0;
    int checkers = 0, knights = 0;
    Move buf[MaxMoves];
    const int k = kingSquare(p, s);
    const int n = generateAll(flipped, buf);
    // Each checking piece must count once even if it has several moves to that square: a pawn on
    // b7 attacking a king on a8 yields four promotions, which would otherwise look like a
    // quadruple check.
    bool counted[64] = {};
    for (int i = 0; i < n; i++) {
        const int from = moveFrom(buf[i]);
        if (moveTo(buf[i]) != k || counted[from]) continue;
        counted[from] = true;
        checkers++;
        knights += (p.pieces[s ^ 1][Knight] & bit(from)) != 0;
    }
    c.doubleChecks += checkers > 1;
    c.knightChecks += knights > 0;
    // Four entries are ample, as at most two pawns can stand beside the one that has just
    // advanced.
    Move ep[4];
    // Counts positions in check where an en-passant capture is generated, whether or not it
    // actually answers the check.
    c.enPassantEvasions += generateEnPassant(p, ep) > 0;
}

int gamesFromEnvironment(int fallback) {
    // When the variable is set its value wins, and text that is not a number becomes 0 games, not
    // the fallback.
    const char* text = std::getenv("ORVEND_ORDER_GAMES");
    return text ? std::atoi(text) : fallback;
}

void compareOnRandomPlay(int games, int plies, uint32_t seed) {
    Comparison c;
    std::vector<Move> recent;  // moves of earlier positions, offered as hash moves and killers
    playRandomGames(orderStarts, orderStartCount, games, plies, seed, [&](const Position& p, std::mt19937& rng) {
        // Tested before the count goes up, so the very first position already gets a random
        // history, and each filling then serves 64 positions.
        if (c.positions % 64 == 0) randomHistory(rng);
        c.positions++;
        tallyCheck(c, p);
        compareGenerators(c, p, rng);

        Move buf[MaxMoves];
        const std::vector<Move> own(buf, buf + generateAll(p, buf));
        const std::vector<Move> theirs = opponentMoves(p);
        compareExchangesAndChecks(c, p, own, theirs);

        std::vector<Move> pool = own;
        pool.insert(pool.end(), theirs.begin(), theirs.end());
        pool.insert(pool.end(), recent.begin(), recent.end());
        // The castling codes of both colours on both wings, such as 12550 for e1g1, are always
        // offered, so castles that are unavailable in the position are tried too.
        for (Move castle : {12550u, 12546u, 16190u, 16186u}) pool.push_back(castle);
        comparePicker(c, p, rng, pool);

        // Done after the picker comparison, so recent holds only earlier positions' moves there.
        // Once 64 are stored, each new move overwrites a random one, which keeps a mixture of ages
        // at a fixed size.
        for (Move m : own) {
            if (recent.size() < 64)
                recent.push_back(m);
            else
                recent[rng() % recent.size()] = m;
        }
    });
    // The table is global, so the random contents must not leak into tests that run later in the
    // same process.
    clearHistory(historyTable);

    for (int area = 0; area < 32; area++)
        if (c.areaFailures[area]) std::printf("area %d: %d differences\n", area, c.areaFailures[area]);
    EXPECT_EQ(c.failures, 0) << c.onlyKingCaptureTwice
                             << " of them only because the reference writes the king's capture of the checker twice";
    std::printf("[ compared ] %d positions, %d in check (%d double checks, %d by a knight, %d with en passant at hand); "
                "%d evasion lists holding the king's capture twice; %d quiet checks, %d castlings, %d promotions; "
                "%d real checks reported; %d losing exchanges; remembered moves %d accepted, %d refused\n",
                c.positions, c.inCheck, c.doubleChecks, c.knightChecks, c.enPassantEvasions, c.kingCaptureTwice,
                c.quietChecks, c.castles, c.promotions, c.checksGiven, c.losingSee, c.memoryAccepted, c.memoryRefused);
    // Random play must keep reaching the rare cases, or the comparison says little about them.
    EXPECT_GT(c.inCheck, c.positions / 8);
    // A run shortened through the environment variable has to satisfy these lower limits as well.
    EXPECT_GT(c.doubleChecks, 0);
    EXPECT_GT(c.knightChecks, 0);
    EXPECT_GT(c.enPassantEvasions, 0);
    EXPECT_GT(c.castles, 0);
}

TEST(OrderDifferential, RandomPlayMatchesTheReferenceMoveForMove) {
    // The fixed seed makes the random draws repeatable, so a reported difference can be reproduced
    // by running the test again.
    compareOnRandomPlay(gamesFromEnvironment(36), 100, 20261215);
}

// The long run (label "slow"): many more games.
TEST(OrderDifferential, DISABLED_ManyGamesMatchTheReferenceMoveForMove) {
    // GoogleTest skips names starting with DISABLED_ unless told to run disabled tests. The same
    // environment variable overrides the game count here and in the short test.
    compareOnRandomPlay(gamesFromEnvironment(600), 200, 7);
}

}  // namespace
