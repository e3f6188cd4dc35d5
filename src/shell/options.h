// Engine options that a front end can see and change through UCI.
#pragma once

extern int useLmr;
extern int nullMovePruning;
extern int deterministic;
extern int bestLine;

extern int redDepthThreshold;
extern int kingSafetyAggressiveness;
extern int moveOverheadMs;
extern int drawScore;

extern int ponderOption;
extern int hashMegabytes;
extern int ownBook;
extern int multiPV;
extern char bookFileName[512];

struct CheckOption {
    char name[64];
    int* variable;
};

struct SpinOption {
    char name[64];
    int* variable;
    int minimum;
    int maximum;
};

extern CheckOption checkOptions[];  // ends with an empty name
extern SpinOption spinOptions[];    // ends with an empty name

// Executes a "setoption" command given its words (words[0] is "setoption").
void setOptionCommand(char** words, int count);
