// Material table storage, signature keys and loading of the built-in signature list.
#include "eval/material.h"

#include <cstdio>
#include <cstdlib>

#include "eval/endgames.h"

// Turns a list of piece signatures into a direct-mapped table. Each row's text becomes a key, the
// key's low bits pick the slot, and the row is stored there and again under the key with colours
// swapped. Loading starts from an emptied table and ends the program if two entries need one slot.
MaterialEntry materialTable[MaterialTableSize];

const EndingRow endingRows[] = {
    {"", 0.0, 0, nullptr},
    {"B", 0.0, 0, nullptr},
    {"BBb", 0.2, -3000, nullptr},
    {"BBn", 0.5, -3000, nullptr},
    {"BN", 1.0, 0, evalKBNK},
    {"BNb", 0.15, -3000, nullptr},
    {"BNn", 0.2, -3000, nullptr},
    {"BP", 1.0, 0, evalKBPK},
    {"NP", 1.0, 0, evalKNPK},
    {"Bb", 0.01, 0, nullptr},
    {"Bn", 0.01, 0, nullptr},
    {"Bp", 0.2, -3200, nullptr},
    {"N", 0.0, 0, nullptr},
    {"NN", 0.2, -7000, nullptr},
    {"NNb", 0.05, -3000, nullptr},
    {"NNn", 0.05, -3000, nullptr},
    {"Nn", 0.01, 0, nullptr},
    {"Np", 0.3, -3200, nullptr},
    {"P", 1.0, 0, evalKPK},
    {"Q", 0.7, 0, nullptr},
    {"Qb", 0.8, 0, nullptr},
    {"Qn", 0.7, 0, nullptr},
    {"Qq", 0.05, 0, nullptr},
    {"Qr", 0.5, -1000, nullptr},
    {"R", 0.8, 0, nullptr},
    {"RNr", 0.2, -2000, nullptr},
    {"Rb", 0.3, -1500, nullptr},
    {"Rn", 0.2, -1500, nullptr},
    {"Rr", 0.05, 0, nullptr},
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
        // The key is a plain sum, so letter order is irrelevant and repeats add up: "BBn" gives
        // two White bishop weights plus one Black knight weight.
        key += materialWeights[color][type];
    }
    return key;
}

static void materialConflict() {
    std::fputs("Hash conflict in ending tables\n", stderr);
    std::exit(1);
}

void loadMaterialTable(const EndingRow* rows) {
    // A free slot is marked by used, not by its key. Without this reset a second load would clash
    // with its own earlier entries.
    for (int i = 0; i < MaterialTableSize; i++) materialTable[i] = {1, -1, 1.0, 0, nullptr};
    for (const EndingRow* row = rows; row->signature[0] != '-'; row++) {
        uint64_t key = signatureKey(row->signature, false);
        MaterialEntry& e = materialTable[key & MaterialTableMask];
        // There is no probing, so a repeated row clashes just as two keys with equal low bits do.
        if (e.used != -1) materialConflict();
        e = {key, 1, row->scale, row->bonus, row->evaluator};

        uint64_t twinKey = signatureKey(row->signature, true);
        MaterialEntry& twin = materialTable[twinKey & MaterialTableMask];
        if (&twin == &e) continue;  // colour-symmetric signature
        if (twin.used != -1) materialConflict();
        // Bonuses are White-relative, hence the sign change: "BBb" stores -3000 and its twin
        // +3000. The evaluator is shared, so it must handle either side being stronger.
        twin = {twinKey, 1, row->scale, -row->bonus, row->evaluator};
    }
}
