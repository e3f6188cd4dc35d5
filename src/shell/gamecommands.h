// The "position" and "go" commands: the game history and the limits of the last search.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "shell/limits.h"

constexpr int GameHistorySize = 2048;

extern Position gameHistory[GameHistorySize];
extern int gamePly;            // index of the current position
extern int gameRootValid;      // 0 after a "position" that names a position that must not be searched
extern int searchRunning;      // set while "go" runs its search

// Sets the game history to the initial position.
void setInitialPosition();

void positionCommand(char** words, int count);

// Reads the words of a "go" command into searchLimits, pondering and nodeLimit.
void readGoLimits(char** words, int count);

// Reads the limits and searches gameHistory[gamePly]; returns after "bestmove" has been written.
void goCommand(char** words, int count);
