// Program entry support: the command-line switches, the usage text and the start-up masks.
#pragma once

#include "board/types.h"

enum SwitchKind : int { SwitchNone = 0, SwitchText = 1, SwitchInteger = 2, SwitchFlag = 4 };

struct SwitchEntry {
    const char* name;  // empty name ends the table
    void* target;
    int targetSize;    // bytes of a text target
    SwitchKind kind;
};

extern SwitchEntry switchTable[];

extern int testFlag;          // "-test"
extern int makeTestDataFlag;  // "-makeTestData"
extern int pgnFlag;           // accepted, read by nothing
extern int quietMode;         // named by "-quiet", which sets nothing

// For each square, the 24 squares of its file and the two beside it (shifted inwards on the edge files).
extern Bitboard fileWindowMask[64];
void initFileWindowMask();

// Applies the switches of argv[1..]; on an error writes its message and the usage text and returns false.
bool readSwitches(int argc, char** argv);

void printUsage(const char* programName);

// Opens the named log file, if any, for appending; without a usable name the engine runs without a log.
void openLogFile();
