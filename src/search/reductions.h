// Late-move reduction tables and the set of material balances that cannot be won.
#pragma once

#include <cstdint>

constexpr int ReductionDepths = 210;  // new depth in half-plies
constexpr int ReductionMoves = 400;   // moves searched at the node

// Reductions in half-plies, indexed [new depth][moves searched]; zero until initSearchTables runs.
extern int32_t lateReductions[ReductionDepths][ReductionMoves];  // zero-window search
extern int32_t pvReductions[ReductionDepths][ReductionMoves];    // principal-variation search

constexpr int DrawnMaterialKeyCount = 11;
// Material keys of the pawnless balances without mating material (bare kings, lone minors, ...).
extern uint64_t drawnMaterialKeys[DrawnMaterialKeyCount];

// Rebuilds both reduction tables from redDepthThreshold, and the drawn material keys.
void initSearchTables();

// True when the material key is one of drawnMaterialKeys.
bool isDrawnMaterial(uint64_t materialKey);
