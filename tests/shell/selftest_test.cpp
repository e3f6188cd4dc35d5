// The self-test: its table, its table search, and the two command-line modes run as whole programs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "book/book.h"
#include "eval/evaluate.h"
#include "search/driver.h"
#include "search/ttable.h"
#include "shell/options.h"
#include "shell/selftest.h"
#include "shell/uci.h"
#include "support/engineprocess.h"

namespace {

bool isInteger(const std::string& word) {
    size_t digits = word.find_first_not_of('-') == 1 ? 1 : 0;
    return word.size() > digits && word.find_first_not_of("0123456789", digits) == std::string::npos;
}

std::vector<std::string> rowWords(const char* row) {
    std::vector<char> copy(row, row + strlen(row) + 1);
    std::vector<char*> words(MaxWords);
    int count = tokenizeLine(copy.data(), words.data());
    return std::vector<std::string>(words.begin(), words.begin() + count);
}

TEST(TestTable, EveryRowIsASearchablePositionWithItsThreeResults) {
    for (int i = 0; i < TestPositionCount; i++) {
        std::vector<std::string> w = rowWords(testFens[i]);
        ASSERT_EQ(w.size(), 7u) << "row " << i;
        Position p;
        EXPECT_TRUE(parseFen(p, (w[0] + " " + w[1] + " " + w[2] + " " + w[3]).c_str())) << "row " << i;
        for (int k = 4; k < 7; k++)
            EXPECT_TRUE(isInteger(w[k])) << "row " << i << " word " << k + 1;
        EXPECT_NE(w[4], "0") << "row " << i << " has no best move";
    }
}

class TableSearch : public ::testing::Test {
protected:
    void SetUp() override {
        selfTestMode = 1;
        initEvaluation();
        ttAlloc(hashMegabytes);
    }
    void TearDown() override {
        selfTestMode = 0;
        deterministic = 0;
        ttRelease();
    }
};

// The cheapest rows, searched in this process, give the stored move, score and nodes; every row is
// proven by the long tests, which run whole passes of the programs.
TEST_F(TableSearch, CheapestRowsReproduceTheirResults) {
    std::vector<std::pair<uint64_t, int>> byNodes;
    for (int i = 0; i < TestPositionCount; i++) byNodes.push_back({strtoull(rowWords(testFens[i])[6].c_str(), nullptr, 10), i});
    std::sort(byNodes.begin(), byNodes.end());
    for (int k = 0; k < 3; k++) {
        const int i = byNodes[size_t(k)].second;
        std::vector<std::string> w = rowWords(testFens[i]);
        TableResult r = searchTableRow(testFens[i]);
        EXPECT_EQ(std::to_string(r.move), w[4]) << "row " << i;
        EXPECT_EQ(std::to_string(r.score), w[5]) << "row " << i;
        EXPECT_EQ(std::to_string(r.nodes), w[6]) << "row " << i;
        EXPECT_GT(r.seconds, 0) << "row " << i;
        EXPECT_EQ(deterministic, 1);
    }
}

TEST_F(TableSearch, MateBeforeTheLastIterationGivesTheLastOneFinished) {
    // White mates in one: the iterations end at once with a mate score.
    TableResult r = searchTableRow("6k1/5ppp/8/8/8/8/8/K3R3 w - - 0 0 0");
    char text[6];
    moveToText(Move(r.move), text);
    EXPECT_STREQ(text, "e1e8");
    EXPECT_EQ(r.score, 31999);
    EXPECT_GT(r.nodes, 0u);
}

TEST(TableSearchDeath, DamagedRowsEndTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Three words or fewer, or a position that cannot be searched.
    for (const char* row : {"8/8/8/8/8/8/8/8 w -", "", "8/8/8/8/8/8/8/8 w - - 0 0 0"})
        EXPECT_EXIT(searchTableRow(row), ::testing::ExitedWithCode(1), "^Error in data structure\n$") << row;
}

// The cheapest row of the table, with its node count changed by delta.
std::string cheapestRow(int delta) {
    int cheapest = 0;
    for (int i = 1; i < TestPositionCount; i++)
        if (strtoull(rowWords(testFens[i])[6].c_str(), nullptr, 10) <
            strtoull(rowWords(testFens[cheapest])[6].c_str(), nullptr, 10))
            cheapest = i;
    std::vector<std::string> w = rowWords(testFens[cheapest]);
    std::string row;
    for (int k = 0; k < 6; k++) row += w[size_t(k)] + " ";
    return row + std::to_string(std::stoull(w[6]) + uint64_t(delta));
}

// Runs the self-test on a table whose first rows are replaced, in a child process; its standard
// output goes to standard error, where the death test reads it.
[[noreturn]] void selfTestWithRows(const std::vector<std::string>& rows) {
    for (size_t i = 0; i < rows.size(); i++) snprintf(testFens[i], TestRowSize, "%s", rows[i].c_str());
    dup2(2, 1);
    exit(selfTest());
}

TEST(SelfTestDeath, FirstDifferenceEndsTheRunWithItsRowNumber) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string good = cheapestRow(0), changed = cheapestRow(1);
    EXPECT_EXIT(selfTestWithRows({good, changed}), ::testing::ExitedWithCode(1),
                "=======\n   1 \\.Error in position 1 - self test failed\n$");
    // A row without its three results cannot be checked.
    std::vector<std::string> w = rowWords(good.c_str());
    const std::string fenOnly = w[0] + " " + w[1] + " " + w[2] + " " + w[3];
    EXPECT_EXIT(selfTestWithRows({fenOnly}), ::testing::ExitedWithCode(1), "Error in data structure\n$");
}

// Whole programs. The header of "-test" and the first row of "-makeTestData" come quickly; "quit"
// ends a run at the next poll of its search.
class SelfTestProgram : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!canExecute(GetParam())) GTEST_SKIP() << "this machine cannot run " << GetParam();
    }
    bool wide() const { return GetParam().find("Orvend64") != std::string::npos; }
};

const char* const SelfTestHeader =
    "\n"
    "This self-test verifies that the program is deterministic and also\n"
    "performs a simple benchmark using 50 random positions.\n"
    "\n"
    "Up to 100 passes are done, and the Sec column gives the average time\n"
    "to perforam a 13 ply search.  mNPS gives millions of nodes per second.\n"
    "\n"
    "\n"
    "Pass Progress ...                                          Sec    mNPS\n"
    "==== ================================================== ====== =======\n";

TEST_P(SelfTestProgram, TestWritesItsHeaderAndEndsOnQuit) {
    EngineProcess engine;
    ASSERT_TRUE(startEngine(engine, GetParam(), {"-test"}));
    std::string line;
    std::string head;
    for (int i = 0; i < 10 && nextLine(engine, line); i++) head += line + "\n";
    EXPECT_EQ(head, SelfTestHeader);
    // The first row's dot shows that its search gave the stored results.
    auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(HangGuardMs);
    while (engine.output.size() < strlen(SelfTestHeader) + 6 && std::chrono::steady_clock::now() < guard)
        nextLine(engine, line, 100);
    EXPECT_EQ(engine.output.substr(strlen(SelfTestHeader), 6), "   1 .");
    sendLine(engine, "quit");
    EXPECT_EQ(waitForExit(engine), 0);
    EXPECT_EQ(engine.errors, std::string("Orvend version ") + (wide() ? "2.03 DC" : "2.03 JA") + "\n\n");
}

TEST_P(SelfTestProgram, MakeTestDataWinsOverTestAndWritesSourceRows) {
    EngineProcess engine;
    ASSERT_TRUE(startEngine(engine, GetParam(), {"-TEST", "-maketestdata"}));
    std::string line;
    ASSERT_TRUE(nextLine(engine, line));
    EXPECT_EQ(line, "");
    ASSERT_TRUE(nextLine(engine, line));
    EXPECT_EQ(line, "char testFens[50][160] = {");
    ASSERT_TRUE(nextLine(engine, line));
    EXPECT_EQ(line, std::string("  \"") + testFens[0] + "\",");
    sendLine(engine, "quit");
    EXPECT_EQ(waitForExit(engine), 0);
    EXPECT_EQ(engine.errors, "");
}

INSTANTIATE_TEST_SUITE_P(Builds, SelfTestProgram, ::testing::Values(std::string(ORVEND64_PATH)),
                         [](const testing::TestParamInfo<std::string>&) { return std::string("Orvend64"); });

// Long runs (label "slow", see selftest.cmake): whole passes over the table.

std::string sourceTable() {
    // The table as the program writes it: testdata.cpp from its first empty line on.
    std::string text = readFile(std::string(ORVEND_SOURCE_DIR) + "/src/shell/testdata.cpp");
    size_t start = text.find("\n\nchar testFens");
    return start == std::string::npos ? "" : text.substr(start + 1);
}

class TableOfEachBuild : public SelfTestProgram {};

// Each build regenerates exactly the stored table: the 32-bit program agrees with the 64-bit one.
TEST_P(TableOfEachBuild, DISABLED_MakeTestDataReproducesTheStoredTable) {
    EngineProcess engine;
    ASSERT_TRUE(startEngine(engine, GetParam(), {"-makeTestData"}, false));
    ASSERT_EQ(waitForExit(engine, 3600000), 0);
    const std::string stored = sourceTable();
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(engine.output, stored);
}

// A book of one entry, for the position after 1.e4 (table row 16): Polyglot key, e7e5, weight 1.
void writeBookWithRow16(const std::string& path) {
    const unsigned char entry[16] = {0x82, 0x3c, 0x9b, 0x50, 0xfd, 0x11, 0x41, 0x96,
                                     0x0d, 0x24, 0x00, 0x01, 0, 0, 0, 0};
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(entry), sizeof entry);
}

// Pass lines lose their two time columns: "   1 ....  0.512  2.0345" becomes "   1 .... <time>".
std::string withoutTimes(const std::string& output) {
    std::string result;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        std::string line = output.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t times = line.find_first_not_of('.', 5);
        if (line.size() > 5 && line[5] == '.' && times != std::string::npos &&
            line.find_first_not_of(" .0123456789", times) == std::string::npos)
            line = line.substr(0, times) + " <time>";
        result += line;
        if (end == std::string::npos) break;
        result += "\n";
        start = end + 1;
    }
    return result;
}

// A run of "-test" ended by "quit" once the line of pass 1 is complete (the quit reaches the first
// search of pass 2 at its first poll, before any dot); the output without the time columns.
std::string firstPass(const std::string& program, const std::string& directory) {
    char here[4096];
    if (!getcwd(here, sizeof here)) return "no working directory";
    // The engine opens its book from the working directory at start-up.
    if (chdir(directory.c_str()) != 0) return "cannot enter " + directory;
    EngineProcess engine;
    bool started = startEngine(engine, program, {"-test"});
    if (chdir(here) != 0 || !started) return "not started";
    std::string line;
    while (nextLine(engine, line, 3600000) && line.compare(0, 5, "   1 ") != 0) {
    }
    sendLine(engine, "quit");
    if (waitForExit(engine) != 0) return "bad exit: " + engine.output;
    return withoutTimes(engine.output);
}

INSTANTIATE_TEST_SUITE_P(Builds, TableOfEachBuild, ::testing::ValuesIn(engineBuilds()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param.find("Orvend64") != std::string::npos ? "Orvend64" : "Orvend32";
                         });

TEST(SelfTestRuns, DISABLED_TwoRunsGiveTheSameFirstPass) {
    // Run beside a book that holds a table position: the self-test must not take its move.
    std::string directory = temporaryPath("selftest");
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    writeBookWithRow16(directory + "/orvend.bin");
    const std::string first = firstPass(ORVEND64_PATH, directory);
    const std::string second = firstPass(ORVEND64_PATH, directory);
    std::remove((directory + "/orvend.bin").c_str());
    rmdir(directory.c_str());
    EXPECT_EQ(first, std::string(SelfTestHeader) + "   1 " + std::string(50, '.') + " <time>\n   2 ");
    EXPECT_EQ(first, second);
}

}  // namespace
