// Killer and history tables: the update rules, the halving of the counters and the clears.
#include <gtest/gtest.h>

#include "search/history.h"

namespace {

TEST(KillerTable, NewMoveShiftsOldKillerDownAndRepeatDoesNot) {
    static KillerTable table;
    clearKillers(table);
    const Move a = makeMoveCode(12, 28), b = makeMoveCode(6, 21), c = makeMoveCode(1, 18);

    struct Step { Move m; Move killer1, killer2; };
    const Step steps[] = {
        {a, a, 0},
        {a, a, 0},  // the same move again keeps killer 2
        {b, b, a},
        {c, c, b},
        {b, b, c},
    };
    for (const Step& s : steps) {
        updateKillers(table, 7, s.m);
        EXPECT_EQ(table.killer1[7], s.killer1);
        EXPECT_EQ(table.killer2[7], s.killer2);
    }
    // Other plies are untouched, the last ply is usable and plies outside the table are ignored.
    EXPECT_EQ(table.killer1[6], 0u);
    EXPECT_EQ(table.killer1[8], 0u);
    updateKillers(table, KillerPlies - 1, a);
    EXPECT_EQ(table.killer1[KillerPlies - 1], a);
    updateKillers(table, KillerPlies, a);
    updateKillers(table, -1, a);

    clearKillers(table);
    for (int ply = 0; ply < KillerPlies; ply++) {
        ASSERT_EQ(table.killer1[ply], 0u);
        ASSERT_EQ(table.killer2[ply], 0u);
    }
}

QuietList makeList(std::initializer_list<QuietEntry> entries) {
    QuietList list{};
    for (const QuietEntry& e : entries) addQuietMove(list, e.pieceType, e.from, e.to);
    return list;
}

TEST(HistoryTable, EveryQuietMoveIsTriedAndOnlyTheCreditedOneGood) {
    static HistoryTable table;
    clearHistory(table);
    QuietList list = makeList({{Knight, 6, 21}, {Pawn, 12, 28}, {Bishop, 5, 26}});

    updateHistory(table, White, list, 2, 7);  // bonus 7 / 2 = 3
    EXPECT_EQ(table.cells[White][Knight][21].tried, 3u);
    EXPECT_EQ(table.cells[White][Knight][21].good, 0u);
    EXPECT_EQ(table.cells[White][Pawn][28].tried, 3u);
    EXPECT_EQ(table.cells[White][Bishop][26].tried, 3u);
    EXPECT_EQ(table.cells[White][Bishop][26].good, 3u);
    EXPECT_EQ(table.cells[Black][Bishop][26].tried, 0u);  // the other side's cells stay

    // No credited move (index -1): only tried grows.
    updateHistory(table, White, list, -1, 4);
    EXPECT_EQ(table.cells[White][Bishop][26].tried, 5u);
    EXPECT_EQ(table.cells[White][Bishop][26].good, 3u);

    // The ratio is good * 16384 / (tried + 1), rounded down.
    EXPECT_EQ(historyRatio(table, White, Bishop, 26), 3u * 16384u / 6u);
    EXPECT_EQ(historyRatio(table, White, Knight, 21), 0u);
    EXPECT_EQ(historyRatio(table, Black, King, 63), 0u);

    clearHistory(table);
    EXPECT_EQ(table.cells[White][Bishop][26].tried, 0u);
    EXPECT_EQ(table.cells[White][Bishop][26].good, 0u);
}

TEST(HistoryTable, CountersAreHalvedOnceTriedExceedsTheLimit) {
    static HistoryTable table;
    clearHistory(table);
    QuietList list = makeList({{Rook, 0, 3}});
    HistoryEntry& e = table.cells[Black][Rook][3];

    struct Step { int depth; uint64_t tried, good; };
    const Step steps[] = {
        {24, 12, 12},
        {26, 25, 25},  // exactly 25 is not above the limit
        {2, 13, 13},   // 26 is: both halved
        {40, 16, 16},  // 33 -> 16
    };
    for (const Step& s : steps) {
        updateHistory(table, Black, list, 0, s.depth);
        EXPECT_EQ(e.tried, s.tried) << "depth " << s.depth;
        EXPECT_EQ(e.good, s.good) << "depth " << s.depth;
    }
    // A move that was tried but never good sees its good count halved along with tried.
    updateHistory(table, Black, list, -1, 20);  // 26 -> 13, good 16 -> 8
    EXPECT_EQ(e.tried, 13u);
    EXPECT_EQ(e.good, 8u);
    EXPECT_LT(historyRatio(table, Black, Rook, 3), HistoryScale);
}

TEST(HistoryTable, RepeatedCellsInOneListAccumulateInListOrder) {
    static HistoryTable table;
    clearHistory(table);
    // Two different moves of a knight onto the same square share a cell.
    QuietList list = makeList({{Knight, 1, 18}, {Knight, 33, 18}, {Knight, 1, 18}});
    updateHistory(table, White, list, 1, 30);  // bonus 15: 15; 30 halved to 15 (good 7); 30 halved to 15 (good 3)
    EXPECT_EQ(table.cells[White][Knight][18].tried, 15u);
    EXPECT_EQ(table.cells[White][Knight][18].good, 3u);
}

TEST(HistoryTable, ShallowNodesGiveNoBonusAndAFullListIgnoresMore) {
    static HistoryTable table;
    clearHistory(table);
    QuietList list{};
    for (int i = 0; i < QuietListSize + 10; i++) addQuietMove(list, Queen, i & 63, (i * 7) & 63);
    EXPECT_EQ(list.count, QuietListSize);

    updateHistory(table, White, list, 0, 1);
    EXPECT_EQ(table.cells[White][Queen][0].tried, 0u);
}

TEST(HistoryTable, ACellLeftAboveTheLimitIsHalvedEvenWithoutABonus) {
    static HistoryTable table;
    clearHistory(table);
    QuietList list = makeList({{Knight, 1, 18}});
    HistoryEntry& e = table.cells[White][Knight][18];
    updateHistory(table, White, list, 0, 110);  // bonus 55, halved once to 27: still above 25
    EXPECT_EQ(e.tried, 27u);
    EXPECT_EQ(e.good, 27u);
    updateHistory(table, White, list, 0, 1);  // no bonus, but 27 exceeds the limit
    EXPECT_EQ(e.tried, 13u);
    EXPECT_EQ(e.good, 13u);
}

}  // namespace
