// Fuzz target: FEN text, then every generator, the picker, the exchange evaluation, makeMove and
// evaluate on each position the parser accepts.
//
// Input: the FEN text up to the first zero byte; the bytes after it, read two at a time, are move
// codes offered to the picker as hash move and killers (a hash move from another position is
// arbitrary). Besides sanitizer reports, a disagreement between the generators, or an incremental
// key that differs from the one computed from scratch, stops the run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/queries.h"
#include "eval/evaluate.h"
#include "movegen/evasions.h"
#include "movegen/generate.h"
#include "movegen/picker.h"
#include "movegen/see.h"
#include "shell/entry.h"

namespace {

void check(bool condition, const char* what) {
    if (condition) return;
    fprintf(stderr, "fuzz_fen: %s\n", what);
    abort();
}

// The parser ends the process on a side-to-move letter other than w or b; such texts are not
// positions, so they are left out rather than fuzzed into an exit.
bool sideLetterValid(const std::string& fen) {
    std::string buffer = fen.empty() ? std::string(StartFen) : fen.substr(0, 254);
    size_t space = buffer.find(' ');
    if (space == std::string::npos || space + 1 >= buffer.size()) return false;
    return buffer[space + 1] == 'w' || buffer[space + 1] == 'b';
}

bool listHas(const Move* list, int n, Move m) {
    for (int i = 0; i < n; i++)
        if ((list[i] & 0xffff) == m) return true;
    return false;
}

// The child of a legal move, with its incremental fields checked against a fresh computation.
bool playLegal(const Position& p, Move m, Position& child) {
    if (!makeMove(p, child, m)) return false;
    if (kingAttacked(child, sideToMove(p))) return false;
    check(child.key == computeKey(child), "incremental key differs");
    check(child.pawnKey == computePawnKey(child), "incremental pawn key differs");
    check(child.materialKey == computeMaterialKey(child), "incremental material key differs");
    Position fresh = child;
    refreshIncremental(fresh);
    check(fresh.psqt == child.psqt && fresh.phase == child.phase, "incremental evaluation sums differ");
    return true;
}

// Every move the picker hands out is a move of the position, and none of its generated lists hands
// out a move twice, but for the evasions' king capture (the hash move and the killers are taken as given,
// so they may repeat a move).
int countIn(const Move* list, int count, Move m) {
    int n = 0;
    for (int i = 0; i < count; ++i) n += list[i] == m;
    return n;
}

void runPicker(const Position& p, int kind, Move hash, Move killer1, Move killer2, const Move* all, int allCount) {
    MovePicker picker;
    initPicker(picker, p, kind, hash, killer1, killer2);
    Move seen[2 * MaxMoves];
    int seenCount = 0, handedOut = 0;
    for (Move m = nextMove(picker); m; m = nextMove(picker)) {
        check(++handedOut <= 2 * MaxMoves, "picker hands out too many moves");
        check(listHas(all, allCount, m) || isPseudoLegal(p, m), "picker hands out a move the position lacks");
        if (picker.stage == StageHash || picker.stage == StageKiller1 || picker.stage == StageKiller2) continue;
        // Evasions write the king's capture of a checker beside it twice: among the king moves and
        // among the captures. No other move may come twice, and that one not thrice.
        const bool kingCapture = kind == PickEvasions && moveFrom(m) == kingSquare(p, sideToMove(p)) &&
                                 (occupiedSquares(p) >> moveTo(m) & 1) != 0;
        const int earlier = countIn(seen, seenCount, m);
        check(earlier == 0 || (kingCapture && earlier == 1), "picker hands out a generated move twice");
        seen[seenCount++] = m;
    }
    check(nextMove(picker) == 0, "picker restarts after its end");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    initBoard();
    initFileWindowMask();
    initEvaluation();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    size_t fenLength = strnlen(text, size);
    std::string fen(text, fenLength);
    if (!sideLetterValid(fen)) return 0;

    // Move codes for the picker's hash move and killers.
    Move offered[3] = {0, 0, 0};
    for (size_t i = 0, at = fenLength + 1; i < 3 && at + 1 < size; i++, at += 2)
        offered[i] = Move(data[at] | (data[at + 1] << 8));

    Position p;
    if (!parseFen(p, fen.c_str())) return 0;
    refreshIncremental(p);
    const int side = sideToMove(p);

    // The generators.
    Move all[MaxMoves], part[MaxMoves];
    const int allCount = generateAll(p, all);
    check(allCount <= MaxMoves, "generateAll overflows");
    // An en-passant capture is never taken from memory, so the test refuses every one.
    for (int i = 0; i < allCount; i++)
        check(isPseudoLegal(p, all[i]) == (moveKind(all[i]) != EnPassant), "generated move fails the pseudo-legality test");
    int n = generateCaptures(p, part);
    for (int i = 0; i < n; i++) check(listHas(all, allCount, part[i] & 0xffff), "capture missing from all moves");
    n = generateQuiets(p, part);
    for (int i = 0; i < n; i++) check(listHas(all, allCount, part[i] & 0xffff), "quiet move missing from all moves");
    n = generateCastles(p, side, part);
    for (int i = 0; i < n; i++) check(listHas(all, allCount, part[i] & 0xffff), "castle missing from all moves");
    n = generateEnPassant(p, part);
    for (int i = 0; i < n; i++) check(listHas(all, allCount, part[i] & 0xffff), "en-passant capture missing");
    for (int sq = 0; sq < 64; sq++) {
        if (!(p.pieces[side ^ 1][0] & bit(sq))) continue;
        n = generateCapturesTo(p, part, sq);
        check(n <= MaxMoves, "generateCapturesTo overflows");
    }

    // Every legal move: exchange value, the child and its evaluation.
    Position child;
    for (int i = 0; i < allCount; i++) {
        const Move m = all[i] & 0xffff;
        see(p, m, 0);
        see(p, m, 1);
        seeAtLeastZero(p, m);
        if (playLegal(p, m, child)) evaluate(child);
    }
    evaluate(p);

    if (p.inCheck) {
        // The evasions are the legal moves, except that a pawn reaching the back rank may become
        // only a queen (or a knight, when it takes the checker), and that an en-passant capture comes
        // only against a checking pawn, never as a block of a line.
        n = generateEvasions(p, part);
        check(n <= MaxMoves, "generateEvasions overflows");
        for (int i = 0; i < n; i++) {
            if (!playLegal(p, part[i] & 0xffff, child)) continue;
            check(listHas(all, allCount, part[i] & 0xffff), "evasion missing from all moves");
        }
        for (int i = 0; i < allCount; i++) {
            const Move m = all[i] & 0xffff;
            if (moveKind(m) > PromoQueen || moveKind(m) == EnPassant || !playLegal(p, m, child)) continue;
            check(listHas(part, n, m), "legal move missing from the evasions");
        }
        runPicker(p, PickEvasions, offered[0], offered[1], offered[2], all, allCount);
    } else {
        n = generateQuietChecks(p, part);
        check(n <= MaxMoves, "generateQuietChecks overflows");
        for (int i = 0; i < n; i++) check(listHas(all, allCount, part[i] & 0xffff), "quiet check missing from all moves");
        if (makeMove(p, child, 0)) evaluate(child);
        for (int kind : {PickAll, PickCapturesChecks, PickCaptures})
            runPicker(p, kind, offered[0], offered[1], offered[2], all, allCount);
    }
    return 0;
}
