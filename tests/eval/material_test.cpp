// Material table: every signature and its colour-reversed twin found from real positions, conflicts, and its use by evaluate.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "eval/endgames.h"
#include "eval/evaluate.h"
#include "eval/kpk.h"
#include "eval/material.h"
#include "support/fixtures.h"

namespace {

// Builds positions from short piece lists or FEN strings, looks up their material key in the
// global materialTable and compares what it finds with the ending rows. The suite setup runs once,
// while the table is reloaded after each test because one of them overwrites a slot. The lookup
// helper yields null when the slot holds another key, so tests that expect an entry assert on the
// pointer before reading it. Later tests follow the entry into evaluate, and check that clashing
// rows end the process.
class MaterialTableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        initKPK();
        initEvaluation();
    }
    void TearDown() override { loadMaterialTable(); }

    static Position parse(const char* fen) {
        Position p = fromFen(fen);
        refreshIncremental(p);
        return p;
    }
    // The masked key only picks the slot; the full key comparison tells apart two materials that
    // share one. The pointer refers to the live table, so a reload changes what it shows.
    static const MaterialEntry* entryFor(const Position& p) {
        const MaterialEntry& e = materialTable[p.materialKey & MaterialTableMask];
        return e.key == p.materialKey ? &e : nullptr;
    }
};

// Kings on e1 and e8, then the signature's letters on b3, c3, ... (pawns never on a back rank).
std::string fenOfSignature(const std::string& signature, bool reversed) {
    char board[64] = {};
    board[4] = 'K';
    board[60] = 'k';
    // Index 17 is b3, so seven letters fill the rank up to h3 and an eighth would land on a4.
    int sq = 17;
    for (char ch : signature) {
        char piece = ch;
        if (reversed) piece = char(std::isupper((unsigned char)ch) ? std::tolower(ch) : std::toupper(ch));
        board[sq++] = piece;
    }
    std::string fen;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            char ch = board[rank * 8 + file];
            if (!ch) {
                empty++;
                continue;
            }
            // A pending run of empty squares has to be written before the piece that ends it, then
            // reset, or the digits would be misplaced.
            if (empty) fen += char('0' + empty), empty = 0;
            fen += ch;
        }
        if (empty) fen += char('0' + empty);
        if (rank) fen += '/';
    }
    return fen + " w - - 0 1";
}

TEST_F(MaterialTableTest, EverySignatureAndItsTwinAreFoundFromPositions) {
    int rows = 0;
    for (const EndingRow* row = endingRows; row->signature[0] != '-'; row++, rows++) {
        for (bool reversed : {false, true}) {
            std::string fen = fenOfSignature(row->signature, reversed);
            const MaterialEntry* e = entryFor(parse(fen.c_str()));
            ASSERT_NE(e, nullptr) << fen;
            EXPECT_EQ(e->used, 1) << fen;
            EXPECT_EQ(e->scale, row->scale) << fen;
            // The bonus is signed from White's side, so the twin negates it. A row that is its own
            // reversal reaches the same entry both times and can pass only with a bonus of 0.
            EXPECT_EQ(e->bonus, reversed ? -row->bonus : row->bonus) << fen;
            EXPECT_EQ(e->evaluator, row->evaluator) << fen;
        }
    }
    EXPECT_EQ(rows, 29);

    // Each row fills two slots except the self-reversed ones: 29 x 2 - 5 = 53. A higher count
    // would mean stray entries.
    int used = 0;
    for (const MaterialEntry& e : materialTable) used += e.used == 1;
    EXPECT_EQ(used, 53);  // five of the rows are their own colour reversal
    EXPECT_EQ(materialTable[0].key, 0u);
    EXPECT_EQ(materialTable[0].scale, 0.0);
}

TEST_F(MaterialTableTest, RowsAsListed) {
    const struct {
        const char* fen;
        double scale;
        int bonus;
    } cases[] = {
        {"4k3/8/8/3b4/8/8/8/R3K3 w - - 0 1", 0.3, -1500},  // KR vs KB, White has the rook
        {"4k3/8/8/3B4/8/8/8/r3K3 w - - 0 1", 0.3, 1500},   // Black has the rook
        {"4k3/8/8/3q4/8/8/8/R3K3 b - - 0 1", 0.5, 1000},   // KQ vs KR, Black has the queen
        {"4k3/8/2bb4/8/8/8/8/1B2K3 w - - 0 1", 0.2, 3000}, // KBB vs KB for Black
        {"4k3/8/8/3n4/8/8/8/1N2K3 w - - 0 1", 0.01, 0},
        {"4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", 0.7, 0},
    };
    for (const auto& c : cases) {
        const MaterialEntry* e = entryFor(parse(c.fen));
        ASSERT_NE(e, nullptr) << c.fen;
        // Exact comparison of doubles works only while the scale is stored as given, with no
        // arithmetic or narrowing.
        EXPECT_EQ(e->scale, c.scale) << c.fen;
        EXPECT_EQ(e->bonus, c.bonus) << c.fen;
        EXPECT_EQ(e->evaluator, nullptr) << c.fen;
    }
}

TEST_F(MaterialTableTest, OnlyExactMaterialMatches) {
    const char* fens[] = {
        "4k3/8/2bb4/8/8/8/P7/1B2K3 w - - 0 1",  // KBB vs KB and a pawn
        "4k3/8/8/3b4/8/8/8/RR2K3 w - - 0 1",    // KRR vs KB
        "4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1",
        "4k3/p7/8/8/8/8/P7/4K3 w - - 0 1",
    };
    for (const char* fen : fens) EXPECT_EQ(entryFor(parse(fen)), nullptr) << fen;
}

TEST_F(MaterialTableTest, BareMinorPiecesLeaveOnlyTheTempo) {
    const char* fens[] = {
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 b - - 0 1", "4k3/8/8/8/8/8/8/2B1K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/2B1K3 b - - 0 1", "4k3/8/8/8/3n4/8/8/4K3 w - - 0 1", "4k3/8/8/8/3n4/8/8/4K3 b - - 0 1",
    };
    // The same 4 with either side to move shows that the score is relative to the mover; a bonus
    // fixed to White would give -4 with Black to move.
    for (const char* fen : fens) EXPECT_EQ(evaluate(parse(fen)), 4) << fen;
}

TEST_F(MaterialTableTest, EvaluatorsAnswerWhicheverSideOwnsThePieces) {
    const struct {
        const char* fen;
        EndgameEvaluator evaluator;
    } cases[] = {
        {"8/8/3K4/8/8/8/3N4/k1B5 w - - 0 1", evalKBNK}, {"K1b5/3n4/8/8/8/3k4/8/8 b - - 0 1", evalKBNK},
        {"K1b5/3n4/8/8/8/3k4/8/8 w - - 0 1", evalKBNK}, {"1k6/8/P7/8/8/8/8/2B3K1 b - - 0 1", evalKBPK},
        {"2b3k1/8/8/8/8/p7/8/3K4 w - - 0 1", evalKBPK}, {"4k3/8/8/4P3/8/2N1K3/8/8 b - - 0 1", evalKNPK},
        {"8/8/2n1k3/8/4p3/8/8/4K3 b - - 0 1", evalKNPK}, {"8/4k3/8/4K3/4P3/8/8/8 b - - 0 1", evalKPK},
        {"8/8/8/4p3/4k3/8/4K3/8 w - - 0 1", evalKPK},
    };
    for (const auto& c : cases) {
        Position p = parse(c.fen);
        const MaterialEntry* e = entryFor(p);
        ASSERT_NE(e, nullptr) << c.fen;
        EXPECT_EQ(e->evaluator, c.evaluator) << c.fen;
        const int white = c.evaluator(p);
        // A zero would make the sign check below pass whichever way evaluate turned the score.
        EXPECT_NE(white, 0) << c.fen;
        EXPECT_EQ(evaluate(p), sideToMove(p) == White ? white : -white) << c.fen;
    }
}

TEST_F(MaterialTableTest, SlotConflictStopsTheEngine) {
    const EndingRow repeated[] = {{"R", 0.8, 0, nullptr}, {"R", 0.8, 0, nullptr}, {"-", 1.0, 0, nullptr}};
    // The colour reversal of "Rb" has the same material as "Br". Their scale and negated bonus
    // agree, yet the load must still stop: a taken slot is a conflict whatever it holds.
    const EndingRow twinClash[] = {{"Rb", 0.3, -1500, nullptr}, {"Br", 0.3, 1500, nullptr}, {"-", 1.0, 0, nullptr}};
    // The death test runs the load in a child process, so the exit and any half-filled table stay
    // out of this one.
    EXPECT_EXIT(loadMaterialTable(repeated), ::testing::ExitedWithCode(1), "^Hash conflict in ending tables\n$");
    EXPECT_EXIT(loadMaterialTable(twinClash), ::testing::ExitedWithCode(1), "^Hash conflict in ending tables\n$");
}

TEST_F(MaterialTableTest, ReloadingForgetsForeignEntries) {
    Position p = parse("4k3/8/8/3b4/8/8/8/RR2K3 w - - 0 1");
    // Two rooks against a bishop match no row, so only clearing old entries, not just writing the
    // rows again, makes the lookup fail afterwards.
    materialTable[p.materialKey & MaterialTableMask] = {p.materialKey, 1, 0.5, 7, nullptr};
    loadMaterialTable();
    EXPECT_EQ(entryFor(p), nullptr);
}

}  // namespace
