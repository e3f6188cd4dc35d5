// Line splitting, command hashing, the reading of "go" and the game history built by "position".
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/fen.h"
#include "shell/gamecommands.h"
#include "shell/log.h"
#include "shell/uci.h"
#include "support/fixtures.h"

namespace {

// Splits a command the way the interpreter does; the words point into buffer.
struct Command {
    // The text is copied because tokenizeLine writes terminators into what it splits, and the
    // added zero ends the last word. The words point into this object's own buffer, so a copied
    // Command would still point into the original.
    explicit Command(const std::string& text) : buffer(text.begin(), text.end()) {
        buffer.push_back(0);
        count = tokenizeLine(buffer.data(), words.data());
    }
    std::vector<char> buffer;
    // One entry more than the tokenizer may fill, all null at first, so a write past the limit
    // shows up as a non-null last entry.
    std::vector<char*> words = std::vector<char*>(MaxWords + 1, nullptr);
    int count = 0;
};

// Copies the words into strings before the Command, and the buffer they point into, goes away.
std::vector<std::string> wordsOf(const std::string& text) {
    Command c(text);
    return std::vector<std::string>(c.words.begin(), c.words.begin() + c.count);
}

TEST(TokenizeLine, SplitsAtEverySeparatorKind) {
    EXPECT_EQ(wordsOf("go depth 5"), (std::vector<std::string>{"go", "depth", "5"}));
    // Leading, trailing and repeated separators of mixed kinds must not produce empty words.
    EXPECT_EQ(wordsOf("  go\t\tdepth \r\n5\n"), (std::vector<std::string>{"go", "depth", "5"}));
    EXPECT_EQ(wordsOf("setoption name Book File value x.bin"),
              (std::vector<std::string>{"setoption", "name", "Book", "File", "value", "x.bin"}));
    EXPECT_TRUE(wordsOf("").empty());
    EXPECT_TRUE(wordsOf(" \t\r\n ").empty());
}

TEST(TokenizeLine, WritesTerminatorsInPlace) {
    char text[] = "ab c\td";
    char* words[MaxWords];
    ASSERT_EQ(tokenizeLine(text, words), 3);
    // memcmp looks past the embedded zeros: the seven bytes are "ab", "c" and "d", each with its
    // terminator. The second word starts at offset 3, inside the caller's own array.
    EXPECT_EQ(0, memcmp(text, "ab\0c\0d", 7));
    EXPECT_EQ(words[1], text + 3);
}

TEST(TokenizeLine, StopsCountingAtTheWordLimit) {
    std::string text;
    for (int i = 0; i < MaxWords + 50; i++) text += "w ";
    Command c(text);
    EXPECT_EQ(c.count, MaxWords);
    EXPECT_EQ(c.words[MaxWords], nullptr);  // nothing written past the limit
}

TEST(Djb2Hash, UsesSignedBytes) {
    EXPECT_EQ(djb2Hash(""), 5381u);
    EXPECT_EQ(djb2Hash("uci"), 193507782u);
    // Each step multiplies the hash by 33 and adds the byte. Byte 0xe9 counts as -23 when signed,
    // where an unsigned reading would add 233 and give another hash.
    EXPECT_EQ(djb2Hash("\xe9"), 5381u * 33u - 23u);
}

// One "go" command and everything it must leave behind. Commands give times in milliseconds, while
// the expected values are in seconds: "winc 1000" is 1 and "binc 250" is 0.25.
struct GoCase {
    const char* command;
    double wtime, btime, winc, binc;
    int movestogo;
    double movetime;
    int depth;
    bool infinite;
    const char* searchMoves;
    uint64_t nodeLimit;
    int pondering;
};

// All bits set, the largest 64-bit count, stands for no node limit. Read as unsigned, -5 is four
// below it, hence NoLimit - 4 in the table.
constexpr uint64_t NoLimit = ~0ULL;

TEST(GoLimits, ReadsEveryKeyword) {
    // Clocks and increments are raised to zero, but movetime and depth keep a negative sign; depth
    // is capped only from above, at 99. In "go wtime depth 7" the word "depth" is used up as the
    // clock's value, so 7 is left as an unknown word and depth stays 0.
    const GoCase cases[] = {
        {"go", 0, 0, 0, 0, 0, 0, 0, false, "", NoLimit, 0},
        {"go wtime 60000 btime 30500 winc 1000 binc 250", 60, 30.5, 1, 0.25, 0, 0, 0, false, "", NoLimit, 0},
        {"go movestogo 10 movetime 1500 depth 6", 0, 0, 0, 0, 10, 1.5, 6, false, "", NoLimit, 0},
        {"go infinite ponder nodes 5000", 0, 0, 0, 0, 0, 0, 0, true, "", 5000, 1},
        // Negative clocks (some front ends send them once time has run out) count as zero.
        {"go wtime -150 btime -1 winc -5 binc -99999999999", 0, 0, 0, 0, 0, 0, 0, false, "", NoLimit, 0},
        // A negative node count is stored as unsigned: beyond any search. A negative move count is none.
        {"go nodes -5 movestogo -2", 0, 0, 0, 0, 0, 0, 0, false, "", NoLimit - 4, 0},
        // Numbers beyond 64 bits read as the nearest 64-bit value, never wrapped.
        {"go nodes -99999999999999999999", 0, 0, 0, 0, 0, 0, 0, false, "", uint64_t(1) << 63, 0},
        {"go nodes 99999999999999999999 wtime 99999999999999999999", 9223372036854775.807, 0, 0, 0, 0, 0, 0, false,
         "", uint64_t(INT64_MAX), 0},
        {"go movetime 99999999999999999999 depth -99999999999999999999 movestogo x", 0, 0, 0, 0, 0,
         9223372036854775.807, INT_MIN, false, "", NoLimit, 0},
        {"go movetime -99999999999999999999 btime x", 0, 0, 0, 0, 0, -9223372036854775.808, 0, false, "", NoLimit, 0},
        {"go movestogo 99999999999", 0, 0, 0, 0, INT_MAX, 0, 0, false, "", NoLimit, 0},
        {"go depth 100", 0, 0, 0, 0, 0, 0, 99, false, "", NoLimit, 0},
        {"go depth 99999999999999", 0, 0, 0, 0, 0, 0, 99, false, "", NoLimit, 0},
        {"go depth -3", 0, 0, 0, 0, 0, 0, -3, false, "", NoLimit, 0},
        {"go movetime -20", 0, 0, 0, 0, 0, -0.02, 0, false, "", NoLimit, 0},
        {"go searchmoves e2e4 d2d4 depth 6", 0, 0, 0, 0, 0, 0, 6, false, "e2e4 d2d4 ", NoLimit, 0},
        {"go searchmoves e2e4 ponder g1f3", 0, 0, 0, 0, 0, 0, 0, false, "e2e4 ", NoLimit, 1},
        {"go searchmoves", 0, 0, 0, 0, 0, 0, 0, false, "", NoLimit, 0},
        // Unknown words and wrong case are skipped; a value word is taken whatever it says.
        {"go mate 3 DEPTH 5", 0, 0, 0, 0, 0, 0, 0, false, "", NoLimit, 0},
        {"go wtime depth 7", 0, 0, 0, 0, 0, 0, 0, false, "", NoLimit, 0},
        {"go wtime +2500x", 2.5, 0, 0, 0, 0, 0, 0, false, "", NoLimit, 0},
        // A keyword standing last has no value to read.
        {"go depth", 0, 0, 0, 0, 0, 0, 0, false, "", NoLimit, 0},
        {"go infinite btime", 0, 0, 0, 0, 0, 0, 0, true, "", NoLimit, 0},
        {"go nodes", 0, 0, 0, 0, 0, 0, 0, false, "", NoLimit, 0},
    };
    for (const GoCase& c : cases) {
        SCOPED_TRACE(c.command);
        // Both globals start from values that a plain "go" must reset. searchLimits is not cleared
        // here either, so each case also shows that nothing remains from the one before.
        nodeLimit = 7;
        pondering = 1;
        Command cmd(c.command);
        readGoLimits(cmd.words.data(), cmd.count);
        EXPECT_DOUBLE_EQ(searchLimits.wtime, c.wtime);
        EXPECT_DOUBLE_EQ(searchLimits.btime, c.btime);
        EXPECT_DOUBLE_EQ(searchLimits.winc, c.winc);
        EXPECT_DOUBLE_EQ(searchLimits.binc, c.binc);
        EXPECT_EQ(searchLimits.movestogo, c.movestogo);
        EXPECT_DOUBLE_EQ(searchLimits.movetime, c.movetime);
        EXPECT_EQ(searchLimits.depth, c.depth);
        EXPECT_EQ(searchLimits.infinite, c.infinite);
        // Every accepted move is followed by a space, the last one too. The list ends at the first
        // word that is no move: after "ponder", g1f3 is no longer collected.
        EXPECT_STREQ(searchLimits.searchMoves, c.searchMoves);
        EXPECT_EQ(nodeLimit, c.nodeLimit);
        EXPECT_EQ(pondering, c.pondering);
    }
}

TEST(GoLimits, SearchMovesListNeverOverrunsItsBuffer) {
    std::string text = "go searchmoves";
    for (int i = 0; i < 2000; i++) text += " e2e4";
    Command cmd(text);
    readGoLimits(cmd.words.data(), cmd.count);
    // Far more moves are offered than a command needs, though no more than MaxWords words reach
    // the reader. A length strictly below the size leaves room for the terminator.
    EXPECT_LT(strlen(searchLimits.searchMoves), sizeof searchLimits.searchMoves);
}

// The outcome is read from the globals gameHistory, gamePly and gameRootValid. They last until the
// next position command, so a test that leaves a refused position restores the start position for
// those after it.
void runPosition(const std::string& text) {
    Command cmd(text);
    positionCommand(cmd.words.data(), cmd.count);
}

// Squares count from a1 = 0 along the rank and then upwards, file + 8 * rank: e2 is 12, e4 is 28
// and e5 is 36.
bool pieceOn(const Position& p, int colour, int type, int square) { return (p.pieces[colour][type] >> square) & 1; }

TEST(PositionCommand, PlaysTheMoveListIntoTheHistory) {
    runPosition("position startpos moves e2e4 E7E5");
    ASSERT_TRUE(gameRootValid);
    // gamePly is the index of the latest position: entry 0 is the root and entry n the position
    // after n moves, each linked to its predecessor through parent. The upper-case E7E5 counts as
    // a move like any other.
    ASSERT_EQ(gamePly, 2);
    EXPECT_TRUE(pieceOn(gameHistory[2], Black, Pawn, 36));
    EXPECT_TRUE(pieceOn(gameHistory[2], White, Pawn, 28));
    EXPECT_EQ(gameHistory[2].parent, &gameHistory[1]);
    EXPECT_EQ(gameHistory[1].parent, &gameHistory[0]);
    EXPECT_EQ(sideToMove(gameHistory[2]), White);

    runPosition("position startpos moves f2f3 e7e5 g2g4 d8h4");
    ASSERT_EQ(gamePly, 4);
    EXPECT_EQ(gameHistory[4].inCheck, 1u);
    EXPECT_EQ(gameHistory[3].inCheck, 0u);

    runPosition("position startpos");
    // A new command starts the history afresh, so the four moves of the previous game are gone and
    // the e2 pawn is back on 12.
    EXPECT_EQ(gamePly, 0);
    EXPECT_TRUE(pieceOn(gameHistory[0], White, Pawn, 12));
}

TEST(PositionCommand, FenUsesOnlyItsFirstFourFields) {
    runPosition("position fen 8/8/8/8/8/8/8/K6k w - - 0 1 moves a1a2");
    ASSERT_TRUE(gameRootValid);
    ASSERT_EQ(gamePly, 1);
    EXPECT_TRUE(pieceOn(gameHistory[1], White, King, 8));

    // Castling and en-passant fields may be left out; a word "moves" ends the FEN early.
    runPosition("position fen 4k3/8/8/8/8/8/8/4K2R w moves e1g1");
    ASSERT_TRUE(gameRootValid);
    EXPECT_EQ(gamePly, 0);  // no castling right was given, so e1g1 is no move here
    runPosition("position fen 4k3/8/8/8/8/8/8/4K2R w K moves e1g1");
    ASSERT_EQ(gamePly, 1);
    // Castling is given as the king's move alone; the rook's arrival on f1, square 5, shows that
    // both pieces moved.
    EXPECT_TRUE(pieceOn(gameHistory[1], White, Rook, 5));
}

TEST(PositionCommand, MoveListStopsAtAWordThatIsNoMove) {
    const char* commands[] = {
        "position startpos moves e2e4 e7e5 e2e4 d7d5",  // e2 is empty by then
        "position startpos moves e2e4 e7e5 zz99 d2d4",
        "position startpos moves e2e4 e7e5 e7e5",       // the wrong side's move
        "position startpos moves e2e4 e7e5 e1e1",
        "position startpos moves e2e4 e7e5 e2e4q",
    };
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        runPosition(command);
        EXPECT_TRUE(gameRootValid);
        // The two good moves are kept and nothing after the bad word is tried. After zz99 the move
        // d2d4 would be legal, so skipping the word instead of stopping would give 3.
        EXPECT_EQ(gamePly, 2);
    }
}

TEST(PositionCommand, MoveListStopsAtAMoveIntoCheck) {
    // The e2 knight is pinned against its king by the e8 rook: moving it is pseudo-legal only.
    runPosition("position fen 4r1k1/8/8/8/8/8/4N3/4K3 w - - moves e2c3 g8g7");
    EXPECT_TRUE(gameRootValid);
    EXPECT_EQ(gamePly, 0);
    // The same position with legal moves only: once the king has left the e-file, the rook takes
    // the knight, the king takes back, and all five moves are played.
    runPosition("position fen 4r1k1/8/8/8/8/8/4N3/4K3 w - - moves e1d1 e8e2 d1e2 g8g7 e2d3");
    EXPECT_EQ(gamePly, 5);
    // Here the king itself steps onto the d-file, which the d1 rook attacks. The very first move
    // fails, so the root stays the current position.
    runPosition("position fen 4k3/8/8/8/8/8/8/3RK3 b - - moves e8d8 e1e2");
    EXPECT_EQ(gamePly, 0);
}

TEST(PositionCommand, RefusesPositionsThatMustNotBeSearched) {
    // These are, in order, a missing king, two white kings, a pawn on the last rank, the side not
    // to move in check, an empty FEN, and two without a side to move. In the last one "moves" ends
    // the FEN before that field.
    const char* commands[] = {
        "position fen 8/8/8/8/8/8/8/K7 w - - 0 1",
        "position fen k7/8/8/8/8/8/8/KK6 w - -",
        "position fen k6P/8/8/8/8/8/8/K7 w - -",
        "position fen 4k3/8/8/8/4R3/8/8/4K3 w - - moves e1d1",
        "position fen",
        "position fen 4k3/8/8/8/8/8/8/4K3",
        "position fen 4k3/8/8/8/8/8/8/4K3 moves e1d1",
    };
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        // A valid game is set up before each refusal, so the invalid root and ply 0 must come from
        // the refused command and not from an earlier one.
        runPosition("position startpos moves e2e4");
        runPosition(command);
        EXPECT_FALSE(gameRootValid);
        EXPECT_EQ(gamePly, 0);
    }
    runPosition("position startpos");
    EXPECT_TRUE(gameRootValid);
}

TEST(PositionCommand, LogsTheRealReasonOfEveryRefusal) {
    // Zeros add nothing to the square index, so this placement would name a sound position; it is
    // too long to parse without cutting off the side to move, and the engine must stay usable.
    const std::string longPlacement = "4k3/8/8/8/8/8/8/4K3" + std::string(240, '0');
    struct Case {
        std::string command;
        const char* logged;
    };
    // longPlacement has 19 + 240 = 259 characters, over the limit of 252. The ten white queens
    // would need nine promotions from eight pawns.
    const Case cases[] = {
        {"position fen " + longPlacement + " w - -", "position refused (the placement is longer than 252 characters)"},
        {"position fen 4k3/8/8/8/8/8/8/4K3/R7 w - -", "position refused (a piece stands beyond the board)"},
        {"position fen 4k3/8/8/8/8/8/8/3KK3 w - -", "position refused (each side needs exactly one king)"},
        {"position fen QQQQQQQQ/QQ6/8/8/8/8/8/k3K3 b - -", "position refused (more pieces than a game can reach)"},
        {"position fen 4k3/8/8/8/8/8/8/4R1K1 w - -", "position refused (the side not to move is in check)"},
    };
    FILE* saved = logFile;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.substr(0, 60));
        // A fresh file for each case keeps an earlier refusal's message from satisfying the search
        // below.
        logFile = std::tmpfile();
        ASSERT_NE(logFile, nullptr);
        runPosition("position startpos moves e2e4");
        runPosition(c.command);
        const std::string log = takeCapturedLog(saved);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(gamePly, 0);
    }
    // The placement just below the limit is read whole and is playable.
    runPosition("position fen " + longPlacement.substr(0, 252) + " b - - moves e8d8");
    EXPECT_TRUE(gameRootValid);
    EXPECT_EQ(gamePly, 1);
    EXPECT_EQ(sideToMove(gameHistory[0]), Black);  // its side letter survived
    runPosition("position startpos");
}

TEST(PositionCommand, WithoutARootIsIgnored) {
    runPosition("position startpos moves e2e4");
    // A bare "position" leaves the current game as it was, unlike "position fen" without fields,
    // which invalidates the root.
    runPosition("position");
    EXPECT_TRUE(gameRootValid);
    EXPECT_EQ(gamePly, 1);
}

TEST(GoCommand, RefusedPositionAnswersWithoutSearching) {
    runPosition("position fen 8/8/8/8/8/8/8/K7 w - - 0 1");
    Command go("go ponder depth 5");
    testing::internal::CaptureStdout();
    goCommand(go.words.data(), go.count);
    // The whole output is compared, so not even an info line may appear. The limits are still
    // read, as depth 5 shows, but pondering is back at 0 and the answer does not wait for
    // "ponderhit".
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bestmove 0000\n");
    EXPECT_EQ(pondering, 0);
    EXPECT_EQ(searchLimits.depth, 5);
    runPosition("position startpos");
}

}  // namespace
