// The UCI command interpreter: one command line per call, from the input store.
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

bool searchActive() { return searchRunning || selfTestMode; }

// The line as executed ends at its first form feed, line feed or carriage return.
bool endsLine(char c) { return c == 0 || c == '\f' || c == '\n' || c == '\r'; }

// The commands that change what a running search uses: during a search they stay unread in the
// input store, in order, until "bestmove" has been written, while the lines behind them that are
// served at once ("stop", "ponderhit", "isready", "quit", "uci", blanks, and the ignored words, which
// are only logged) are picked out past them.
bool waitsForSearchEnd(const char* line) {
    while (*line == ' ' || *line == '\t') line++;
    size_t length = 0;
    while (!endsLine(line[length]) && line[length] != ' ' && line[length] != '\t') length++;
    static const char* const waiting[] = {"position", "go", "setoption"};
    for (const char* word : waiting)
        if (length == strlen(word) && memcmp(line, word, length) == 0) return true;
    return false;
}

bool servedDuringSearch(const char* line) { return !waitsForSearchEnd(line); }

TakeResult takeLine(char* out) {
    return searchActive() ? takeInputLineWhere(out, servedDuringSearch) : takeInputLine(out);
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
    executeLine(line);
}
