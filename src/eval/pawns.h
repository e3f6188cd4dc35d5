// Pawn hash table: per pawn-and-king configuration, the structure value and each side's passed pawns.
#pragma once

#include <cstdint>

#include "board/position.h"

struct PawnEntry {
    uint64_t key;           // pawnKey the entry was computed for; 0 after initEvaluation
    ScorePair score;        // White's pawn-and-shelter value minus Black's, millipawns
    uint8_t passed[2][8];   // passed pawn squares, ascending; ends at the first 0 or after 8
};

constexpr int PawnTableSize = 131072;
constexpr uint64_t PawnTableMask = PawnTableSize - 1;

extern PawnEntry pawnHashTable[PawnTableSize];

// Count tables of the structure terms: the term's pair times the count (a side has at most 8 pawns,
// which attack at most 16 squares).
extern ScorePair islandTable[256];  // by the byte of occupied files
extern ScorePair doubledTable[9];
extern ScorePair controlTable[17];
extern ScorePair isolatedFacedTable[9];  // an enemy pawn shares the file
extern ScorePair isolatedOpenTable[9];
extern ScorePair frontIsolatedFacedTable[9];
extern ScorePair frontIsolatedOpenTable[9];
extern ScorePair connectedTable[9];
extern ScorePair backwardTable[9];
extern ScorePair backwardOpenTable[9];

extern ScorePair candidateBonus[2][64];

// Squares of the neighbouring files on ranks strictly ahead of the square, for a pawn of the colour.
extern const Bitboard (&adjacentAhead)[2][64];

// Rebuilds the count tables of the pawn-structure terms and candidateBonus.
void buildPawnTables();

// Forgets every entry (keys to 0; the other fields are left as they are).
void clearPawnTable();

// Passed pawns of colour c, given its pawns and the enemy's.
Bitboard passedPawns(int c, Bitboard own, Bitboard enemy);

// Number of squares in a passed-pawn list.
int passedCount(const uint8_t (&list)[8]);

// What one side's structure terms count, before the tables turn the counts into a value.
struct PawnStructureCounts {
    uint8_t fileByte;  // files holding a pawn, bit 0 = file a
    int doubled;       // pawns minus files
    int control;       // squares the pawns attack
    int isolatedFaced, isolatedOpen;
    int frontIsolatedFaced, frontIsolatedOpen;
    int connected;
    int backward, backwardOpen;
    Bitboard candidates;       // candidates that earn their bonus
    ScorePair candidateValue;  // the sum of their bonuses
};

// Counts side c's structure terms from its pawns, the enemy's and its passed pawns.
PawnStructureCounts pawnStructureCounts(int c, Bitboard own, Bitboard enemy, Bitboard passed);

// Side c's pawn-structure value (islands to candidates), millipawns.
ScorePair pawnStructureTerms(const Position& p, int c);

// Computes the entry for the position into e, replacing whatever e held: passed lists, and the
// structure, shelter and storm terms, White's minus Black's.
void computePawnEntry(const Position& p, PawnEntry& e);
