// Engine options: their variables and start values, the check and spin tables and "setoption".
#include "shell/options.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/book.h"
#include "eval/evaluate.h"
#include "search/reductions.h"
#include "search/ttable.h"
#include "shell/log.h"


int useLmr = 1;
int nullMovePruning = 1;
int deterministic = 0;
int bestLine = 1;

int redDepthThreshold = 10;
int kingSafetyAggressiveness = 6;
int moveOverheadMs = 20;
int drawScore = -5;

int ponderOption = 1;
int hashMegabytes = 64;
int ownBook = 1;
int multiPV = 1;
char bookFileName[512] = "orvend.bin";

CheckOption checkOptions[] = {
    {"use lmr", &useLmr},
    {"null move pruning", &nullMovePruning},
    {"deterministic", &deterministic},
    {"Best Line", &bestLine},
    {"", nullptr},
};

SpinOption spinOptions[] = {
    {"Red depth threshold", &redDepthThreshold, 0, 100},
    {"King Safety Aggressiveness", &kingSafetyAggressiveness, 0, 10},
    {"move overhead milliseconds", &moveOverheadMs, 0, 30000},
    {"Drawscore", &drawScore, -50, 50},
    {"", nullptr, 0, 0},
};

namespace {

// Longest name or value text taken; the buffers hold it behind the leading blank of the collection.
constexpr int MaxOptionText = 1023;
constexpr int OptionTextSize = MaxOptionText + 2;
// Largest size the "Hash" option advertises.
constexpr int MaxHashMegabytes = 4096;

// Appends " word" to text; false (text unchanged) when the result would exceed MaxOptionText.
bool appendWord(char* text, const char* word) {
    size_t used = strlen(text);
    size_t length = strlen(word);
    if (used + 1 + length > size_t(MaxOptionText) + 1) return false;
    text[used] = ' ';
    memcpy(text + used + 1, word, length + 1);
    return true;
}

void lowerCaseText(char* text) {
    for (; *text; ++text) *text = char(tolower(static_cast<unsigned char>(*text)));
}

bool sameLowerCase(const char* lower, const char* name) {
    for (; *lower && *name; ++lower, ++name)
        if (*lower != char(tolower(static_cast<unsigned char>(*name)))) return false;
    return *lower == *name;
}

int readInt(const char* text) {
    long n = strtol(text, nullptr, 10);
    if (n > INT_MAX) n = INT_MAX;
    if (n < INT_MIN) n = INT_MIN;
    return int(n);
}

void reply(const char* text) {
    printf("info string %s\n", text);
    fflush(stdout);
}

void setHash(const char* value) {
    // Outside the advertised range (or beyond what this build can hold) the nearest size is taken
    // instead, so that a slip of the keyboard does not end the engine.
    int n = readInt(value);
    const int largest = ttFittingMegabytes(MaxHashMegabytes);
    if (n > largest) n = largest;
    if (n < 0) n = 0;
    hashMegabytes = n;
    ttRelease();
    if (n < 1) {
        reply("Hash tables turned OFF");
        logPrintf("Hash tables turned off\n");
        return;
    }
    ttAlloc(n);
    ttClear();
    printf("info string Hash table size is now %d meg\n", n);
    fflush(stdout);
}

// File names are case-sensitive, so the book file takes the value as typed.
void setBookFile(const char* valueAsTyped) {
    if (strlen(valueAsTyped) >= sizeof bookFileName) {
        // A cut name could open some other file: the book stays as it is.
        reply("book file name too long: more than 511 characters");
        logPrintf("book file name too long, not changed\n");
        return;
    }
    strcpy(bookFileName, valueAsTyped);
    printf("info string book file is %s\n", bookFileName);
    fflush(stdout);
    openBook();
}

}  // namespace

void setOptionCommand(char** words, int count) {
    // Collect the name and the value: each word goes in with one blank in front, and the text used
    // starts after that blank. A text too long for its buffer refuses the whole command.
    static char nameText[OptionTextSize];
    static char valueText[OptionTextSize];
    static char valueAsTyped[OptionTextSize];
    nameText[0] = valueText[0] = 0;
    char* collecting = nullptr;
    for (int i = 1; i < count; i++) {
        if (strcmp(words[i], "name") == 0) {
            collecting = nameText;
        } else if (strcmp(words[i], "value") == 0) {
            collecting = valueText;
        } else if (collecting && !appendWord(collecting, words[i])) {
            const bool isName = collecting == nameText;
            reply(isName ? "option name too long: more than 1023 characters"
                         : "option value too long: more than 1023 characters");
            logPrintf("setoption refused: %s too long\n", isName ? "name" : "value");
            return;
        }
    }
    char* name = nameText[0] ? nameText + 1 : strcpy(nameText, "  ");
    char* value = valueText[0] ? valueText + 1 : strcpy(valueText, "  ");
    strcpy(valueAsTyped, value);

    // Names and values are matched without regard to case.
    lowerCaseText(name);
    lowerCaseText(value);

    // Spin options: stored as given; the evaluation and the reduction tables depend on them.
    for (SpinOption* row = spinOptions; row->name[0]; row++) {
        if (sameLowerCase(name, row->name)) {
            *row->variable = readInt(value);
            initEvaluation();
            initSearchTables();
            return;
        }
    }
    // Check options: only "true" and "false" change the value; the evaluation is rebuilt anyway.
    for (CheckOption* row = checkOptions; row->name[0]; row++) {
        if (sameLowerCase(name, row->name)) {
            if (strcmp(value, "true") == 0) {
                *row->variable = 1;
            } else if (strcmp(value, "false") == 0) {
                *row->variable = 0;
            } else {
                printf("info string %s not recognized as checkbox argument\n", value);
                fflush(stdout);
            }
            initEvaluation();
            return;
        }
    }
    // The fixed options.
    if (strcmp(name, "hash") == 0) {
        setHash(value);
    } else if (strcmp(name, "multipv") == 0) {
        // The driver keeps at most 99 lines and needs at least one.
        int n = readInt(value);
        multiPV = n < 1 ? 1 : n > 99 ? 99 : n;
    } else if (strcmp(name, "ownbook") == 0) {
        ownBook = strcmp(value, "true") == 0 ? 1 : 0;
        openBook();
    } else if (strcmp(name, "ponder") == 0) {
        ponderOption = strcmp(value, "true") == 0 ? 1 : 0;
        logPrintf("Ponder set to %d\n", ponderOption);
    } else if (strcmp(name, "book file") == 0) {
        setBookFile(valueAsTyped);
    } else {
        printf("info string %s not recognized\n", name);
        fflush(stdout);
        logPrintf("option %s (value %s) not understood.\n", name, value);
    }
}
