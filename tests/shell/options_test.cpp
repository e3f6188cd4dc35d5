// The "setoption" command: name and value collection, the tables, the fixed options and their replies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "search/reductions.h"
#include "search/ttable.h"
#include "support/engineprocess.h"
#include "shell/options.h"
#include "shell/uci.h"

namespace {

class SetOption : public ::testing::Test {
protected:
    void SetUp() override {
        saved = {useLmr, nullMovePruning, deterministic, bestLine, redDepthThreshold, kingSafetyAggressiveness,
                 moveOverheadMs, drawScore, ponderOption, hashMegabytes, ownBook, multiPV};
        strcpy(savedBook, bookFileName);
    }
    void TearDown() override {
        int* variables[] = {&useLmr, &nullMovePruning, &deterministic, &bestLine, &redDepthThreshold,
                            &kingSafetyAggressiveness, &moveOverheadMs, &drawScore, &ponderOption,
                            &hashMegabytes, &ownBook, &multiPV};
        for (size_t i = 0; i < saved.size(); i++) *variables[i] = saved[i];
        strcpy(bookFileName, savedBook);
        initSearchTables();
        ttRelease();
    }
    // Runs one command and returns what it wrote to standard output.
    static std::string run(const std::string& text) {
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back(0);
        std::vector<char*> words(MaxWords);
        int count = tokenizeLine(buffer.data(), words.data());
        testing::internal::CaptureStdout();
        setOptionCommand(words.data(), count);
        return testing::internal::GetCapturedStdout();
    }
    std::vector<int> saved;
    char savedBook[sizeof bookFileName];
};

TEST_F(SetOption, CheckOptionsMatchNamesAndValuesWithoutCase) {
    EXPECT_EQ(run("setoption name use LMR value False"), "");
    EXPECT_EQ(useLmr, 0);
    EXPECT_EQ(run("setoption name USE lmr value TRUE"), "");
    EXPECT_EQ(useLmr, 1);
    EXPECT_EQ(run("setoption name Null Move Pruning value false"), "");
    EXPECT_EQ(nullMovePruning, 0);
    EXPECT_EQ(run("setoption name Best Line value MaYbe"), "info string maybe not recognized as checkbox argument\n");
    EXPECT_EQ(bestLine, 1);
    EXPECT_EQ(run("setoption name deterministic"), "info string    not recognized as checkbox argument\n");
    EXPECT_EQ(deterministic, 0);
}

TEST_F(SetOption, SpinValuesAreStoredAsGiven) {
    EXPECT_EQ(run("setoption name Drawscore value 500"), "");
    EXPECT_EQ(drawScore, 500);
    EXPECT_EQ(run("setoption name king safety aggressiveness value 3"), "");
    EXPECT_EQ(kingSafetyAggressiveness, 3);
    EXPECT_EQ(run("setoption name Move Overhead Milliseconds value -40"), "");
    EXPECT_EQ(moveOverheadMs, -40);
    EXPECT_EQ(run("setoption name Red depth threshold value 99999999999999"), "");
    EXPECT_EQ(redDepthThreshold, 2147483647);
}

TEST_F(SetOption, HashIsReallocatedOrTurnedOff) {
    EXPECT_EQ(run("setoption name Hash value 1"), "info string Hash table size is now 1 meg\n");
    EXPECT_EQ(hashMegabytes, 1);
    EXPECT_EQ(transpositionTable.bucketCount, 16384u);
    EXPECT_EQ(run("setoption name hash value 0"), "info string Hash tables turned OFF\n");
    EXPECT_EQ(hashMegabytes, 0);
    EXPECT_EQ(transpositionTable.buckets, nullptr);
    run("setoption name Hash value 1");
    // Below the range counts as 0 (sizes above it: HashLimit, which runs the programs).
    EXPECT_EQ(run("setoption name Hash value -3"), "info string Hash tables turned OFF\n");
    EXPECT_EQ(hashMegabytes, 0);
    EXPECT_EQ(transpositionTable.buckets, nullptr);
}

TEST_F(SetOption, SpinOptionsRebuildEvaluationAndReductionTables) {
    // The evaluation's rebuild empties the transposition table; the reduction tables follow the threshold.
    run("setoption name Hash value 1");
    const uint64_t key = 0x0123456789abcdefULL;
    ttStore(key, 8, 10, BoundExact, 0);
    EXPECT_EQ(lateReductions[5][3], 0);
    EXPECT_EQ(run("setoption name Red Depth Threshold value 0"), "");
    EXPECT_EQ(ttLookup(key), nullptr);
    EXPECT_EQ(lateReductions[5][3], 2);
}

TEST_F(SetOption, CheckOptionsRebuildTheEvaluationOnlyAndFixedOptionsNothing) {
    run("setoption name Hash value 1");
    const uint64_t key = 0x0123456789abcdefULL;
    ttStore(key, 8, 10, BoundExact, 0);
    for (const char* fixed : {"setoption name MultiPV value 2", "setoption name Ponder value true"}) {
        run(fixed);
        EXPECT_NE(ttLookup(key), nullptr) << fixed;
    }
    redDepthThreshold = 0;  // not through setoption: the tables keep their shape until rebuilt
    EXPECT_EQ(run("setoption name use lmr value true"), "");
    EXPECT_EQ(ttLookup(key), nullptr);
    EXPECT_EQ(lateReductions[5][3], 0);
    ttStore(key, 8, 10, BoundExact, 0);
    EXPECT_EQ(run("setoption name deterministic value perhaps"), "info string perhaps not recognized as checkbox argument\n");
    EXPECT_EQ(ttLookup(key), nullptr);
}

TEST_F(SetOption, MultiPvIsKeptWithinItsRange) {
    const std::pair<const char*, int> cases[] = {{"3", 3}, {"0", 1}, {"-7", 1}, {"99", 99}, {"100", 99}, {"x", 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(run(std::string("setoption name MultiPV value ") + c.first), "");
        EXPECT_EQ(multiPV, c.second) << c.first;
    }
}

TEST_F(SetOption, BookFileKeepsItsCaseAndItsWords) {
    // File names are case-sensitive: a lower-cased path would name another file.
    EXPECT_EQ(run("setoption name BOOK FILE value My.BIN"), "info string book file is My.BIN\n");
    EXPECT_STREQ(bookFileName, "My.BIN");
    // A value of several words keeps them, joined by single blanks.
    EXPECT_EQ(run("setoption name Book File value /Books/My  Own\tBook.bin"),
              "info string book file is /Books/My Own Book.bin\n");
    const std::string longest(511, 'b');
    EXPECT_EQ(run("setoption name Book File value " + longest), "info string book file is " + longest + "\n");
    // A name too long for its buffer is refused, not cut to some other file's name.
    EXPECT_EQ(run("setoption name Book File value " + std::string(512, 'c')),
              "info string book file name too long: more than 511 characters\n");
    EXPECT_EQ(bookFileName, longest);
}

TEST_F(SetOption, OwnBookAndPonderReplyNothing) {
    EXPECT_EQ(run("setoption name OwnBook value false"), "");
    EXPECT_EQ(ownBook, 0);
    EXPECT_EQ(run("setoption name OwnBook value TRUE"), "");
    EXPECT_EQ(ownBook, 1);
    EXPECT_EQ(run("setoption name Ponder value false"), "");
    EXPECT_EQ(ponderOption, 0);
}

TEST_F(SetOption, UnknownNamesAreReportedLowerCased) {
    EXPECT_EQ(run("setoption name Contempt Factor value 3"), "info string contempt factor not recognized\n");
    EXPECT_EQ(run("setoption Hash value 3"), "info string    not recognized\n");  // words before "name" are ignored
    EXPECT_EQ(run("setoption"), "info string    not recognized\n");
    EXPECT_EQ(hashMegabytes, saved[9]);
}

TEST_F(SetOption, OverlongNamesAndValuesAreRefused) {
    // 1023 characters fit, in one word or several; one more is refused and changes nothing.
    const std::string name1023 = std::string(1000, 'N') + " " + std::string(22, 'n');
    EXPECT_EQ(run("setoption name " + name1023 + " value 1"),
              "info string " + std::string(1000, 'n') + " " + std::string(22, 'n') + " not recognized\n");
    EXPECT_EQ(run("setoption name " + name1023 + "n value 1"),
              "info string option name too long: more than 1023 characters\n");
    EXPECT_EQ(run("setoption name Drawscore value 7 " + std::string(1022, '0')),
              "info string option value too long: more than 1023 characters\n");
    EXPECT_EQ(drawScore, saved[7]);
    EXPECT_EQ(run("setoption name Drawscore value 7 " + std::string(1021, '0')), "");
    EXPECT_EQ(drawScore, 7);
}

// Sizes above the range, as each program takes them: the largest it can hold (a 32-bit program takes
// at most a quarter of its address space), so that a slip of the keyboard does not end the engine.
class HashLimit : public ::testing::TestWithParam<std::string> {};

TEST_P(HashLimit, TooBigASizeIsClampedAndTheEngineGoesOn) {
    if (!canExecute(GetParam())) GTEST_SKIP() << "this machine cannot run " << GetParam();
    const bool wide = GetParam().find("Orvend64") != std::string::npos;
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer shadows and scans a 4 GB table for most of a minute; the plain build covers it.
    if (wide) GTEST_SKIP() << "4 GB table under the address sanitizer";
#endif
    const std::string largest = wide ? "4096" : "2007";
    EngineProcess engine;
    ASSERT_TRUE(startEngine(engine, GetParam()));
    for (const char* line : {"setoption name Hash value 100000", "uci", "isready"}) sendLine(engine, line);
    closeInput(engine);
    EXPECT_EQ(waitForExit(engine), 0);
    EXPECT_EQ(engine.output.substr(0, engine.output.find('\n')), "info string Hash table size is now " + largest + " meg");
    EXPECT_NE(engine.output.find("option name Hash type spin default " + largest + " min 0 max 4096\n"), std::string::npos);
    EXPECT_NE(engine.output.find("readyok\n"), std::string::npos);
}

// "uci" shows every kind of option with the value in force; Ponder is always shown as true.
TEST(OptionListing, ShowsTheValuesInForce) {
    EngineProcess engine;
    ASSERT_TRUE(startEngine(engine, ORVEND64_PATH));
    for (const char* line : {"setoption name Ponder value false", "setoption name OwnBook value false",
                             "setoption name MultiPV value 3", "setoption name Book File value Some Book.BIN",
                             "setoption name USE LMR value false", "setoption name Red depth threshold value 200",
                             "uci"})
        sendLine(engine, line);
    closeInput(engine);
    EXPECT_EQ(waitForExit(engine), 0);
    for (const char* shown : {"option name Ponder type check default true\n", "option name OwnBook type check default false\n",
                              "option name MultiPV type spin default 3 min 1 max 99\n",
                              "option name Book File type string default Some Book.BIN\n",
                              "option name use lmr type check default false\n",
                              "option name Red depth threshold type spin default 200 min 0 max 100\n"})
        EXPECT_NE(engine.output.find(shown), std::string::npos) << shown << engine.output;
}

INSTANTIATE_TEST_SUITE_P(Builds, HashLimit, ::testing::ValuesIn(engineBuilds()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param.find("Orvend64") != std::string::npos ? "Orvend64" : "Orvend32";
                         });

}  // namespace
