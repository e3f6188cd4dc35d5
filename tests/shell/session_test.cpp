// Whole-process sessions: switches, the UCI dialogue, input handling and the position command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/engineprocess.h"

namespace {

class Session : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!canExecute(GetParam())) GTEST_SKIP() << "this machine cannot run " << GetParam();
    }
    void start(const std::vector<std::string>& args = {}) { ASSERT_TRUE(startEngine(engine, GetParam(), args)); }
    // Sends the lines, closes input and returns every output line; the engine must end with status 0.
    std::vector<std::string> runToEnd(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) sendLine(engine, line);
        closeInput(engine);
        EXPECT_EQ(waitForExit(engine), 0);
        std::vector<std::string> out;
        std::string line;
        while (nextLine(engine, line, 0)) out.push_back(line);
        return out;
    }
    std::string usage() const {
        return "\nusage: " + GetParam() + " {options} \n\n  -log FILE      log file name\n"
               "  -help          display this help message\n\n";
    }
    EngineProcess engine;
};

struct SwitchErrorCase {
    std::vector<std::string> args;
    const char* message;
};

TEST_P(Session, SwitchErrorsGiveMessageUsageAndStatus255) {
    const SwitchErrorCase cases[] = {
        {{"quiet"}, "Error in command line processing.  option expected at argument 1\n"},
        {{"-quiet", "-pgn", "x"}, "Error in command line processing.  option expected at argument 3\n"},
        {{"-cpu", "1", "stray"}, "Error in command line processing.  option expected at argument 3\n"},
        {{"-help"}, "Error. option -help not found.\n"},
        {{"-quiet", "-verbose"}, "Error. option -verbose not found.\n"},
        {{"-log"}, "Error.  No argument.\n"},
        {{"-quiet", "-cpu"}, "Error.  No argument.\n"},
    };
    for (const SwitchErrorCase& c : cases) {
        EngineProcess e;
        ASSERT_TRUE(startEngine(e, GetParam(), c.args));
        EXPECT_EQ(waitForExit(e), 255) << c.message;
        EXPECT_EQ(e.errors, std::string(c.message) + usage());
        EXPECT_EQ(e.output, "");
    }
}

TEST_P(Session, AcceptedSwitchesChangeNothing) {
    start({"-quiet", "-PGN", "-Cpu", "0"});
    EXPECT_EQ(runToEnd({"isready"}), std::vector<std::string>{"readyok"});
}

TEST_P(Session, StartsWithOnlyTheBannerAndAnswersUci) {
    start();
    std::vector<std::string> out = runToEnd({"uci", "isready"});
    bool wide = GetParam().find("Orvend64") != std::string::npos;
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[0], wide ? "id name Orvend64 2.03 DC" : "id name Orvend32 2.03 JA");
    EXPECT_EQ(out[1], "id author Brannoch, Teodric");
    std::vector<std::string> expectedOptions = {
        "option name Ponder type check default true",
        "option name Hash type spin default 64 min 0 max 4096",
        "option name OwnBook type check default true",
        "option name MultiPV type spin default 1 min 1 max 99",
        "option name Book File type string default orvend.bin",
        "option name use lmr type check default true",
        "option name null move pruning type check default true",
        "option name deterministic type check default false",
        "option name Best Line type check default true",
        "option name Red depth threshold type spin default 10 min 0 max 100",
        "option name King Safety Aggressiveness type spin default 6 min 0 max 10",
        "option name move overhead milliseconds type spin default 20 min 0 max 30000",
        "option name Drawscore type spin default -5 min -50 max 50",
        "uciok",
        "readyok",
    };
    EXPECT_EQ(std::vector<std::string>(out.begin() + 2, out.end()), expectedOptions);
    EXPECT_EQ(engine.errors, std::string("Orvend version ") + (wide ? "2.03 DC" : "2.03 JA") + "\n");
}

TEST_P(Session, ChangedOptionShowsInTheNextListing) {
    start();
    std::vector<std::string> out =
        runToEnd({"setoption name Hash value 1", "setoption name Drawscore value 500", "uci"});
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], "info string Hash table size is now 1 meg");
    auto has = [&](const std::string& line) { return std::find(out.begin(), out.end(), line) != out.end(); };
    EXPECT_TRUE(has("option name Hash type spin default 1 min 0 max 4096"));
    EXPECT_TRUE(has("option name Drawscore type spin default 500 min -50 max 50"));
}

TEST_P(Session, QuitEndsAtOnceWithStatus0) {
    start();
    sendLine(engine, "isready");
    sendLine(engine, "quit");
    sendLine(engine, "isready");  // never executed
    EXPECT_EQ(waitForExit(engine), 0);
    EXPECT_EQ(engine.output, "readyok\n");
}

TEST_P(Session, UnknownAndWrongCaseCommandsAreIgnored) {
    start();
    EXPECT_EQ(runToEnd({"ucinewgame", "debug on", "register later", "GO depth 5", "Isready", "   ", "\t",
                        "foo bar", "isready"}),
              std::vector<std::string>{"readyok"});
}

TEST_P(Session, LogRecordsEveryCommandTwice) {
    std::string logPath = temporaryPath("log");
    start({"-LOG", logPath});
    runToEnd({"isready", "nonsense here", "  "});
    std::string log = readFile(logPath);
    std::remove(logPath.c_str());
    EXPECT_NE(log.find("uci -> isready\ncmd = isready\n"), std::string::npos) << log;
    EXPECT_NE(log.find("uci -> nonsense here\ncmd = nonsense\n"), std::string::npos) << log;
    EXPECT_NE(log.find("uci ->   \n"), std::string::npos) << log;
}

TEST_P(Session, ClosedInputIsNeverReplacedByTheLog) {
    std::string logPath = temporaryPath("closed");
    FILE* f = std::fopen(logPath.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("isready\n", f);
    std::fclose(f);
    EngineProcess e;
    ASSERT_TRUE(startEngine(e, GetParam(), {"-log", logPath}, false));
    EXPECT_EQ(waitForExit(e), 0);
    EXPECT_EQ(e.output, "");
    std::remove(logPath.c_str());
}

TEST_P(Session, OverlongLineArrivesInTwoPieces) {
    start();
    // 10,000 characters: the reader hands out the first 8190 as one line and the rest as another.
    std::string first = "isready" + std::string(8190 - 7, ' ');
    std::string second = "setoption name tail value 1";
    second += std::string(10000 - first.size() - second.size(), ' ');
    sendText(engine, first + second + "\n");
    EXPECT_EQ(runToEnd({"isready"}), (std::vector<std::string>{"readyok", "info string tail not recognized", "readyok"}));
}

TEST_P(Session, BurstOfCommandsIsExecutedCompletelyInOrder) {
    start();
    // Far more lines than the ring holds, written at once: the reader has to wait for room.
    std::string burst;
    std::vector<std::string> expected;
    for (int i = 0; i < 300; i++) {
        burst += "setoption name burst" + std::to_string(i) + " value 1\n";
        expected.push_back("info string burst" + std::to_string(i) + " not recognized");
    }
    for (int i = 0; i < 200; i++) {
        burst += "isready\n";
        expected.push_back("readyok");
    }
    sendText(engine, burst);
    EXPECT_EQ(runToEnd({}), expected);
}

TEST_P(Session, EndOfInputFinishesPendingWorkThenEnds) {
    start();
    std::vector<std::string> out = runToEnd({"position startpos moves e2e4", "go depth 1", "isready"});
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), "readyok");
    bool answered = false;
    for (const std::string& line : out) answered |= line.rfind("bestmove ", 0) == 0;
    EXPECT_TRUE(answered);
}

TEST_P(Session, EndOfInputStopsSearchesWithoutAnEndOfTheirOwn) {
    for (const char* go : {"go infinite", "go ponder wtime 1000 btime 1000"}) {
        EngineProcess e;
        ASSERT_TRUE(startEngine(e, GetParam()));
        sendLine(e, "position startpos");
        sendLine(e, go);
        closeInput(e);
        EXPECT_EQ(waitForExit(e), 0) << go;
        EXPECT_NE(e.output.find("bestmove "), std::string::npos) << go;
    }
}

// The bestmove lines of an output.
std::vector<std::string> bestMoves(const std::vector<std::string>& out) {
    std::vector<std::string> found;
    for (const std::string& line : out)
        if (line.rfind("bestmove ", 0) == 0) found.push_back(line);
    return found;
}

// The rank digit of a bestmove line's from-square.
char fromRank(const std::string& bestMoveLine) { return bestMoveLine.size() > 10 ? bestMoveLine[10] : '?'; }

TEST_P(Session, RefusedPositionIsNeverSearched) {
    std::string logPath = temporaryPath("refused");
    start({"-log", logPath});
    std::vector<std::string> out = runToEnd({
        "position fen 8/8/8/8/8/8/8/K7 w - - 0 1",   // no Black king
        "go depth 3",
        "position fen 4k3/8/8/8/4R3/8/8/4K3 w - - 0 1 moves",  // Black, not to move, is in check
        "go ponder",
        "position fen 4k3/8/8/8/8/8/8/4K3",  // no side to move
        "go infinite",
        "position",  // names nothing: ignored
        "go depth 1",
        "isready",
        "position fen 4k3/8/8/8/8/8/8/4K3" + std::string(300, '0') + " w - -",  // too long to read whole
        "go depth 1",
        "position fen 4k3/8/8/8/8/8/8/4K3 b - -",
        "go depth 1",
    });
    std::string log = readFile(logPath);
    std::remove(logPath.c_str());
    std::vector<std::string> answers = bestMoves(out);
    ASSERT_EQ(answers.size(), 6u);
    for (int i = 0; i < 5; i++) EXPECT_EQ(answers[size_t(i)], "bestmove 0000");
    EXPECT_EQ(fromRank(answers[5]), '8') << answers[5];
    EXPECT_EQ(std::count(out.begin(), out.end(), "readyok"), 1);
    EXPECT_NE(log.find("position refused (each side needs exactly one king)"), std::string::npos) << log;
    EXPECT_NE(log.find("position refused (the side not to move is in check)"), std::string::npos) << log;
    EXPECT_NE(log.find("position refused (the placement is longer than 252 characters)"), std::string::npos) << log;
}

TEST_P(Session, UnknownMoveWordEndsTheMoveList) {
    std::string logPath = temporaryPath("moves");
    start({"-log", logPath});
    // Had g1f3 been played after the unknown word, Black would be to move.
    std::vector<std::string> out = runToEnd({"position startpos moves E2E4 e7e5 zz99 g1f3", "go depth 2"});
    std::string log = readFile(logPath);
    std::remove(logPath.c_str());
    std::vector<std::string> answers = bestMoves(out);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(fromRank(answers[0]) == '1' || fromRank(answers[0]) == '2') << answers[0];
    EXPECT_NE(log.find("position: zz99 is no move of the position; the list stops there"), std::string::npos) << log;
}

TEST_P(Session, CommandsDuringASearchWaitForItsEnd) {
    start();
    for (const char* line : {"position startpos", "go infinite", "position startpos moves e2e4",
                             "setoption name Hash value 1", "go depth 1", "isready"})
        sendLine(engine, line);
    std::vector<std::string> before;
    ASSERT_TRUE(waitForPrefix(engine, "readyok", &before));
    EXPECT_TRUE(bestMoves(before).empty());  // "isready" was served by the running search
    sendLine(engine, "stop");
    std::vector<std::string> out = runToEnd({});
    std::vector<std::string> answers = bestMoves(out);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(fromRank(answers[0]) == '1' || fromRank(answers[0]) == '2') << answers[0];
    EXPECT_TRUE(fromRank(answers[1]) == '7' || fromRank(answers[1]) == '8') << answers[1];
    // The held lines ran after the first bestmove, in the order they came.
    auto first = std::find(out.begin(), out.end(), answers[0]);
    auto hash = std::find(out.begin(), out.end(), "info string Hash table size is now 1 meg");
    auto second = std::find(out.begin(), out.end(), answers[1]);
    EXPECT_TRUE(first < hash && hash < second);
}

// Lines that must wait for the end of a search are never lost, however many arrive.
TEST_P(Session, FloodOfPositionsDuringASearchKeepsTheLastOne) {
    start();
    std::string burst = "position startpos\ngo infinite\n";
    for (int i = 0; i < 299; i++) burst += "position startpos\n";
    burst += "position startpos moves e2e4\ngo depth 2\n";
    sendText(engine, burst);
    std::vector<std::string> answers = bestMoves(runToEnd({}));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(fromRank(answers[1]) == '7' || fromRank(answers[1]) == '8') << answers[1];
}

TEST_P(Session, HeldPositionThatEndsTheProcessIsNeverFoldedAway) {
    start();
    for (const char* line : {"position startpos", "go infinite", "position start", "position startpos", "go depth 1"})
        sendLine(engine, line);
    ASSERT_TRUE(waitForPrefix(engine, "info depth 2"));
    sendLine(engine, "stop");
    EXPECT_EQ(waitForExit(engine), 1);
    // The infinite search answered; the held "go" never ran.
    EXPECT_NE(engine.output.find("bestmove"), std::string::npos);
    EXPECT_EQ(engine.output.find("bestmove"), engine.output.rfind("bestmove"));
    EXPECT_NE(engine.errors.find("Error here!"), std::string::npos) << engine.errors;
}

TEST_P(Session, FloodOfSearchesIsServedInFullAndIsreadyAtOnce) {
    start();
    // More waiting lines than the engine holds: "isready" behind them is still answered at once.
    std::string burst = "position startpos\ngo infinite\n";
    for (int i = 0; i < 150; i++) burst += "go depth 1\n";
    sendText(engine, burst + "isready\n");
    std::vector<std::string> before;
    ASSERT_TRUE(waitForPrefix(engine, "readyok", &before));
    EXPECT_TRUE(bestMoves(before).empty());
    EXPECT_EQ(bestMoves(runToEnd({"stop"})).size(), 151u);
}

TEST_P(Session, FloodBeyondTheInputStoreEndsASearchOnlyStopCouldEnd) {
    start();
    // Once the input store is full of lines that wait for the search, the "stop" at the end cannot be
    // read before the search ends: the infinite search stops by itself, as at the end of input, and
    // nothing is lost. The lines are long and make no reply, so that the engine never waits for its
    // output to be read while this side is still writing.
    const std::string waiting = "setoption name Ponder value false" + std::string(8150, ' ') + "\n";
    const size_t count = (size_t(18) << 20) / waiting.size();
    std::string flood;
    flood.reserve(count * waiting.size());
    for (size_t i = 0; i < count; i++) flood += waiting;
    sendText(engine, "position startpos\ngo infinite\n" + flood + "isready\nstop\n");
    std::vector<std::string> out = runToEnd({});
    EXPECT_EQ(bestMoves(out).size(), 1u);
    ASSERT_EQ(std::count(out.begin(), out.end(), "readyok"), 1);
    EXPECT_GT(std::find(out.begin(), out.end(), "readyok"), std::find(out.begin(), out.end(), bestMoves(out)[0]));
}

struct OvertakeCase {
    const char* go;
    const char* last;  // the line that ends the search (or the process)
};

// "stop", "ponderhit", "isready" and "quit" reach a search however many waiting lines stand before them
// in the input; every waiting line still runs after "bestmove", in the order it came.
TEST_P(Session, ServedCommandsOvertakeAThousandWaitingLines) {
    // A guard only: the searches last ten minutes unless a served command ends them.
    constexpr int GuardMs = 30000;
    const OvertakeCase cases[] = {
        {"go movetime 600000", "stop"},
        {"go ponder movetime 1", "ponderhit"},
        {"go movetime 600000", "quit"},
    };
    for (const OvertakeCase& c : cases) {
        EngineProcess e;
        ASSERT_TRUE(startEngine(e, GetParam()));
        // A small table keeps each option change (which clears it) cheap.
        std::string flood = std::string("setoption name Hash value 1\nposition startpos\n") + c.go + "\n";
        std::vector<std::string> replies;
        for (int i = 0; i < 1000; i++) {
            if (i % 10 == 9) {
                flood += "setoption name waiting" + std::to_string(i) + " value 1\n";
                replies.push_back("info string waiting" + std::to_string(i) + " not recognized");
            } else {
                flood += "setoption name Drawscore value " + std::to_string(i % 50) + "\n";
            }
        }
        sendText(e, flood + "isready\n");
        std::vector<std::string> before;
        ASSERT_TRUE(waitForPrefix(e, "readyok", &before, GuardMs)) << c.go;
        EXPECT_TRUE(bestMoves(before).empty()) << c.go;
        sendLine(e, c.last);
        if (std::string(c.last) == "quit") {
            EXPECT_EQ(waitForExit(e, GuardMs), 0);
            EXPECT_EQ(e.output.find("bestmove"), std::string::npos);
            continue;
        }
        ASSERT_TRUE(waitForPrefix(e, "bestmove", nullptr, GuardMs)) << c.go;
        sendLine(e, "uci");
        std::vector<std::string> after;
        ASSERT_TRUE(waitForPrefix(e, "uciok", &after, HangGuardMs)) << c.go;
        after.erase(std::remove_if(after.begin(), after.end(),
                                   [](const std::string& line) { return line.rfind("info string waiting", 0) != 0; }),
                    after.end());
        EXPECT_EQ(after, replies) << c.go;
        std::string listing = e.output.substr(e.output.rfind("id name"));
        EXPECT_NE(listing.find("option name Drawscore type spin default 48 min -50 max 50"), std::string::npos) << c.go;
        closeInput(e);
        EXPECT_EQ(waitForExit(e), 0) << c.go;
    }
}

struct OutOfRangeCase {
    std::string line;
    std::string shows;  // the line the next "uci" listing must hold, when there is one to check
};

// A number that does not fit its variable is read as the nearest value it holds, and never switches
// off another limit of the same command: every search below ends by a limit it was given.
TEST_P(Session, NumbersOutOfRangeNeverSwitchAnotherLimitOff) {
    const std::string huge = "99999999999999999999", negative = "-" + huge;
    std::vector<OutOfRangeCase> cases;
    for (const char* keyword : {"nodes", "wtime", "btime", "winc", "binc", "movestogo", "depth"})
        for (const std::string& value : {huge, negative, std::string("x")})
            cases.push_back({std::string("go ") + keyword + " " + value + " movetime 300", ""});
    for (const std::string& value : {huge, negative, std::string("x")})
        cases.push_back({"go movetime " + value + " depth 5", ""});
    const std::string int32Max = "2147483647", int32Min = "-2147483648";
    const struct {
        const char* name;
        const char* listing;  // up to the value
        const char* tail;     // after it
        std::string values[3];  // as listed after the huge, the negative and the non-numeric value
    } options[] = {
        {"MultiPV", "option name MultiPV type spin default ", " min 1 max 99", {"99", "1", "1"}},
        {"Red depth threshold", "option name Red depth threshold type spin default ", " min 0 max 100",
         {int32Max, int32Min, "0"}},
        {"King Safety Aggressiveness", "option name King Safety Aggressiveness type spin default ", " min 0 max 10",
         {int32Max, int32Min, "0"}},
        {"move overhead milliseconds", "option name move overhead milliseconds type spin default ",
         " min 0 max 30000", {int32Max, int32Min, "0"}},
        {"Drawscore", "option name Drawscore type spin default ", " min -50 max 50", {int32Max, int32Min, "0"}},
    };
    for (const auto& option : options) {
        const std::string values[3] = {huge, negative, "x"};
        for (int i = 0; i < 3; i++)
            cases.push_back({std::string("setoption name ") + option.name + " value " + values[i],
                             option.listing + option.values[i] + option.tail});
    }
    // A size beyond the range (4 GB to allocate) is the HashLimit test's.
    for (const char* value : {"-99999999999999999999", "x"})
        cases.push_back({std::string("setoption name Hash value ") + value,
                         "option name Hash type spin default 0 min 0 max 4096"});

    start();
    sendLine(engine, "position startpos");
    for (const OutOfRangeCase& c : cases) {
        SCOPED_TRACE(c.line);
        sendLine(engine, c.line);
        if (c.line.rfind("go ", 0) != 0) {
            sendLine(engine, "uci");
            std::vector<std::string> listing;
            ASSERT_TRUE(waitForPrefix(engine, "uciok", &listing));
            EXPECT_NE(std::find(listing.begin(), listing.end(), c.shows), listing.end());
            // The clock still ends a search after the option's change.
            sendLine(engine, "go wtime 1000 btime 1000");
        }
        // A guard only: each search has a limit of 0.3 seconds or a few plies.
        ASSERT_TRUE(waitForPrefix(engine, "bestmove", nullptr, 20000));
    }
    closeInput(engine);
    EXPECT_EQ(waitForExit(engine), 0);
}

TEST_P(Session, QuitEndsARunningSearch) {
    start();
    sendLine(engine, "position startpos");
    sendLine(engine, "go infinite");
    ASSERT_TRUE(waitForPrefix(engine, "info depth 2"));
    sendLine(engine, "quit");
    EXPECT_EQ(waitForExit(engine), 0);
    EXPECT_EQ(engine.output.find("bestmove"), std::string::npos);
}

struct FatalCase {
    const char* command;
    const char* message;
};

TEST_P(Session, FatalPositionErrorsEndWithStatus1) {
    const FatalCase cases[] = {
        {"position start", "Error here!\n"},
        {"position FEN 8/8/8/8/8/8/8/K6k w - -", "Error here!\n"},
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R x KQkq - 0 1", "Error in ctm for fen \"r3k2r/8/8/8/8/8/8/R3K2R x KQkq -\""},
    };
    for (const FatalCase& c : cases) {
        EngineProcess e;
        ASSERT_TRUE(startEngine(e, GetParam()));
        sendLine(e, c.command);
        sendLine(e, "isready");
        EXPECT_EQ(waitForExit(e), 1) << c.command;
        EXPECT_EQ(e.output, "") << c.command;
        EXPECT_NE(e.errors.find(c.message), std::string::npos) << e.errors;
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, Session, ::testing::ValuesIn(engineBuilds()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param.find("Orvend32") != std::string::npos ? std::string("Orvend32")
                                                                                      : std::string("Orvend64");
                         });

}  // namespace
