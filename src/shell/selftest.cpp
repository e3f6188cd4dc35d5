// The self-test and benchmark, and the regeneration of its table of reference results.
#include "shell/selftest.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "board/fen.h"
#include "book/book.h"
#include "eval/evaluate.h"
#include "search/driver.h"
#include "search/ttable.h"
#include "shell/inputreader.h"
#include "shell/options.h"
#include "shell/uci.h"
#include "shell/version.h"

namespace {

constexpr double NoTimeLimit = 31622400;  // 366 days
constexpr int RowWords = 7;

[[noreturn]] void damagedTable() {
    fputs("Error in data structure\n", stderr);
    endProcess(1);
}

// Splits a copy of the row into words; the copy lives until the next call.
int splitRow(const char* row, char** words) {
    static char copy[TestRowSize + 1];
    int n = 0;
    for (; n < TestRowSize && row[n]; n++) copy[n] = row[n];
    copy[n] = 0;
    return tokenizeLine(copy, words);
}

// Everything both modes need before their first search.
void prepare(bool printTableHead) {
    selfTestMode = 1;
    // The reference results assume no book move; a book found beside the program (it is opened at
    // start-up) would answer the opening rows at random and fail a sound engine.
    ownBook = 0;
    openBook();
    initEvaluation();
    startInputReader();
    if (printTableHead) printf("\nchar testFens[%d][%d] = {\n", TestPositionCount, TestRowSize);
    if (hashMegabytes != 0) ttAlloc(hashMegabytes);
}

}  // namespace

TableResult searchTableRow(const char* row) {
    static char* words[MaxWords];
    static Position root;
    // Set up the position from words 1 to 4.
    if (splitRow(row, words) <= 3) damagedTable();
    char fen[TestRowSize + 4];
    snprintf(fen, sizeof fen, "%s %s %s %s", words[0], words[1], words[2], words[3]);
    if (!parseFen(root, fen)) damagedTable();

    // Search it and take the figures of the last iteration: TestDepth, unless a mate ended it sooner.
    think(&root, NoTimeLimit, TestDepth, "");
    for (int d = TestDepth; d >= 1; d--) {
        const IterationRecord& r = iterationRecords[d];
        if (r.seconds > 0) return TableResult{r.move, r.score, r.nodes, r.seconds};
    }
    return TableResult{0, 0, 0, 0};
}

int makeTestData() {
    prepare(true);
    static char* words[MaxWords];
    for (int i = 0; i < TestPositionCount; i++) {
        TableResult r = searchTableRow(testFens[i]);
        splitRow(testFens[i], words);
        printf("  \"%s %s %s %s %d %d %" PRId64 "\",\n", words[0], words[1], words[2], words[3], int(r.move),
               r.score, int64_t(r.nodes));
    }
    printf("};\n");
    return 0;
}

int selfTest() {
    prepare(false);
    fprintf(stderr, "Orvend version %s\n\n", versionText);

    // Header.
    printf("\n");
    printf("This self-test verifies that the program is deterministic and also\n");
    printf("performs a simple benchmark using 50 random positions.\n\n");
    printf("Up to 100 passes are done, and the Sec column gives the average time\n");
    printf("to perforam a %d ply search.  mNPS gives millions of nodes per second.\n\n", TestDepth);
    printf("\n");
    printf("Pass Progress ...                                          Sec    mNPS\n");
    printf("==== ================================================== ====== =======\n");

    // S and N add up, over all passes, the elapsed seconds and the node count at the end of
    // iteration 13 of every search: the whole search, so Sec is the time of one 13-ply search and
    // mNPS the speed over it.
    double totalSeconds = 0;
    double totalNodes = 0;
    static char* words[MaxWords];
    for (int pass = 1; pass <= TestPasses; pass++) {
        printf("%4d ", pass);
        fflush(stdout);
        for (int i = 0; i < TestPositionCount; i++) {
            // Compare move, score and nodes with words 5 to 7; a row without them cannot be checked.
            if (splitRow(testFens[i], words) < RowWords) damagedTable();
            const long move = strtol(words[4], nullptr, 10);
            const long score = strtol(words[5], nullptr, 10);
            const uint64_t nodes = strtoull(words[6], nullptr, 10);
            TableResult r = searchTableRow(testFens[i]);
            if (long(r.move) != move || long(r.score) != score || r.nodes != nodes) {
                printf("Error in position %d - self test failed\n", i);
                fflush(stdout);
                return 1;
            }
            totalSeconds += r.seconds;
            totalNodes += double(r.nodes);
            printf(".");
            fflush(stdout);
        }
        printf("%7.3f %7.4f\n", totalSeconds / (TestPositionCount * pass), totalNodes / totalSeconds / 1000000.0);
        fflush(stdout);
    }
    printf("\n");
    return 0;
}
