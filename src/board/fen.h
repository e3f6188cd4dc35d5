// FEN parsing, coordinate move text, line text and the board diagram for the log.
#pragma once

#include "board/position.h"

extern const char* const StartFen;
extern char bestMoveText[6];

// The text is cut to 254 characters, so a longer placement loses its side to move, which is fatal.
constexpr int MaxFenPlacement = 252;

// Sets every field of out from a FEN. Returns true when the position can be searched safely
// (exactly one king per colour, no piece placed beyond the board, no pawn on a back rank, no more
// pieces than promotions can give, the side not to move not in check); a false result leaves a
// well-formed record that must not be searched, and sets *refusal (when given) to the reason,
// which is nullptr for a playable position.
bool parseFen(Position& out, const char* text, const char** refusal = nullptr);

void moveToText(Move m, char out[6]);

// out receives the line's text (each move followed by a blank); bestMoveText becomes the first move.
void pvToText(const Move* line, char* out);

// Writes a diagram of the position to the log file, if one is open.
void printBoard(const Position& p);
