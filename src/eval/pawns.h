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

extern ScorePair candidateBonus[2][64];

// Rebuilds the count tables of the pawn-structure terms and candidateBonus.
void buildPawnTables();

// Forgets every entry (keys to 0; the other fields are left as they are).
void clearPawnTable();

// Passed pawns of colour c, given its pawns and the enemy's.
Bitboard passedPawns(int c, Bitboard own, Bitboard enemy);

// Number of squares in a passed-pawn list.
int passedCount(const uint8_t (&list)[8]);

// Computes the entry for the position into e, replacing whatever e held.
void computePawnEntry(const Position& p, PawnEntry& e);

// Structure, shelter and storm terms of both sides (White minus Black), added to the entry's score.
ScorePair pawnStructureTerms(const Position& p);
