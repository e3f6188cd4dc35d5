// Staged move picker: lazy generation, ordering keys and the stable sort.
#include "movegen/picker.h"

void initPicker(MovePicker& picker, const Position& p, int kind, Move hashMove, Move killer1, Move killer2) {
    picker.position = &p;
    picker.kind = kind;
    picker.hashMove = hashMove;
    picker.killer1 = killer1;
    picker.killer2 = killer2;
    picker.list = picker.moves;
    picker.stageIndex = picker.stage = picker.count = picker.next = 0;
    picker.deferredCount = picker.triedCount = 0;
}

Move nextMove(MovePicker&) { return 0; }
