// Material table: special material balances with a scale factor and bonus, or an exact evaluator.
#pragma once

#include <cstdint>

#include "board/position.h"

// Returns a White-relative centipawn value for the position.
using EndgameEvaluator = int (*)(const Position&);

struct MaterialEntry {
    uint64_t key;                // materialKey of the signature
    int32_t used;                // -1 while free
    double scale;                // factor on the blended value
    int32_t bonus;               // millipawns, White-relative
    EndgameEvaluator evaluator;  // when set, replaces the whole evaluation
};

struct EndingRow {
    const char* signature;  // non-king pieces: PNBRQ White, pnbrq Black; a leading '-' ends the list
    double scale;
    int32_t bonus;
    EndgameEvaluator evaluator;
};

constexpr int MaterialTableSize = 4096;
constexpr uint64_t MaterialTableMask = MaterialTableSize - 1;

extern MaterialEntry materialTable[MaterialTableSize];
extern const EndingRow endingRows[];

// Key of a signature text; reversed swaps the colours of every letter.
uint64_t signatureKey(const char* text, bool reversed);

// Resets the table and loads a signature list (normally endingRows) with the colour-reversed twins.
// A slot clash writes "Hash conflict in ending tables" and exits with status 1.
void loadMaterialTable(const EndingRow* rows = endingRows);
