// Staged move picker: lazy generation, ordering keys and the stable sort.
#include "movegen/picker.h"

#include "movegen/evasions.h"
#include "movegen/generate.h"
#include "movegen/see.h"
#include "search/history.h"

namespace {

constexpr int StageColumns = 8;

// Stages run by each kind, in order; kind 1 is not used and ends at once.
constexpr int8_t stageTable[5][StageColumns] = {
    {StageHash, StageCaptures, StageKiller1, StageKiller2, StageQuiets, StageDeferred, StageEnd, 0},
    {StageEnd, 0, 0, 0, 0, 0, 0, 0},
    {StageHash, StageCaptures, StageQuietChecks, StageEnd, 0, 0, 0, 0},
    {StageHash, StageCaptures, StageEnd, 0, 0, 0, 0, 0},
    {StageHash, StageEvasions, StageDeferred, StageEnd, 0, 0, 0, 0},
};

inline int evasionKey(const TypeUnions& victims, const TypeUnions& attackers, int s, Move m) {
    const int kind = moveKind(m);
    const int to = moveTo(m);
    if (kind >= PromoQueen) return 31000;
    if (kind == EnPassant) return 30000;
    const int attacker = typeOn(attackers, moveFrom(m));
    const int victim = typeOn(victims, to);
    if (victim) return 30000 + 16 * victim - 2 * attacker;
    return int(historyRatio(historyTable, s, attacker, to) / 2);
}

// The history ratio of a quiet move. Most cells hold no success, and the counters stay small, so the
// wide division is needed only for counters too large for 32 bits; the value is the same either way.
inline int quietKey(int s, int type, int to) {
    const HistoryEntry& e = historyTable.cells[s][type][to];
    if (!e.good) return 0;
    if ((e.good | e.tried) >> 17) return int(historyRatio(historyTable, s, type, to));
    return int(uint32_t(e.good) * uint32_t(HistoryScale) / (uint32_t(e.tried) + 1));
}

inline Move withKey(Move m, int key) { return (Move(uint16_t(int16_t(key))) << 16) | m; }

inline int entryKey(Move e) { return int16_t(uint16_t(e >> 16)); }

// An entry read as a signed number, for comparing keys without taking them out: e's key is below
// that of f exactly when entryOrder(e) < keyFloor(f), whatever the moves in the low halves.
inline int32_t entryOrder(Move e) { return int32_t(e); }
inline int32_t keyFloor(Move e) { return int32_t(e & 0xffff0000u); }

// Stable insertion sort, highest key first.
inline void insertionSort(Move* list, int count) {
    for (int i = 1; i < count; i++) {
        const Move e = list[i];
        const int32_t limit = keyFloor(e);
        int j = i;
        while (j > 0 && entryOrder(list[j - 1]) < limit) {
            list[j] = list[j - 1];
            j--;
        }
        list[j] = e;
    }
}

// Keys every generated move and sorts highest first; equal keys keep the generation order.
void keyAndSort(MovePicker& picker) {
    const Position& p = *picker.position;
    const int s = sideToMove(p);
    Move* list = picker.moves;
    const int count = picker.count;
    switch (picker.stage) {
    case StageCaptures: {
        // The generator has keyed the captures by victim and attacker; the hash move goes first.
        // No generated move has the code 0 of a missing hash move. Once handed out, the hash move is
        // passed over by starting behind it: no other capture key comes near 30000.
        const Move hashMove = picker.hashMove & 0xffff;
        if (hashMove) {
            for (int i = 0; i < count; i++)
                if ((list[i] & 0xffff) == hashMove) {
                    list[i] = withKey(hashMove, 30000);
                    if (picker.tried[0] == hashMove) picker.next = 1;
                    break;
                }
        }
        break;
    }
    case StageQuiets: {
        // Most quiet moves have no history and key 0, the lowest a quiet key can be: they go last in
        // generation order as they stand, and only the others are inserted in order at the front.
        // The moves are keyed as they are generated, each with its piece's type.
        Move unkeyed[PickerListSize];
        int keyed = 0, zeros = 0;
        forEachQuiet(p, [&](Move m, int type) {
            const int key = quietKey(s, type, moveTo(m));
            if (!key) {
                unkeyed[zeros++] = m;
                return;
            }
            const Move e = withKey(m, key);
            const int32_t limit = keyFloor(e);
            int j = keyed++;
            while (j > 0 && entryOrder(list[j - 1]) < limit) {
                list[j] = list[j - 1];
                j--;
            }
            list[j] = e;
        });
        for (int i = 0; i < zeros; i++) list[keyed + i] = unkeyed[i];
        picker.count = keyed + zeros;
        return;
    }
    case StageEvasions: {
        const TypeUnions victims = typeUnionsOf(p, s ^ 1), attackers = typeUnionsOf(p, s);
        for (int i = 0; i < count; i++) {
            const Move m = list[i] & 0xffff;
            list[i] = withKey(m, evasionKey(victims, attackers, s, m));
        }
        break;
    }
    case StageQuietChecks: {
        const Bitboard knights = p.pieces[s][Knight];
        for (int i = 0; i < count; i++) {
            const Move m = list[i] & 0xffff;
            list[i] = withKey(m, (knights >> moveFrom(m)) & 1 ? 99 : 0);
        }
        break;
    }
    default:
        for (int i = 0; i < count; i++) list[i] &= 0xffff;
        break;
    }
    insertionSort(list, count);
}

// Capture keys 32 x victim - 2 x attacker, each naming one victim and one attacker: the exchange
// evaluation is given the two types instead of looking them up again, and a capture whose victim is
// worth at least its attacker never loses material, as the exchange evaluation would say at its first step.
struct CaptureKeys {
    int8_t victim[192];
    int8_t attacker[192];
    bool even[192];
    constexpr CaptureKeys() : victim(), attacker(), even() {
        for (int v = Pawn; v <= King; v++)
            for (int a = Pawn; a <= King; a++) {
                victim[32 * v - 2 * a] = int8_t(v);
                attacker[32 * v - 2 * a] = int8_t(a);
                even[32 * v - 2 * a] = seeMoverValue[v] >= seeMoverValue[a];
            }
    }
};
constexpr CaptureKeys captureKeys;

// For a capture of kind Normal handed out by the captures stage: does it keep material level or better?
inline bool captureDoesNotLose(const Position& p, Move entry) {
    const int key = entryKey(entry);
    const Move m = entry & 0xffff;
    if (key < 0 || key >= 192 || !captureKeys.victim[key]) return seeAtLeastZero(p, m);
    return captureKeys.even[key] || seeCaptureAtLeastZero(p, m, captureKeys.victim[key], captureKeys.attacker[key]);
}

inline bool alreadyTried(const MovePicker& picker, Move m) {
    return (m == picker.tried[0]) | (m == picker.tried[1]) | (m == picker.tried[2]);
}

// Everything but the quiet stage's plain hand-out: the judged stages, the deferred moves and the
// step to the next stage with its generation. Kept out of line so that the quiet moves' path saves
// no registers.
__attribute__((noinline)) Move nextMoveSlow(MovePicker& picker) {
    const Position& p = *picker.position;
    for (;;) {
        const int stage = picker.stage;
        if (stage == StageQuiets || stage == StageDeferred) {
            while (picker.next < picker.count) {
                const Move m = picker.list[picker.next++] & 0xffff;
                if (!alreadyTried(picker, m)) return m;
            }
        } else if (stage == StageCaptures) {
            // Only the hash move can have been handed out yet, and keyAndSort has stepped past it.
            while (picker.next < picker.count) {
                const Move entry = picker.list[picker.next++];
                const Move m = entry & 0xffff;
                if (moveKind(m) > DoublePush || captureDoesNotLose(p, entry)) return m;
                // Losing: handed out last by the deferred stage, or never where the kind has none.
                if (picker.deferredCount < PickerListSize) picker.deferred[picker.deferredCount++] = m;
            }
        } else {
            // Evasions and quiet checks: no killer is handed out in these kinds.
            while (picker.next < picker.count) {
                const Move m = picker.list[picker.next++] & 0xffff;
                if (m == picker.tried[0]) continue;
                if (moveKind(m) > DoublePush || seeAtLeastZero(p, m)) return m;
                if (picker.deferredCount < PickerListSize) picker.deferred[picker.deferredCount++] = m;
            }
        }

        picker.stage = stageTable[picker.kind][picker.stageIndex];
        picker.stageIndex++;
        picker.count = picker.next = 0;

        switch (picker.stage) {
        case StageHash:
        case StageKiller1:
        case StageKiller2: {
            const int slot = picker.stage == StageHash ? 0 : picker.stage - StageKiller1 + 1;
            Move& field = slot == 0 ? picker.hashMove : slot == 1 ? picker.killer1 : picker.killer2;
            const Move m = field;
            if (!m) break;
            // An en-passant capture is never played from memory; it comes from the captures.
            if (moveKind(m) == EnPassant) {
                field = 0;
                break;
            }
            if (isPseudoLegal(p, m)) {
                picker.tried[slot] = m & 0xffff;
                return m & 0xffff;
            }
            break;
        }
        case StageCaptures:
            picker.list = picker.moves;
            picker.count = generateKeyedCaptures(p, picker.moves);
            keyAndSort(picker);
            break;
        case StageQuiets:
            picker.list = picker.moves;
            keyAndSort(picker);  // generates the quiet moves as it keys them
            break;
        case StageEvasions:
            picker.list = picker.moves;
            picker.count = generateEvasions(p, picker.moves);
            keyAndSort(picker);
            break;
        case StageQuietChecks:
            picker.list = picker.moves;
            picker.count = generateQuietChecks(p, picker.moves);
            keyAndSort(picker);
            break;
        case StageDeferred:
            picker.list = picker.deferred;
            picker.count = picker.deferredCount;
            break;
        case StageEnd:
            picker.stageIndex--;  // stay at the end if called again
            return 0;
        default:
            break;
        }
    }
}

}  // namespace

void initPicker(MovePicker& picker, const Position& p, int kind, Move hashMove, Move killer1, Move killer2) {
    picker.position = &p;
    picker.kind = kind >= 0 && kind <= PickEvasions ? kind : 1;
    picker.hashMove = hashMove;
    picker.killer1 = killer1;
    picker.killer2 = killer2;
    picker.list = picker.moves;
    picker.stageIndex = picker.stage = picker.count = picker.next = 0;
    picker.deferredCount = 0;
    picker.tried[0] = picker.tried[1] = picker.tried[2] = 0;
}

Move nextMove(MovePicker& picker) {
    // Most moves handed out are quiet ones, and those need no judging.
    if (picker.stage == StageQuiets) {
        while (picker.next < picker.count) {
            const Move m = picker.list[picker.next++] & 0xffff;
            if (!alreadyTried(picker, m)) return m;
        }
    }
    return nextMoveSlow(picker);
}
