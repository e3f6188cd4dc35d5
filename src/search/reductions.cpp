// Reduction tables shaped by the depth threshold option, and the drawn material keys.
#include "search/reductions.h"

#include "board/position.h"
#include "shell/options.h"

int32_t lateReductions[ReductionDepths][ReductionMoves];
int32_t pvReductions[ReductionDepths][ReductionMoves];
uint64_t drawnMaterialKeys[DrawnMaterialKeyCount];

// Reduction for move n of a row whose steps start at n = a and double from there.
static int32_t steppedReduction(int n, int a, const int32_t (&values)[6]) {
    int step = 0;
    for (int limit = a; step < 5 && n >= limit; limit *= 2) step++;
    return values[step];
}

void initSearchTables() {
    static const int32_t lateValues[6] = {0, 2, 4, 6, 8, 10};
    static const int32_t pvValues[6] = {0, 2, 3, 4, 5, 6};
    for (int d = 2; d < ReductionDepths; d++) {
        // Deep nodes reduce sooner. The threshold is only compared, so any stored value builds.
        const bool deep = d >= redDepthThreshold;
        const int a = deep ? 3 : 4;
        const int b = deep ? 5 : 7;
        for (int n = 1; n < ReductionMoves; n++) {
            lateReductions[d][n] = steppedReduction(n, a, lateValues);
            pvReductions[d][n] = steppedReduction(n, b, pvValues);
        }
    }

    const uint64_t wn = materialWeights[White][Knight], bn = materialWeights[Black][Knight];
    const uint64_t wb = materialWeights[White][Bishop], bb = materialWeights[Black][Bishop];
    const uint64_t keys[DrawnMaterialKeyCount] = {
        0,                 // bare kings
        wn,      bn,       // lone knight
        wb,      bb,       // lone bishop
        wn + bn,           // knight against knight
        wb + bb,           // bishop against bishop
        wn + bb, wb + bn,  // knight against bishop
        2 * wn,  2 * bn,   // two knights
    };
    for (int i = 0; i < DrawnMaterialKeyCount; i++) drawnMaterialKeys[i] = keys[i];
}

bool isDrawnMaterial(uint64_t materialKey) {
    for (int i = 0; i < DrawnMaterialKeyCount; i++)
        if (drawnMaterialKeys[i] == materialKey) return true;
    return false;
}
