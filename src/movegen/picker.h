// Staged move picker: hash move, captures, killers, quiet moves and held-back losing moves, best first.
#pragma once

#include <cstdint>

#include "board/position.h"

enum PickerKind : int {
    PickAll = 0,               // main search nodes
    PickCapturesChecks = 2,    // quiescence and futile nodes: captures, then quiet checks
    PickCaptures = 3,          // quiescence: captures only
    PickEvasions = 4           // side to move in check
};

enum PickerStage : int {
    StageNone = 0,
    StageHash = 1,
    StageCaptures = 2,
    StageKiller1 = 3,
    StageKiller2 = 4,
    StageQuiets = 5,
    StageEvasions = 6,
    StageQuietChecks = 7,
    StageDeferred = 8,
    StageEnd = 9
};

// Room for everything one generator can write, so no stage overruns its list.
constexpr int PickerListSize = MaxMoves;

struct MovePicker {
    // The fields the hand-out reads on every call come first, together in one cache line.
    const Position* position;
    Move* list;                       // moves or deferred, whichever is being handed out
    int32_t count;
    int32_t next;
    int32_t stage;
    int32_t stageIndex;
    int32_t kind;                     // a row of the stage table; unknown kinds are read as 1, which ends at once
    int32_t deferredCount;
    Move tried[3];                    // hash move, killer 1, killer 2 once handed out, else 0 (no list holds 0)
    Move hashMove;
    Move killer1;
    Move killer2;
    Move moves[PickerListSize];       // low 16 bits the move, high 16 bits a signed ordering key
    Move deferred[PickerListSize];    // moves held back as losing
};

// Prepares picker for one node; pass 0 for a missing hash move or killer.
void initPicker(MovePicker& picker, const Position& p, int kind, Move hashMove, Move killer1, Move killer2);

// The next move of the node, or 0 when there is none left.
Move nextMove(MovePicker& picker);
