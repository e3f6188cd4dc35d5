// The "setoption" command: name and value collection, the tables, the fixed options and their replies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "search/ttable.h"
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
    EXPECT_NE(transpositionTable.buckets, nullptr);
    EXPECT_EQ(run("setoption name hash value 0"), "info string Hash tables turned OFF\n");
    EXPECT_EQ(hashMegabytes, 0);
    EXPECT_EQ(transpositionTable.buckets, nullptr);
}

TEST_F(SetOption, MultiPvIsKeptWithinItsRange) {
    const std::pair<const char*, int> cases[] = {{"3", 3}, {"0", 1}, {"-7", 1}, {"99", 99}, {"100", 99}, {"x", 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(run(std::string("setoption name MultiPV value ") + c.first), "");
        EXPECT_EQ(multiPV, c.second) << c.first;
    }
}

TEST_F(SetOption, BookFileIsStoredLowerCased) {
    EXPECT_EQ(run("setoption name Book File value My.BIN"), "info string book file is my.bin\n");
    EXPECT_STREQ(bookFileName, "my.bin");
    // A value of several words keeps its words, joined by single blanks.
    EXPECT_EQ(run("setoption name Book File value My  Books/x.bin"), "info string book file is my books/x.bin\n");
    // A name too long for its buffer is not cut to some other file's name.
    EXPECT_EQ(run("setoption name Book File value " + std::string(600, 'b')),
              "info string book file is my books/x.bin\n");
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
    EXPECT_EQ(run("setoption name " + std::string(3000, 'n') + " value 1"), "info string    not recognized\n");
    EXPECT_EQ(hashMegabytes, saved[9]);
}

}  // namespace
