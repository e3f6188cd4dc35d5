// Probing hand-made book files: damaged and odd files, castling and promotion texts, the broken-book
// rule, the weighted choice with and without "Best Line", and files that change while open.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "board/fen.h"
#include "book/book.h"
#include "book/booktools.h"
#include "book/polyglotkey.h"
#include "support/engineprocess.h"
#include "support/fixtures.h"
#include "shell/options.h"

namespace {

class BookProbe : public ::testing::Test {
protected:
    void SetUp() override {
        savedOwnBook = ownBook;
        savedBestLine = bestLine;
        strcpy(savedName, bookFileName);
        previousLog = logFile;
        logFile = tmpfile();
        ASSERT_NE(logFile, nullptr);
        path = temporaryPath("book") + ".bin";
        ownBook = 1;
        bestLine = 1;
    }
    void TearDown() override {
        ownBook = 0;
        openBook();  // closes the test's book
        ownBook = savedOwnBook;
        bestLine = savedBestLine;
        strcpy(bookFileName, savedName);
        takeCapturedLog(previousLog);
        unlink(path.c_str());
    }

    // Writes the bytes as the book file and opens it.
    void useBook(const std::string& bytes) {
        writeFile(path, bytes);
        snprintf(bookFileName, sizeof bookFileName, "%s", path.c_str());
        openBook();
    }

    std::string probeText(const Position& p) { return text(probeBook(p)); }

    // The log written so far, which stays open for more.
    std::string logSoFar() {
        fflush(logFile);
        const long end = ftell(logFile);
        std::string out(size_t(end), '\0');
        rewind(logFile);
        out.resize(fread(&out[0], 1, out.size(), logFile));
        fseek(logFile, 0, SEEK_END);
        return out;
    }

    int savedOwnBook = 0, savedBestLine = 0;
    char savedName[sizeof bookFileName];
    FILE* previousLog = nullptr;
    std::string path;
};

Position startPosition() { return positionAfter({}); }

// Files that hold no move for the position give none, without a probe record, and leave the engine as
// it was.
TEST_F(BookProbe, FilesWithoutAMoveForThePosition) {
    const Position start = startPosition();
    const uint64_t key = polyglotKey(start);
    const std::string wholeEntry = bookBytes({{key, bookMove("e2e4"), 5}});
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"shorter than one entry", wholeEntry.substr(0, 15)},
        {"only smaller keys", bookBytes({{1, bookMove("e2e4"), 5}, {key - 1, bookMove("d2d4"), 5}})},
        {"only greater keys", bookBytes({{key + 1, bookMove("e2e4"), 5}, {~0ULL, bookMove("d2d4"), 5}})},
        {"the key only with weight 0",
         bookBytes({{1, bookMove("e2e4"), 3}, {key, bookMove("e2e4"), 0}, {key, bookMove("d2d4"), 0}})},
        // A trailing part of an entry that starts with the key is no entry.
        {"the key only in a trailing part entry",
         bookBytes({{1, bookMove("e2e4"), 3}, {2, bookMove("d2d4"), 3}}) + wholeEntry.substr(0, 12)},
    };
    for (const auto& c : cases) {
        useBook(c.bytes);
        EXPECT_EQ(probeBook(start), 0u) << c.name;
    }
    const std::string log = logSoFar();
    EXPECT_EQ(log.find("book:"), std::string::npos) << log;
    EXPECT_EQ(log.find("broken"), std::string::npos) << log;

    // Nothing is read from a file that is missing, or from a book switched off.
    useBook(wholeEntry);
    EXPECT_EQ(probeText(start), "e2e4");
    ownBook = 0;
    openBook();
    EXPECT_EQ(probeBook(start), 0u);
    ownBook = 1;
    snprintf(bookFileName, sizeof bookFileName, "%s.missing", path.c_str());
    openBook();
    EXPECT_EQ(probeBook(start), 0u);
}

// A size that is no whole number of entries is reported when the book is opened, on standard error and
// in the log, and the whole entries before the part are still used. Damage that keeps the size whole
// (random bytes) cannot be told from a book without reading it all: such a file opens quietly, and
// its keys, which no position has, give no move.
TEST_F(BookProbe, SizeThatIsNoWholeNumberOfEntriesIsReportedAtOpen) {
    const Position start = startPosition();
    const uint64_t key = polyglotKey(start);
    const std::string whole = bookBytes({{1, bookMove("d2d4"), 3}, {key, bookMove("e2e4"), 5}});
    std::string random(1600, '\0');
    uint64_t state = 0x9e3779b97f4a7c15ULL;
    for (char& c : random) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        c = char(state >> 56);
    }
    const struct {
        const char* name;
        std::string bytes;
        const char* report;  // expected on standard error and in the log, or nothing
        const char* move;    // the probe's answer ("null": none)
    } cases[] = {
        {"cut in its last entry", whole + whole.substr(0, 7), " is 39 bytes, not a whole number of 16-byte entries: "
                                                              "the last 7 bytes are ignored\n", "e2e4"},
        {"shorter than one entry", whole.substr(0, 15), " is 15 bytes, not a whole number of 16-byte entries: "
                                                        "the last 15 bytes are ignored\n", "null"},
        {"whole entries", whole, nullptr, "e2e4"},
        {"random bytes", random, nullptr, "null"},
    };
    for (const auto& c : cases) {
        const size_t logBefore = logSoFar().size();
        testing::internal::CaptureStderr();
        useBook(c.bytes);
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::string log = logSoFar().substr(logBefore);
        if (c.report) {
            const std::string expected = "Book file " + path + c.report;
            EXPECT_EQ(errors, expected) << c.name;
            EXPECT_NE(log.find(expected), std::string::npos) << c.name << log;
        } else {
            EXPECT_EQ(errors, "") << c.name;
            EXPECT_EQ(log, "") << c.name;
        }
        EXPECT_EQ(probeText(start), c.move) << c.name;
    }
}

// A run of entries with the key is read whole from its first entry to its last, wherever the run
// stands in the file and wherever the binary search meets it.
TEST_F(BookProbe, ReadsTheWholeRunOfTheKey) {
    const Position start = startPosition();
    const uint64_t key = polyglotKey(start);
    for (int before : {0, 500, 1000})
        for (bool weightedFirst : {true, false}) {
            std::vector<RawEntry> entries;
            for (int i = before; i > 0; i--) entries.push_back({key - uint64_t(i) * 977, bookMove("a2a3"), 1});
            for (int i = 0; i < 50; i++) entries.push_back({key, bookMove("h2h3"), 0});
            entries[size_t(weightedFirst ? before : before + 49)] = {key, bookMove("g1f3"), 7};
            for (int i = 1; i <= 1000 - before; i++) entries.push_back({key + uint64_t(i) * 977, bookMove("a2a3"), 1});
            useBook(bookBytes(entries) + "\x01\x02\x03");  // a partial entry at the end is ignored
            EXPECT_EQ(probeText(start), "g1f3") << before << " entries before the run";
        }
}

// A run longer than any list of legal moves (one move filed over and over) is cut, not overrun.
TEST_F(BookProbe, AnOverlongRunIsCut) {
    const Position start = startPosition();
    useBook(bookBytes(std::vector<RawEntry>(1000, RawEntry{polyglotKey(start), bookMove("e2e4"), 65535})));
    EXPECT_EQ(probeText(start), "e2e4");
    EXPECT_NE(logSoFar().find("the rest ignored"), std::string::npos);
}

// Book texts become the engine's moves: castling written as the king taking its rook becomes the
// castling move while the king is at home, other moves from those squares keep their text, and
// promotions carry their piece.
TEST_F(BookProbe, BookMoveTexts) {
    const struct {
        const char* fen;
        const char* bookText;
        const char* played;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "e1g1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1", "e1c1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8h8", "e8g8"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8a8", "e8c8"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "e1g1"},  // already the castling text
        {"k7/8/8/8/8/8/6K1/4Q3 w - - 0 1", "e1h1", "e1h1"},           // a queen on e1, no king
        {"3qk3/6K1/8/8/8/8/8/8 b - - 0 1", "d8a8", "d8a8"},
        {"8/4P1k1/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e7e8q"},
        {"8/4P1k1/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", "e7e8n"},
        {"4k3/8/8/8/8/8/1p2K3/8 b - - 0 1", "b2b1r", "b2b1r"},
        {"4k3/8/8/8/8/8/1p2K3/8 b - - 0 1", "b2b1b", "b2b1b"},
    };
    for (const auto& c : cases) {
        const Position p = fromFen(c.fen);
        useBook(bookBytes({{polyglotKey(p), bookMove(c.bookText), 1}}));
        EXPECT_EQ(probeText(p), c.played) << c.fen << " " << c.bookText;
    }
}

// One entry whose move is not legal makes the whole book silent for the search and says so in the
// log; an entry of weight 0 is skipped before any test, illegal or not.
TEST_F(BookProbe, AnIllegalEntryDiscreditsTheBook) {
    const Position start = startPosition();
    const uint64_t key = polyglotKey(start);
    useBook(bookBytes({{key, bookMove("e2e4"), 10}, {key, bookMove("e2e5"), 1}, {key, bookMove("d2d4"), 10}}));
    EXPECT_EQ(probeBook(start), 0u);
    EXPECT_EQ(logSoFar(), "book: e2e4     10\nHey, book seems broken\n");

    useBook(bookBytes({{key, bookMove("e2e5"), 0}, {key, bookMove("d2d4"), 10}}));
    EXPECT_EQ(probeText(start), "d2d4");
    EXPECT_EQ(logSoFar(), "book: e2e4     10\nHey, book seems broken\nbook: d2d4     10\n");

    // The book is not spoiled for other positions.
    const Position afterE4 = positionAfter({"e2e4"});
    useBook(bookBytes({{key, bookMove("e2e5"), 1}, {polyglotKey(afterE4), bookMove("c7c5"), 3}}));
    EXPECT_EQ(probeText(afterE4), "c7c5");
    EXPECT_EQ(probeBook(start), 0u);
}

// The choice follows the weights; with "Best Line" only the highest weight is drawn, and a single
// candidate is always chosen.
TEST_F(BookProbe, WeightedChoice) {
    const Position start = startPosition();
    const uint64_t key = polyglotKey(start);
    useBook(bookBytes({{key, bookMove("c2c4"), 5}, {key, bookMove("e2e4"), 10}, {key, bookMove("d2d4"), 10}}));
    const int draws = 5000;
    auto shares = [&](int best) {
        bestLine = best;
        srand(20261215);
        std::map<std::string, int> count;
        for (int i = 0; i < draws; i++) count[probeText(start)]++;
        std::map<std::string, double> share;
        for (const auto& kv : count) share[kv.first] = double(kv.second) / draws;
        return share;
    };
    std::map<std::string, double> all = shares(0);
    EXPECT_EQ(all.size(), 3u);
    EXPECT_NEAR(all["c2c4"], 0.2, 0.03);
    EXPECT_NEAR(all["e2e4"], 0.4, 0.03);
    EXPECT_NEAR(all["d2d4"], 0.4, 0.03);
    std::map<std::string, double> best = shares(1);
    EXPECT_EQ(best.size(), 2u);
    EXPECT_NEAR(best["e2e4"], 0.5, 0.03);
    EXPECT_NEAR(best["d2d4"], 0.5, 0.03);

    useBook(bookBytes({{key, bookMove("b1c3"), 1}}));
    for (int i = 0; i < 50; i++) ASSERT_EQ(probeText(start), "b1c3");
}

// A book rewritten or cut short while open is read as it stands at each probe, and one whose reads
// fall short of its size costs only the book for that search.
TEST_F(BookProbe, FilesThatChangeWhileOpen) {
    const Position start = startPosition();
    const uint64_t key = polyglotKey(start);
    std::vector<RawEntry> entries;
    for (int i = 0; i < 64; i++) entries.push_back({key + uint64_t(i), bookMove(i ? "a2a3" : "e2e4"), 1});
    useBook(bookBytes(entries));
    EXPECT_EQ(probeText(start), "e2e4");

    ASSERT_EQ(truncate(path.c_str(), 40), 0);  // two whole entries and a half are left
    EXPECT_EQ(probeText(start), "e2e4");
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    EXPECT_EQ(probeBook(start), 0u);
    writeFile(path, bookBytes({{key, bookMove("d2d4"), 1}}));  // the same file, rewritten in place
    EXPECT_EQ(probeText(start), "d2d4");

    // A file whose size promises more than it holds reads short, as a file cut under the probe does.
    const char* shortReader = "/sys/devices/system/cpu/online";
    if (access(shortReader, R_OK) != 0) GTEST_SKIP() << "no " << shortReader << " to read short";
    snprintf(bookFileName, sizeof bookFileName, "%s", shortReader);
    openBook();
    EXPECT_EQ(probeBook(start), 0u);
    EXPECT_NE(logSoFar().find("book: fread failed"), std::string::npos) << logSoFar();
}

}  // namespace
