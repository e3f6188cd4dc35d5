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

constexpr int OptionTextSize = 1024;

// Appends " word" to text; words that no longer fit are dropped (and logged) rather than cut.
void appendWord(char* text, const char* word) {
    size_t used = strlen(text);
    size_t length = strlen(word);
    if (used + length + 2 > size_t(OptionTextSize)) {
        logPrintf("setoption: text too long, %s dropped\n", word);
        return;
    }
    text[used] = ' ';
    memcpy(text + used + 1, word, length + 1);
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

}  // namespace

void setOptionCommand(char** words, int count) {
    // Each collected word goes in with one blank in front; the text used starts after that blank.
    static char nameText[OptionTextSize];
    static char valueText[OptionTextSize];
    nameText[0] = valueText[0] = 0;
    char* collecting = nullptr;
    for (int i = 1; i < count; i++) {
        if (strcmp(words[i], "name") == 0) {
            collecting = nameText;
        } else if (strcmp(words[i], "value") == 0) {
            collecting = valueText;
        } else if (collecting) {
            appendWord(collecting, words[i]);
        }
    }
    char* name = nameText[0] ? nameText + 1 : strcpy(nameText, "  ");
    char* value = valueText[0] ? valueText + 1 : strcpy(valueText, "  ");
    lowerCaseText(name);
    lowerCaseText(value);

    for (SpinOption* row = spinOptions; row->name[0]; row++) {
        if (sameLowerCase(name, row->name)) {
            *row->variable = readInt(value);
            initEvaluation();
            initSearchTables();
            return;
        }
    }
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
    if (strcmp(name, "hash") == 0) {
        int n = readInt(value);
        hashMegabytes = n;
        ttRelease();
        if (n < 1) {
            printf("info string Hash tables turned OFF\n");
            fflush(stdout);
            logPrintf("Hash tables turned off\n");
        } else {
            ttAlloc(n);
            ttClear();
            printf("info string Hash table size is now %d meg\n", n);
            fflush(stdout);
        }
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
        if (strlen(value) >= sizeof bookFileName) {
            // A cut name could open a different file: keep the old one.
            logPrintf("book file name too long, not changed\n");
        } else {
            strcpy(bookFileName, value);
        }
        printf("info string book file is %s\n", bookFileName);
        fflush(stdout);
        openBook();
    } else {
        printf("info string %s not recognized\n", name);
        fflush(stdout);
        logPrintf("option %s (value %s) not understood.\n", name, value);
    }
}
