// A real book, built from our own games by Debian's polyglot, against the key and against the built
// engines through UCI: book moves only where the book has them, chosen by its weights.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "book/booktools.h"
#include "book/polyglotkey.h"
#include "support/engineprocess.h"

namespace {

const std::string FixturePgn = std::string(ORVEND_SOURCE_DIR) + "/tests/book/fixture.pgn";

// Debian installs polyglot among the games, which root's search path may leave out.
std::string findPolyglot() {
    std::string dirs = getenv("PATH") ? getenv("PATH") : "";
    dirs += ":/usr/games";
    std::istringstream list(dirs);
    std::string dir;
    while (std::getline(list, dir, ':')) {
        const std::string candidate = dir + "/polyglot";
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// A move as the book writes it: castling is the king taking its own rook.
std::string inBookNotation(const Position& p, const std::string& move) {
    const int from = (move[0] - 'a') + 8 * (move[1] - '1');
    const int fileStep = move[2] - move[0];
    if ((p.pieces[sideToMove(p)][King] & bit(from)) && (fileStep == 2 || fileStep == -2))
        return move.substr(0, 2) + (fileStep > 0 ? 'h' : 'a') + move[1];
    return move;
}

struct FixturePosition {
    bool known = false;
    std::string line;              // the moves from the start, each followed by a blank
    Position position;
    std::set<std::string> played;  // the moves the games played here, in book notation
};

struct SearchOutput {
    std::vector<std::string> lines;  // "bestmove" last
    std::string bestmove;
    bool ponder = false;
    int depthLines = 0;  // lines starting "info depth"
    int nodesLines = 0;  // lines starting "info nodes"
};

class RealBook : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string polyglot = findPolyglot();
        ASSERT_FALSE(polyglot.empty()) << "Debian's polyglot builds the test book and is not installed "
                                          "(tools/test.sh installs it: apt-get install polyglot)";
        dir = temporaryPath("realbook");
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0) << dir;
        bookPath = dir + "/fixture.bin";
        const std::string command = "'" + polyglot + "' make-book -pgn '" + FixturePgn + "' -bin '" + bookPath +
                                    "' -min-game 1 > '" + dir + "/make-book.out' 2>&1";
        ASSERT_EQ(system(command.c_str()), 0) << command << "\n" << readFile(dir + "/make-book.out");

        // Every position of the fixture games, by key.
        const std::vector<std::vector<std::string>> games = readPgnGames(FixturePgn);
        ASSERT_EQ(games.size(), 7u);
        for (const std::vector<std::string>& game : games) {
            std::vector<Position> history;
            ASSERT_TRUE(playLine(history, "", game));
            std::string line;
            for (size_t ply = 0; ply < history.size(); ply++) {
                FixturePosition& fp = positions[polyglotKey(history[ply])];
                if (!fp.known) {
                    fp.known = true;
                    fp.line = line;
                    fp.position = history[ply];
                    fp.position.parent = nullptr;
                }
                if (ply == game.size()) break;
                fp.played.insert(inBookNotation(history[ply], game[ply]));
                line += game[ply] + " ";
            }
        }

        for (const RawEntry& e : readBook(bookPath))
            if (e.weight > 0) bookWeights[e.key][bookMoveText(e.move)] += e.weight;
    }

    void TearDown() override {
        unlink((dir + "/make-book.out").c_str());
        unlink(bookPath.c_str());
        unlink((dir + "/orvend.bin").c_str());
        rmdir(dir.c_str());
    }

    // The moves the engine may play with "Best Line" on or off.
    std::set<std::string> allowed(uint64_t key, bool best) {
        std::set<std::string> moves;
        int top = 0;
        for (const auto& kv : bookWeights[key]) top = std::max(top, kv.second);
        for (const auto& kv : bookWeights[key])
            if (!best || kv.second == top) moves.insert(kv.first);
        return moves;
    }

    static SearchOutput go(EngineProcess& engine, const std::string& line) {
        sendLine(engine, "position startpos" + (line.empty() ? "" : " moves " + line));
        sendLine(engine, "go depth 1");
        SearchOutput out;
        std::string text;
        while (nextLine(engine, text)) {
            out.lines.push_back(text);
            if (text.rfind("info depth", 0) == 0) out.depthLines++;
            if (text.rfind("info nodes", 0) == 0) out.nodesLines++;
            if (text.rfind("bestmove ", 0) == 0) {
                std::istringstream words(text.substr(9));
                std::string rest;
                words >> out.bestmove >> rest;
                out.ponder = rest == "ponder";
                return out;
            }
        }
        ADD_FAILURE() << "no bestmove after " << line;
        return out;
    }

    std::string dir, bookPath;
    std::map<uint64_t, FixturePosition> positions;
    std::map<uint64_t, std::map<std::string, int>> bookWeights;  // weighted moves, in book notation
};

// Everything polyglot filed is a move our games played, under the key our engine computes for that
// position; castling, en passant and a promotion are among them.
TEST_F(RealBook, HoldsTheGamesUnderOurKeys) {
    const std::vector<RawEntry> entries = readBook(bookPath);
    ASSERT_GT(entries.size(), 20u);
    std::set<std::string> texts;
    for (const RawEntry& e : entries) {
        const std::string text = bookMoveText(e.move);
        texts.insert(text);
        ASSERT_EQ(positions.count(e.key), 1u) << "a key no fixture position has: " << std::hex << e.key;
        EXPECT_EQ(positions[e.key].played.count(text), 1u) << text << " was not played after " << positions[e.key].line;
    }
    for (const char* special : {"e1h1", "e8h8", "e1a1", "e8a8", "e5d6", "b7a8q"})
        EXPECT_EQ(texts.count(special), 1u) << special << " should be in the book";
}

// In every fixture position the engine plays a book move at once when the book has one (the
// best-weighted one under "Best Line"), and searches when it has none or the book is off.
TEST_F(RealBook, EnginesPlayOnlyBookMoves) {
    for (const std::string& build : engineBuilds()) {
        EngineProcess engine;
        if (!canExecute(build)) continue;
        ASSERT_TRUE(startEngine(engine, build)) << build;
        sendLine(engine, "setoption name Book File value " + bookPath);
        std::string reply;
        ASSERT_TRUE(nextLine(engine, reply));
        EXPECT_EQ(reply, "info string book file is " + bookPath);

        int bookHits = 0, searches = 0;
        for (auto& kv : positions) {
            const SearchOutput out = go(engine, kv.second.line);
            const std::string played = inBookNotation(kv.second.position, out.bestmove);
            if (bookWeights.count(kv.first)) {
                bookHits++;
                EXPECT_EQ(allowed(kv.first, true).count(played), 1u) << build << " played " << out.bestmove
                                                                      << " after " << kv.second.line;
                EXPECT_EQ(out.depthLines, 0) << "a book move needs no search";
                EXPECT_EQ(out.nodesLines, 1);
                EXPECT_FALSE(out.ponder) << "a book move has no expected reply";
            } else {
                searches++;
                EXPECT_GE(out.depthLines, 1) << "no book move after " << kv.second.line;
            }
        }
        EXPECT_GT(bookHits, 20);
        EXPECT_GT(searches, 5);

        // Where the book has several moves: all of them without "Best Line", the best-weighted with it.
        for (const bool best : {false, true}) {
            sendLine(engine, std::string("setoption name Best Line value ") + (best ? "true" : "false"));
            int mixed = 0;
            for (auto& kv : bookWeights) {
                if (kv.second.size() < 2) continue;
                mixed++;
                std::set<std::string> seen;
                for (int i = 0; i < 60; i++)
                    seen.insert(inBookNotation(positions[kv.first].position, go(engine, positions[kv.first].line).bestmove));
                EXPECT_EQ(seen, allowed(kv.first, best)) << "best line " << best << " after " << positions[kv.first].line;
            }
            EXPECT_GE(mixed, 3);
        }

        // A book switched off is not asked.
        sendLine(engine, "setoption name OwnBook value false");
        EXPECT_GE(go(engine, "").depthLines, 1);
        sendLine(engine, "setoption name OwnBook value true");
        EXPECT_EQ(go(engine, "").depthLines, 0);

        sendLine(engine, "quit");
        EXPECT_EQ(waitForExit(engine), 0) << build;
        EXPECT_EQ(engine.errors.find("Error"), std::string::npos) << engine.errors;
    }
}

// Without a "Book File" the engine opens orvend.bin in its working directory; without that file it
// simply searches.
TEST_F(RealBook, DefaultBookInTheWorkingDirectory) {
    writeFile(dir + "/orvend.bin", readFile(bookPath));
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    for (const bool present : {true, false}) {
        if (!present) unlink((dir + "/orvend.bin").c_str());
        ASSERT_EQ(chdir(dir.c_str()), 0);
        EngineProcess engine;
        const bool started = startEngine(engine, ORVEND64_PATH);
        ASSERT_EQ(chdir(previous), 0);
        ASSERT_TRUE(started);
        const SearchOutput out = go(engine, "");
        if (present) {
            EXPECT_EQ(out.bestmove, "e2e4");  // weight 8 against d2d4's 2
            EXPECT_EQ(out.depthLines, 0);
        } else {
            EXPECT_GE(out.depthLines, 1);
        }
        sendLine(engine, "quit");
        EXPECT_EQ(waitForExit(engine), 0);
        EXPECT_EQ(engine.errors.find("Error"), std::string::npos) << engine.errors;
    }
}

}  // namespace
