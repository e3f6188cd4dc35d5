// A slow, plainly written move generation (square loops and ray walks on a mailbox) that the tests hold the generators, the picker, see and givesCheck to.
#pragma once

#include <string>
#include <vector>

#include "board/position.h"
#include "search/history.h"

// A move as the picker keeps it: the code and its ordering key.
struct RefKeyed {
    Move move;
    int key;
};

std::vector<Move> refGenerateAll(const Position& p);
std::vector<Move> refGenerateCastles(const Position& p, int c);
std::vector<Move> refGenerateCaptures(const Position& p);
std::vector<Move> refGenerateQuiets(const Position& p);
int refIsPseudoLegal(const Position& p, Move m);

std::vector<Move> refGenerateEvasions(const Position& p);
std::vector<Move> refGenerateQuietChecks(const Position& p);
std::vector<Move> refGenerateCapturesTo(const Position& p, int q);
std::vector<Move> refGenerateBlocks(const Position& p, const bool targets[64]);
std::vector<Move> refGeneratePawnPushes(const Position& p, int from, int c, int flags);
std::vector<Move> refGenerateEnPassant(const Position& p);

int refSee(const Position& p, Move m, int byOpponent);
int refGivesCheck(const Position& p, Move m);

// One run of the picker to its end: the moves handed out, and the keyed, sorted list of every
// generating stage that ran (indexed by stage code; empty when the stage did not run).
struct RefPickerRun {
    std::vector<Move> handedOut;
    std::vector<RefKeyed> stageLists[10];
};
RefPickerRun refPick(const Position& p, int kind, Move hashMove, Move killer1, Move killer2,
                     const HistoryTable& history);

// FEN of the position's placement, side, castling rights and en-passant square, for failure messages.
std::string refFen(const Position& p);
