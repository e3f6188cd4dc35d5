// Program entry support: the command-line switches, the usage text and the start-up masks.
#include "shell/entry.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "shell/log.h"
#include "shell/timeman.h"

// Turns the command line into global settings, opens the log they name and precomputes a bitboard
// per square. readSwitches looks each argument up in switchTable and writes through the row's
// target pointer, so a new switch of an existing kind needs only a row. It also notes whether the
// log name fitted; openLogFile relies on that note and on the stored name, so it must run
// afterwards.
int testFlag = 0;
int makeTestDataFlag = 0;
int pgnFlag = 0;
int quietMode = 0;

Bitboard fileWindowMask[64];

// The row's kind decides how target is cast, so the two must agree. New rows go before the empty
// name, which stops the lookup.
SwitchEntry switchTable[] = {
    {"test", &testFlag, 0, SwitchFlag},
    {"makeTestData", &makeTestDataFlag, 0, SwitchFlag},
    {"log", logFileName, int(sizeof logFileName), SwitchText},
    {"cpu", &clockSelect, 0, SwitchInteger},
    {"pgn", &pgnFlag, 0, SwitchFlag},
    {"quiet", &quietMode, 0, SwitchNone},
    {"", nullptr, 0, SwitchNone},
};

// Set when a "-log" name did not fit its buffer: such a name is never opened cut short.
static bool logNameTooLong = false;

void initFileWindowMask() {
    const Bitboard fileA = 0x0101010101010101ULL;
    for (int sq = 0; sq < 64; sq++) {
        // Clamping the centre to 1..6 keeps three whole files on the board: an h-file square (7)
        // uses centre 6, files 5 to 7. Unclamped, file 0 would shift by -1 and file 7 would spill
        // into the next rank.
        int centre = fileOf(sq);
        if (centre == 0) centre = 1;
        if (centre == 7) centre = 6;
        fileWindowMask[sq] = (fileA << (centre - 1)) | (fileA << centre) | (fileA << (centre + 1));
    }
}

void printUsage(const char* programName) {
    fprintf(stderr, "\nusage: %s {options} \n\n", programName);
    fprintf(stderr, "  -log FILE      log file name\n");
    fprintf(stderr, "  -help          display this help message\n");
    fprintf(stderr, "\n");
}

static bool switchError(const char* programName) {
    printUsage(programName);
    return false;
}

// Stops at the first error, but switches before it have already been applied.
bool readSwitches(int argc, char** argv) {
    const char* programName = argc > 0 ? argv[0] : "Orvend";
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (arg[0] != '-') {
            fprintf(stderr, "Error in command line processing.  option expected at argument %d\n", i);
            return switchError(programName);
        }
        const SwitchEntry* row = switchTable;
        while (row->name[0] && strcasecmp(row->name, arg + 1) != 0) row++;
        if (!row->name[0]) {
            fprintf(stderr, "Error. option %s not found.\n", arg);
            return switchError(programName);
        }
        if (row->kind == SwitchText || row->kind == SwitchInteger) {
            if (i + 1 >= argc) {
                fprintf(stderr, "Error.  No argument.\n");
                return switchError(programName);
            }
            // Advancing i consumes the value, so "-5" after "-cpu" is read as a number, not as a
            // switch.
            const char* value = argv[++i];
            if (row->kind == SwitchText) {
                char* text = static_cast<char*>(row->target);
                size_t length = strlen(value);
                // Must test the full length, before the next line cuts it to leave room for the
                // terminator.
                if (text == logFileName) logNameTooLong = length >= size_t(row->targetSize);
                if (length >= size_t(row->targetSize)) length = size_t(row->targetSize) - 1;
                memcpy(text, value, length);
                text[length] = 0;
            } else {
                long n = strtol(value, nullptr, 10);
                if (n > INT_MAX) n = INT_MAX;
                if (n < INT_MIN) n = INT_MIN;
                *static_cast<int*>(row->target) = int(n);
            }
        } else if (row->kind == SwitchFlag) {
            *static_cast<int*>(row->target) = 1;
        }
    }
    return true;
}

void openLogFile() {
    if (!logFileName[0]) return;
    if (logNameTooLong) {
        fprintf(stderr, "Log file name longer than %d characters: running without a log.\n",
                int(sizeof logFileName) - 1);
        return;
    }
    logFile = fopen(logFileName, "a+");
    // Unbuffered, so lines already logged survive an abrupt exit.
    if (logFile) setvbuf(logFile, nullptr, _IONBF, 0);
}
