// The UCI command interpreter: one command line per call, from the input ring or the held queue.
#include "shell/uci.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/makemove.h"
#include "search/driver.h"
#include "shell/gamecommands.h"
#include "shell/inputreader.h"
#include "shell/log.h"
#include "shell/options.h"
#include "shell/version.h"

namespace {

constexpr uint32_t hashOf(const char* word) {
    uint32_t h = 5381;
    for (; *word; ++word) h = h * 33 + uint32_t(int32_t(static_cast<signed char>(*word)));
    return h;
}

constexpr uint32_t HashUci = hashOf("uci");
constexpr uint32_t HashIsready = hashOf("isready");
constexpr uint32_t HashPosition = hashOf("position");
constexpr uint32_t HashGo = hashOf("go");
constexpr uint32_t HashStop = hashOf("stop");
constexpr uint32_t HashQuit = hashOf("quit");
constexpr uint32_t HashPonderhit = hashOf("ponderhit");
constexpr uint32_t HashSetoption = hashOf("setoption");

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Lines that arrive during a search and would change what the search uses wait here, in order,
// until "bestmove" has been written. Static storage: nothing is allocated during a search. No line
// is ever dropped: a "position" that the next line replaces before any other command is folded
// into it, and while every slot is taken the lines that must wait stay in the input ring (whose
// reader then waits for room), while the lines served at once are still picked out of it.
constexpr int HeldSlots = 128;
char heldLines[HeldSlots][InputLineSize];
int heldFirst = 0;
int heldCount = 0;

bool searchActive() { return searchRunning || selfTestMode; }

// The line as executed ends at its first form feed, line feed or carriage return.
bool endsLine(char c) { return c == 0 || c == '\f' || c == '\n' || c == '\r'; }

// Copies the first count words of the line as executed (at most 15 characters each, longer ones
// cut) into words; words the line does not have are empty.
void leadingWords(const char* line, char words[][16], int count) {
    for (int w = 0; w < count; w++) {
        while (*line == ' ' || *line == '\t') line++;
        size_t length = 0;
        while (!endsLine(line[length]) && line[length] != ' ' && line[length] != '\t') length++;
        size_t kept = length < 15 ? length : 15;
        memcpy(words[w], line, kept);
        words[w][kept] = 0;
        line += length;
    }
}

// The commands that change what a running search uses; every other line is served at once
// ("stop", "ponderhit", "isready", "quit", "uci", blanks, and the ignored words, which are only logged).
bool waitsForSearchEnd(const char* line) {
    char first[1][16];
    leadingWords(line, first, 1);
    return strcmp(first[0], "position") == 0 || strcmp(first[0], "go") == 0 || strcmp(first[0], "setoption") == 0;
}

enum PositionKind { NoPosition, PositionWithoutRoot, PositionWithRoot, PositionFatal };

// "position" with no second word changes nothing; with "fen" or "startpos" it replaces the whole
// game history; with any other word it ends the process.
PositionKind positionKindOf(const char* line) {
    char words[2][16];
    leadingWords(line, words, 2);
    if (strcmp(words[0], "position") != 0) return NoPosition;
    if (words[1][0] == 0) return PositionWithoutRoot;
    if (strcmp(words[1], "fen") == 0 || strcmp(words[1], "startpos") == 0) return PositionWithRoot;
    return PositionFatal;
}

// True when line, held next, would make the last held line's effect vanish: both name a position
// and nothing stands between them.
bool foldsIntoLastHeld(const char* line) {
    if (heldCount == 0 || positionKindOf(line) != PositionWithRoot) return false;
    PositionKind last = positionKindOf(heldLines[(heldFirst + heldCount - 1) % HeldSlots]);
    return last == PositionWithRoot || last == PositionWithoutRoot;
}

// The lines a search may take from the input ring while every held slot is taken.
bool takeableWhileHeldFull(const char* line, bool oldest) {
    return !waitsForSearchEnd(line) || (oldest && foldsIntoLastHeld(line));
}

// The caller has made sure that the line folds or that a slot is free.
void holdLine(const char* line) {
    if (foldsIntoLastHeld(line)) {
        strcpy(heldLines[(heldFirst + heldCount - 1) % HeldSlots], line);
        logPrintf("held until the search ends, in place of the position before it: %s\n", line);
        return;
    }
    strcpy(heldLines[(heldFirst + heldCount) % HeldSlots], line);
    heldCount++;
    logPrintf("held until the search ends: %s\n", line);
}

TakeResult takeLine(char* out) {
    if (!searchActive() && heldCount > 0) {
        strcpy(out, heldLines[heldFirst]);
        heldFirst = (heldFirst + 1) % HeldSlots;
        heldCount--;
        return LineTaken;
    }
    // Lines served at once never wait behind held ones, so they may overtake the waiting lines in the ring.
    if (searchActive() && heldCount == HeldSlots) return takeInputLineWhere(out, takeableWhileHeldFull);
    return takeInputLine(out);
}

void uciCommand() {
    printf("id name %s %s\n", engineName, versionText);
    printf("id author Brannoch, Teodric\n");
    printf("option name Ponder type check default true\n");
    printf("option name Hash type spin default %d min 0 max 4096\n", hashMegabytes);
    printf("option name OwnBook type check default %s\n", ownBook ? "true" : "false");
    printf("option name MultiPV type spin default %d min 1 max 99\n", multiPV);
    printf("option name Book File type string default %s\n", bookFileName);
    for (const CheckOption* row = checkOptions; row->name[0]; row++)
        printf("option name %s type check default %s\n", row->name, *row->variable ? "true" : "false");
    for (const SpinOption* row = spinOptions; row->name[0]; row++)
        printf("option name %s type spin default %d min %d max %d\n", row->name, *row->variable, row->minimum,
               row->maximum);
    printf("uciok\n");
    fflush(stdout);
}

void executeLine(char* line) {
    logPrintf("uci -> %s\n", line);
    char* localWords[MaxWords];
    int count = tokenizeLine(line, localWords);
    if (count == 0) return;
    logPrintf("cmd = %s\n", localWords[0]);
    uint32_t h = djb2Hash(localWords[0]);
    const char* w = localWords[0];
    if (h == HashUci && strcmp(w, "uci") == 0) {
        uciCommand();
    } else if (h == HashIsready && strcmp(w, "isready") == 0) {
        fputs("readyok\n", stdout);
        fflush(stdout);
    } else if (h == HashPosition && strcmp(w, "position") == 0) {
        positionCommand(localWords, count);
    } else if (h == HashGo && strcmp(w, "go") == 0) {
        goCommand(localWords, count);
    } else if (h == HashStop && strcmp(w, "stop") == 0) {
        stopSearch = 1;
    } else if (h == HashQuit && strcmp(w, "quit") == 0) {
        endProcess(0);
    } else if (h == HashPonderhit && strcmp(w, "ponderhit") == 0) {
        pondering = 0;
    } else if (h == HashSetoption && strcmp(w, "setoption") == 0) {
        setOptionCommand(localWords, count);
    }
}

}  // namespace

uint32_t djb2Hash(const char* word) { return hashOf(word); }

int tokenizeLine(char* text, char** words) {
    int count = 0;
    bool wordStart = true;
    for (char* p = text; *p; ++p) {
        if (isSeparator(*p)) {
            *p = 0;
            wordStart = true;
        } else if (wordStart) {
            wordStart = false;
            if (count < MaxWords) words[count++] = p;
        }
    }
    return count;
}

int heldCommandCount() { return heldCount; }

void endProcess(int status) {
    fflush(stdout);
    fflush(stderr);
    if (logFile) fflush(logFile);
    exit(status);
}

void uciStep() {
    static bool started = false;
    if (!started) {
        started = true;
        setInitialPosition();
    }
    char line[InputLineSize];
    TakeResult taken = takeLine(line);
    if (taken != LineTaken) {
        // No "stop" can reach the search any more: input has ended, or every line that can still
        // arrive stands behind lines that wait for the search's end. A search without an end of its
        // own stops now.
        if (taken == InputStalled && searchRunning && !stopSearch && (searchLimits.infinite || pondering)) {
            logPrintf(inputExhausted() ? "end of input: search stopped\n"
                                       : "input blocked by lines waiting for the search: search stopped\n");
            stopSearch = 1;
            pondering = 0;
        }
        return;
    }
    line[strcspn(line, "\f\n\r")] = 0;
    if (!line[0]) return;
    if (searchActive() && waitsForSearchEnd(line)) {
        holdLine(line);
        return;
    }
    executeLine(line);
}
