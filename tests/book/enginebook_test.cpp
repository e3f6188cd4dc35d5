// Hand-made books through UCI on every build: a book beyond 4 GB, and books that shrink or read short
// while the engine holds them open, which cost the book and never the game.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "book/booktools.h"
#include "book/polyglotkey.h"
#include "support/engineprocess.h"

namespace {

// Sends the position and "go depth 1"; returns the output up to "bestmove", that line included.
std::vector<std::string> go(EngineProcess& engine, const std::string& position) {
    sendLine(engine, position);
    sendLine(engine, "go depth 1");
    std::vector<std::string> lines;
    std::string line;
    while (nextLine(engine, line)) {
        lines.push_back(line);
        if (line.rfind("bestmove", 0) == 0) return lines;
    }
    ADD_FAILURE() << "no bestmove";
    return lines;
}

bool searched(const std::vector<std::string>& lines) {
    for (const std::string& l : lines)
        if (l.rfind("info depth", 0) == 0) return true;
    return false;
}

class EngineBook : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!canExecute(GetParam())) GTEST_SKIP() << "this machine cannot run " << GetParam();
        path = temporaryPath("enginebook") + ".bin";
        ASSERT_TRUE(startEngine(engine, GetParam()));
    }
    void TearDown() override {
        if (engine.pid > 0) {
            sendLine(engine, "quit");
            EXPECT_EQ(waitForExit(engine), 0) << "the engine did not stay up: " << engine.errors;
        }
        unlink(path.c_str());
    }
    void useBook(const std::string& file) {
        sendLine(engine, "setoption name Book File value " + file);
        ASSERT_TRUE(waitForPrefix(engine, "info string book file is"));
    }

    EngineProcess engine;
    std::string path;
};

const uint64_t startKey = 0x463b96181691fc9cULL;

// The entry at the very end of a 5 GB book (sparse: all other entries are zero keys) is found by the
// 32-bit program as well.
TEST_P(EngineBook, ReadsABookBeyondFourGigabytes) {
    const std::string entry = bookBytes({{startKey, bookMove("c2c4"), 1}});
    const off_t size = off_t(5) << 30;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const bool written = ftruncate(fd, size) == 0 && pwrite(fd, entry.data(), 16, size - 16) == 16;
    close(fd);
    ASSERT_TRUE(written);
    useBook(path);
    EXPECT_EQ(go(engine, "position startpos").back(), "bestmove c2c4");
}

// A book cut short, emptied or rewritten while open is read as it stands; one that reads short of
// its size is logged and skipped, and the engine searches instead of ending.
TEST_P(EngineBook, BooksThatShrinkOrReadShortWhileOpen) {
    std::vector<RawEntry> entries;
    for (int i = 0; i < 64; i++) entries.push_back({startKey + uint64_t(i) - 1, bookMove("a2a3"), 1});
    entries[1].move = bookMove("g1f3");
    writeFile(path, bookBytes(entries));
    useBook(path);
    EXPECT_EQ(go(engine, "position startpos").back(), "bestmove g1f3");

    ASSERT_EQ(truncate(path.c_str(), 20), 0);  // one entry and a part
    EXPECT_TRUE(searched(go(engine, "position startpos")));
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    EXPECT_TRUE(searched(go(engine, "position startpos")));
    writeFile(path, bookBytes({{startKey, bookMove("b1c3"), 1}}));
    EXPECT_EQ(go(engine, "position startpos").back(), "bestmove b1c3");

    // Its size promises more than its reads give, as with a file cut under a probe.
    const char* shortReader = "/sys/devices/system/cpu/online";
    if (access(shortReader, R_OK) != 0) GTEST_SKIP() << "no " << shortReader << " to read short";
    useBook(shortReader);
    EXPECT_TRUE(searched(go(engine, "position startpos")));
    EXPECT_TRUE(searched(go(engine, "position startpos moves e2e4")));
}

INSTANTIATE_TEST_SUITE_P(Builds, EngineBook, ::testing::ValuesIn(engineBuilds()));

}  // namespace
