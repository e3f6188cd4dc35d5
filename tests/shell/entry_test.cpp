// The three-file masks built at start-up for king safety.
#include <gtest/gtest.h>

#include "shell/entry.h"

namespace {

TEST(FileWindowMask, ThreeFilesShiftedInwardsAtTheEdges) {
    initFileWindowMask();
    const Bitboard fileA = 0x0101010101010101ULL;
    // The multiplier is one rank's byte with file a as bit 0; below 256, it repeats on every rank
    // without carries.
    const Bitboard filesAtoC = fileA * 0x07, filesBtoD = fileA * 0x0e, filesCtoE = fileA * 0x1c,
                   filesFtoH = fileA * 0xe0;
    // The file is square % 8: 27 gives 3, so files c to e.
    const std::pair<int, Bitboard> cases[] = {
        {0, filesAtoC},  {56, filesAtoC}, {9, filesAtoC},  {2, filesBtoD}, {27, filesCtoE},
        {62, filesFtoH}, {7, filesFtoH},  {63, filesFtoH},
    };
    for (const auto& c : cases) EXPECT_EQ(fileWindowMask[c.first], c.second) << "square " << c.first;
    // An edge window cut to two files would count 16.
    for (int sq = 0; sq < 64; sq++) EXPECT_EQ(popCount(fileWindowMask[sq]), 24);
}

}  // namespace
