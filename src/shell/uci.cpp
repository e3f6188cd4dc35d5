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
// until "bestmove" has been written. Static storage: nothing is allocated during a search.
constexpr int HeldSlots = 128;
char heldLines[HeldSlots][InputLineSize];
int heldFirst = 0;
int heldCount = 0;

bool searchActive() { return searchRunning || selfTestMode; }

// The commands a running search serves at once; they change nothing the search reads but its flags.
bool servedDuringSearch(const char* line) {
    while (isSeparator(*line)) line++;
    size_t length = 0;
    while (line[length] && !isSeparator(line[length])) length++;
    if (length == 0) return true;
    static const char* const served[] = {"stop", "ponderhit", "isready", "quit", "uci"};
    for (const char* word : served)
        if (strlen(word) == length && strncmp(word, line, length) == 0) return true;
    return false;
}

void holdLine(const char* line) {
    if (heldCount == HeldSlots) {
        logPrintf("too many commands during the search, dropped: %s\n", line);
        return;
    }
    strcpy(heldLines[(heldFirst + heldCount) % HeldSlots], line);
    heldCount++;
    logPrintf("held until the search ends: %s\n", line);
}

bool takeLine(char* out) {
    if (!searchActive() && heldCount > 0) {
        strcpy(out, heldLines[heldFirst]);
        heldFirst = (heldFirst + 1) % HeldSlots;
        heldCount--;
        return true;
    }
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
    if (!takeLine(line)) {
        // Nobody can send "stop" once input has ended: a search without an end of its own stops now.
        if (searchRunning && !stopSearch && (searchLimits.infinite || pondering) && inputExhausted()) {
            logPrintf("end of input: search stopped\n");
            stopSearch = 1;
            pondering = 0;
        }
        return;
    }
    line[strcspn(line, "\f\n\r")] = 0;
    if (!line[0]) return;
    if (searchActive() && !servedDuringSearch(line)) {
        holdLine(line);
        return;
    }
    executeLine(line);
}
