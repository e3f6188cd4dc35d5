// Helpers of the book tests: playing coordinate moves, encoding book moves and writing book files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/position.h"

// Plays the moves from fen (empty: the start position) into history, which holds every position from
// the start on; false when a move is not legal where it is played.
bool playLine(std::vector<Position>& history, const char* fen, const std::vector<std::string>& moves);

// The final position of a line that must be legal, cut from its history (no parent).
Position positionAfter(const std::vector<std::string>& moves, const char* fen = "");

// The book's 16-bit move of a coordinate text, taken literally ("e1h1" stays the king taking its rook).
uint16_t bookMove(const std::string& text);

struct RawEntry {
    uint64_t key;
    uint16_t move;
    uint16_t weight;
};

// The bytes of a book holding the entries in the order given, each 16 bytes big-endian.
std::string bookBytes(const std::vector<RawEntry>& entries);

void writeFile(const std::string& path, const std::string& bytes);

// The entries of a book file, read without the engine's help.
std::vector<RawEntry> readBook(const std::string& path);

// The coordinate text of a book move as the format writes it (castling as the king taking its rook).
std::string bookMoveText(uint16_t move);

// The games of a PGN file as coordinate moves; an empty list when a move is not legal or ambiguous.
std::vector<std::vector<std::string>> readPgnGames(const std::string& path);
