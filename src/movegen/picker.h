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
    const Position* position;
    int32_t kind;
    int32_t stageIndex;
    int32_t stage;
    int32_t count;
    int32_t next;
    Move hashMove;
    Move killer1;
    Move killer2;
    Move* list;                       // moves or deferred, whichever is being handed out
    Move moves[PickerListSize];       // low 16 bits the move, high 16 bits a signed ordering key
    Move deferred[PickerListSize];    // moves held back as losing
    int32_t deferredCount;
    Move tried[4];                    // hash move and killers already handed out
    int32_t triedCount;
};

// Prepares picker for one node; pass 0 for a missing hash move or killer.
void initPicker(MovePicker& picker, const Position& p, int kind, Move hashMove, Move killer1, Move killer2);

// The next move of the node, or 0 when there is none left.
Move nextMove(MovePicker& picker);
