// Material table storage, signature keys and loading of the built-in signature list.
#include "eval/material.h"

#include <cstdio>
#include <cstdlib>

MaterialEntry materialTable[MaterialTableSize];

const EndingSpec endingSpecs[] = {
    {"-", 1.0, 0, nullptr},
};

static int letterType(char ch) {
    switch (ch) {
        case 'P': case 'p': return Pawn;
        case 'N': case 'n': return Knight;
        case 'B': case 'b': return Bishop;
        case 'R': case 'r': return Rook;
        case 'Q': case 'q': return Queen;
        default: return NoPiece;
    }
}

uint64_t signatureKey(const char* text, bool reversed) {
    uint64_t key = 0;
    for (const char* s = text; *s; s++) {
        int type = letterType(*s);
        if (type == NoPiece) continue;
        int color = (*s >= 'a' && *s <= 'z') ? Black : White;
        if (reversed) color ^= 1;
        key += materialWeights[color][type];
    }
    return key;
}

static void materialConflict() {
    std::fputs("Hash conflict in ending tables\n", stderr);
    std::exit(1);
}

void loadMaterialTable() {
    for (int i = 0; i < MaterialTableSize; i++) materialTable[i] = {1, -1, 1.0, 0, nullptr};
    for (const EndingSpec* row = endingSpecs; row->signature[0] != '-'; row++) {
        uint64_t key = signatureKey(row->signature, false);
        MaterialEntry& e = materialTable[key & MaterialTableMask];
        if (e.used != -1) materialConflict();
        e = {key, 1, row->scale, row->bonus, row->evaluator};

        uint64_t twinKey = signatureKey(row->signature, true);
        MaterialEntry& twin = materialTable[twinKey & MaterialTableMask];
        if (&twin == &e) continue;  // colour-symmetric signature
        if (twin.used != -1) materialConflict();
        twin = {twinKey, 1, row->scale, -row->bonus, row->evaluator};
    }
}
