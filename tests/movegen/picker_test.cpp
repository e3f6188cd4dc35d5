// Staged move picker: stage order, ordering keys, memory moves, held-back losing moves, and
// complete output over positions reached by random play.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/queries.h"
#include "movegen/evasions.h"
#include "movegen/generate.h"
#include "movegen/picker.h"
#include "movegen/see.h"
#include "search/history.h"
#include "support/randomplay.h"
#include "support/fixtures.h"

namespace {

// The code of a move written as text; the kind is taken from the full generator when it knows the
// move, otherwise the move is read as a plain one.
Move code(const Position& p, const std::string& t) {
    Move all[MaxMoves];
    const int n = generateAll(p, all);
    for (int i = 0; i < n; i++)
        if (text(all[i]) == t) return all[i];
    return makeMoveCode((t[0] - 'a') + 8 * (t[1] - '1'), (t[2] - 'a') + 8 * (t[3] - '1'));
}

std::vector<std::string> pickAll(const Position& p, int kind, Move hash = 0, Move k1 = 0, Move k2 = 0) {
    static MovePicker picker;  // large: keep it off the test's stack
    initPicker(picker, p, kind, hash, k1, k2);
    std::vector<std::string> out;
    for (Move m; (m = nextMove(picker)) != 0;) {
        EXPECT_EQ(m >> 16, 0u) << "ordering key leaked";
        out.push_back(text(m));
        if (out.size() > 600) break;
    }
    EXPECT_EQ(nextMove(picker), 0u) << "an exhausted picker stays exhausted";
    return out;
}

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

void setHistory(int side, int type, int to, uint64_t good, uint64_t tried) {
    historyTable.cells[side][type][to] = HistoryEntry{good, tried};
}

// White to move. Captures: d4xe5 (pawn takes defended queen, key 158), g7xh8 promoting (126),
// Qxa7 (undefended rook, 118), Qxc6 (defended pawn, losing), and the promotions g7g8.
const char* const MainFen = "4k2n/rp4P1/2p2p2/4q3/Q2P4/8/7P/6K1 w - - 0 1";

TEST(MovePicker, MainSearchOrderRunsHashCapturesKillersQuietsThenLosingCaptures) {
    clearHistory(historyTable);
    const Position p = fromFen(MainFen);
    setHistory(White, Queen, 3, 10, 10);  // Qa4-d1 best
    setHistory(White, King, 7, 5, 10);    // Kg1-h1 next

    // The rest of the quiet moves keep the generator's order; the hash move and killers are not repeated.
    Move quiets[MaxMoves];
    const int n = generateQuiets(p, quiets);
    std::vector<std::string> rest;
    for (int i = 0; i < n; i++) {
        const std::string t = text(quiets[i]);
        if (t != "h2h3" && t != "g1f2" && t != "d4d5" && t != "a4d1" && t != "g1h1") rest.push_back(t);
    }
    EXPECT_EQ(pickAll(p, PickAll, code(p, "h2h3"), code(p, "g1f2"), code(p, "d4d5")),
              concat({{"h2h3"},
                      {"d4e5", "g7h8q", "g7h8n", "a4a7", "g7g8q", "g7g8n"},
                      {"g1f2", "d4d5"},
                      {"a4d1", "g1h1"},
                      rest,
                      {"a4c6"}}));
    clearHistory(historyTable);
}

TEST(MovePicker, QuiescenceKindsNeverHandOutLosingMoves) {
    clearHistory(historyTable);
    const Position p = fromFen(MainFen);
    const std::vector<std::string> captures{"d4e5", "g7h8q", "g7h8n", "a4a7", "g7g8q", "g7g8n"};
    EXPECT_EQ(pickAll(p, PickCaptures), captures);
    // A hash move comes first and is not repeated among the captures.
    EXPECT_EQ(pickAll(p, PickCaptures, code(p, "a4a7")),
              (std::vector<std::string>{"a4a7", "d4e5", "g7h8q", "g7h8n", "g7g8q", "g7g8n"}));

    // Quiet checks follow the captures, knight checks first; the knight check onto f6 (taken by
    // the pawn) is losing and never handed out. c6c7 discovers the bishop's check.
    const Position q = fromFen("4k3/4p3/2P5/7N/B7/1r6/8/7K w - - 0 1");
    EXPECT_EQ(pickAll(q, PickCapturesChecks, 0, code(q, "h1g1"), code(q, "h1g2")),
              (std::vector<std::string>{"a4b3", "h5g7", "c6c7"}));
    EXPECT_EQ(pickAll(q, PickCaptures), (std::vector<std::string>{"a4b3"}));
}

TEST(MovePicker, EvasionOrderIsPromotionsCapturesQuietEvasionsThenLosingOnes) {
    clearHistory(historyTable);
    // White king h8 checked by the rook on a8.
    const Position p = fromFen("r6K/1PN5/8/3B4/8/7k/8/R7 w - - 0 1");
    setHistory(White, King, 54, 20, 20);  // Kg7 preferred among the quiet evasions
    EXPECT_EQ(pickAll(p, PickEvasions),
              (std::vector<std::string>{"b7a8q", "b7a8n", "b7b8q",  // promotions, capturing or blocking
                                        "c7a8", "a1a8",             // captures of the checker by key
                                        "h8g7", "h8h7", "d5g8",     // quiet evasions by history
                                        "h8g8", "c7e8"}));          // into the rook's fire: last
    // With a hash move and killers: the killers are ignored by this kind, the hash move comes first.
    EXPECT_EQ(pickAll(p, PickEvasions, code(p, "d5g8"), code(p, "h8h7"), code(p, "h8g7")),
              (std::vector<std::string>{"d5g8", "b7a8q", "b7a8n", "b7b8q", "c7a8", "a1a8", "h8g7", "h8h7",
                                        "h8g8", "c7e8"}));
    clearHistory(historyTable);

    // Checked by a pawn that has just advanced two squares: the knight takes before the king (the
    // cheaper attacker first, though the king's capture is written first), then en passant. The
    // king's capture is written twice (king moves, then captures of the checker) and handed out twice.
    const Position q = fromFen("4k3/8/8/3pP3/1N2K3/8/8/8 w - d6 0 1");
    EXPECT_EQ(pickAll(q, PickEvasions), (std::vector<std::string>{"b4d5", "e4d5", "e4d5", "e5d6", "e4d3", "e4e3",
                                                                  "e4f3", "e4d4", "e4f4", "e4f5"}));
    // As the hash move it comes first, once: the evasion stage skips both written copies.
    EXPECT_EQ(pickAll(q, PickEvasions, code(q, "e4d5")),
              (std::vector<std::string>{"e4d5", "b4d5", "e5d6", "e4d3", "e4e3", "e4f3", "e4d4", "e4f4", "e4f5"}));
}

TEST(MovePicker, MemoryMovesAreCheckedBeforeTheyAreHandedOut) {
    clearHistory(historyTable);
    const Position p = fromFen(MainFen);
    const std::vector<std::string> captures{"d4e5", "g7h8q", "g7h8n", "a4a7", "g7g8q", "g7g8n"};
    struct Case { const char* name; const char *hash, *killer1, *killer2; std::vector<std::string> start; };
    const Case cases[] = {
        // A move of another position with the same key: skipped, the captures still run.
        {"foreign hash", "e2e4", "", "", captures},
        // A killer equal to the hash move is handed out again in its own stage.
        {"killer = hash", "h2h3", "h2h3", "", concat({{"h2h3"}, captures, {"h2h3"}})},
        // A killer that cannot be played here (blocked pawn, empty square) is skipped.
        {"stale killers", "", "d4d6", "b1c3", captures},
        {"hash capture", "a4a7", "g1h1", "",
         {"a4a7", "d4e5", "g7h8q", "g7h8n", "g7g8q", "g7g8n", "g1h1"}},
    };
    for (const Case& c : cases) {
        auto move = [&](const char* t) { return *t ? code(p, t) : Move(0); };
        std::vector<std::string> out = pickAll(p, PickAll, move(c.hash), move(c.killer1), move(c.killer2));
        ASSERT_GE(out.size(), c.start.size()) << c.name;
        EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + c.start.size()), c.start) << c.name;
    }

    // An en-passant code is never taken from memory: the capture comes from the captures stage,
    // behind the knight's captures (keys 124 and 28) and before the promotions (key -2).
    const Position q = fromFen("4k3/1P6/8/3pP3/r7/2N5/8/4K3 w - d6 0 1");
    std::vector<std::string> out = pickAll(q, PickAll, code(q, "e5d6"), code(q, "e5d6"));
    ASSERT_GE(out.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + 5),
              (std::vector<std::string>{"c3a4", "c3d5", "e5d6", "b7b8q", "b7b8n"}));
    EXPECT_EQ(std::count(out.begin(), out.end(), "e5d6"), 1);
}

// Varied starts, preferring checks half of the time; visits every position reached.
template <class Visit>
void forRandomPositions(int games, Visit visit) {
    static const char* const starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "2r3k1/1P3ppp/8/3pP3/8/8/5PPP/3R2K1 w - d6 0 1",
    };
    playRandomGames(starts, 4, games, 120, 7, visit);
}

std::vector<Move> sorted(std::vector<Move> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Each kind hands out exactly the moves its stages stand for, as often as their generators write
// them, and a memory move once; losing moves (by see) only at the end of the kinds that keep them,
// and quiet moves in order of their history ratio.
TEST(MovePicker, EveryKindHandsOutWhatItsStagesWriteOverRandomPositions) {
    static MovePicker picker;
    clearHistory(historyTable);
    forRandomPositions(150, [&](const Position& p, std::mt19937& rng) {
        const int s = sideToMove(p);
        // Some history so that quiet ordering is exercised.
        for (int i = 0; i < 4; i++) {
            uint64_t tried = rng() % 26;
            setHistory(s, 1 + rng() % 6, rng() % 64, tried ? rng() % (tried + 1) : 0, tried);
        }
        Move all[MaxMoves], buf[MaxMoves];
        const int allCount = generateAll(p, all);
        // Memory moves: usually moves of this position, sometimes of another one.
        auto memory = [&]() -> Move {
            switch (rng() % 4) {
            case 0: return 0;
            case 1: return makeMoveCode(rng() % 64, rng() % 64, rng() % 2);
            default: return allCount ? all[rng() % allCount] : 0;
            }
        };
        // Killers are quiet moves; one that captures here would also come from the captures stage.
        auto killer = [&]() -> Move {
            Move m = memory();
            return (p.pieces[s ^ 1][0] & bit(moveTo(m))) || moveKind(m) > Castle ? 0 : m;
        };
        Move hash = memory(), k1 = killer(), k2 = killer();
        if (k1 == hash || k2 == hash || k1 == k2) k1 = k2 = 0;
        auto usable = [&](Move m) { return m && moveKind(m) != EnPassant && isPseudoLegal(p, m); };

        const bool inCheck = kingAttacked(p, s);
        const int kinds[] = {PickAll, PickCapturesChecks, PickCaptures};
        for (int kind : inCheck ? std::vector<int>{PickEvasions} : std::vector<int>(kinds, kinds + 3)) {
            std::vector<Move> expected;
            if (kind == PickEvasions) {
                expected.assign(buf, buf + generateEvasions(p, buf));
            } else {
                expected.assign(buf, buf + generateCaptures(p, buf));
                if (kind == PickAll) {
                    int n = generateQuiets(p, buf);
                    expected.insert(expected.end(), buf, buf + n);
                } else if (kind == PickCapturesChecks) {
                    int n = generateQuietChecks(p, buf);
                    expected.insert(expected.end(), buf, buf + n);
                }
            }
            const bool withKillers = kind == PickAll;
            for (Move m : {hash, withKillers ? k1 : 0u, withKillers ? k2 : 0u}) {
                if (!usable(m)) continue;
                // Handed out from memory, then skipped wherever a generator writes it.
                expected.erase(std::remove(expected.begin(), expected.end(), m), expected.end());
                expected.push_back(m);
            }
            const bool keepsLosing = kind == PickAll || kind == PickEvasions;

            initPicker(picker, p, kind, hash, k1, k2);
            std::vector<Move> out;
            bool losingSeen = false;
            int lastRatio = 1 << 30;
            for (Move m; (m = nextMove(picker)) != 0;) {
                ASSERT_LT(out.size(), 600u);
                out.push_back(m);
                const int stage = picker.stage;
                const bool losing = moveKind(m) <= DoublePush && see(p, m, 0) < 0;
                if (stage == StageCaptures || stage == StageEvasions || stage == StageQuietChecks) {
                    ASSERT_FALSE(losing) << text(m) << " handed out before the held-back moves";
                } else if (stage == StageDeferred) {
                    ASSERT_TRUE(keepsLosing && losing) << text(m) << " kind " << kind;
                }
                ASSERT_TRUE(!losingSeen || stage == StageDeferred) << text(m) << " after the held-back moves";
                losingSeen = stage == StageDeferred;
                if (picker.stage == StageQuiets) {
                    const int type = [&] {
                        for (int t = Pawn; t <= King; t++)
                            if (p.pieces[s][t] & bit(moveFrom(m))) return t;
                        return 0;
                    }();
                    int ratio = int(historyRatio(historyTable, s, type, moveTo(m)));
                    ASSERT_LE(ratio, lastRatio) << text(m);
                    lastRatio = ratio;
                }
            }
            if (!keepsLosing) {
                expected.erase(std::remove_if(expected.begin(), expected.end(),
                                              [&](Move m) {
                                                  return moveKind(m) <= DoublePush && see(p, m, 0) < 0 &&
                                                         !(m == hash && usable(m));
                                              }),
                               expected.end());
            }
            ASSERT_EQ(sorted(out), sorted(expected))
                << "kind " << kind << " hash " << hash << " killers " << k1 << " " << k2;
        }
    });
    clearHistory(historyTable);
}

}  // namespace
