// FEN parsing, coordinate move text, line text and the board diagram for the log.
#include "board/fen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/queries.h"
#include "shell/log.h"

const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
char bestMoveText[6] = "0000";

namespace {

const char whiteLetters[] = "-PNBRQK";
const char blackLetters[] = "-pnbrqk";

constexpr int FenBufferSize = 255;

// Returns the piece type of a FEN letter and sets its colour; 0 for anything else.
int pieceOfLetter(char ch, int& colour) {
    for (int t = Pawn; t <= King; ++t) {
        if (ch == whiteLetters[t]) {
            colour = White;
            return t;
        }
        if (ch == blackLetters[t]) {
            colour = Black;
            return t;
        }
    }
    return 0;
}

// Pieces beyond what eight promotions can give cannot come from a game, and could overflow the move lists.
bool materialReachable(const Position& p, int c) {
    const int basic[7] = {0, 0, 2, 2, 2, 1, 1};
    int extra = 0;
    for (int t = Knight; t <= Queen; ++t) {
        int n = popCount(p.pieces[c][t]);
        if (n > basic[t]) extra += n - basic[t];
    }
    return popCount(p.pieces[c][Pawn]) + extra <= 8;
}

// Reads the en-passant field at s. A field that does not fit the side to move is ignored, and the
// target is set only when a capture onto it is mechanically sound: the pushed pawn stands there,
// the target is empty and a pawn of the side to move is beside it.
void readEnPassant(Position& out, const char* s) {
    if (s[0] < 'a' || s[0] > 'h') return;
    int f = s[0] - 'a';
    int side = sideToMove(out);
    int pushedSq, fromSq, targetSq;
    if (s[1] == '3' && side == Black) {
        pushedSq = f + 24;
        fromSq = f + 8;
        targetSq = f + 16;
    } else if (s[1] == '6' && side == White) {
        pushedSq = f + 32;
        fromSq = f + 48;
        targetSq = f + 40;
    } else {
        return;
    }
    out.lastMove = makeMoveCode(fromSq, pushedSq);
    Bitboard pushed = bit(pushedSq);
    if (!(out.pieces[side ^ 1][Pawn] & pushed)) return;
    if (occupiedSquares(out) & bit(targetSq)) return;
    if ((westOne(pushed) | eastOne(pushed)) & out.pieces[side][Pawn]) {
        out.enPassant = bit(targetSq);
        out.key ^= enPassantKeys[targetSq];
    }
}

// The first rule a position breaks, or nullptr when it can be searched.
const char* refusalOf(const Position& p, bool pieceBeyondBoard, bool oneKingEach) {
    if (pieceBeyondBoard) return "a piece stands beyond the board";
    if (!oneKingEach) return "each side needs exactly one king";
    if ((p.pieces[White][Pawn] | p.pieces[Black][Pawn]) & BackRanks) return "a pawn stands on the first or last rank";
    if (!materialReachable(p, White) || !materialReachable(p, Black)) return "more pieces than a game can reach";
    if (kingAttacked(p, sideToMove(p) ^ 1)) return "the side not to move is in check";
    return nullptr;
}

}  // namespace

bool parseFen(Position& out, const char* text, const char** refusal) {
    out = Position{};
    out.parent = nullptr;
    out.touchedSquares = BackRanks;  // until the castling field vouches for a square
    out.enPassant = 0;
    out.lastMove = 0;
    out.plyCount = uint32_t(-1);

    char buffer[FenBufferSize];
    if (text == nullptr || text[0] == '\0') text = StartFen;
    std::strncpy(buffer, text, FenBufferSize - 1);
    buffer[FenBufferSize - 1] = '\0';

    const char* s = buffer;
    int i = 0;
    bool pieceBeyondBoard = false;
    for (; *s && *s != ' '; ++s) {
        char ch = *s;
        if (ch >= '0' && ch <= '9') {
            i += ch - '0';
        } else if (ch == '/') {
            i = (i + 7) & ~7;
        } else {
            int colour = White;
            int type = pieceOfLetter(ch, colour);
            if (type && i < 64)
                out.pieces[colour][type] |= bit(i ^ 56);
            else if (type)
                pieceBeyondBoard = true;  // never written: the board has no such square
            ++i;
        }
    }
    for (int c = 0; c < 2; ++c)
        for (int t = Pawn; t <= King; ++t) out.pieces[c][0] |= out.pieces[c][t];

    char sideLetter = *s == ' ' ? s[1] : '\0';
    if (sideLetter == 'w') {
        out.plyCount = 0;
    } else if (sideLetter == 'b') {
        out.plyCount = 1;
    } else {
        std::fprintf(stderr, "Error in ctm for fen \"%s\"", buffer);
        std::exit(1);
    }
    s += 2;  // on the character after the side letter

    if (*s) {
        for (++s; *s && *s != ' '; ++s) {
            switch (*s) {
                case 'K': out.touchedSquares &= ~(bit(4) | bit(7)); break;
                case 'Q': out.touchedSquares &= ~(bit(0) | bit(4)); break;
                case 'k': out.touchedSquares &= ~(bit(60) | bit(63)); break;
                case 'q': out.touchedSquares &= ~(bit(56) | bit(60)); break;
                default: break;
            }
        }
    }

    bool oneKingEach = popCount(out.pieces[White][King]) == 1 && popCount(out.pieces[Black][King]) == 1;
    out.inCheck = oneKingEach ? uint32_t(sideInCheck(out, sideToMove(out))) : 0;

    out.key = computeKey(out);
    out.pawnKey = computePawnKey(out);
    out.materialKey = computeMaterialKey(out);

    while (*s == ' ') ++s;
    if (*s && *s != '-') readEnPassant(out, s);

    const char* reason = refusalOf(out, pieceBeyondBoard, oneKingEach);
    if (refusal) *refusal = reason;
    return reason == nullptr;
}

void moveToText(Move m, char out[6]) {
    if (m == 0) {
        std::strcpy(out, "null");
        return;
    }
    int from = moveFrom(m), to = moveTo(m);
    out[0] = char('a' + fileOf(from));
    out[1] = char('1' + rankOf(from));
    out[2] = char('a' + fileOf(to));
    out[3] = char('1' + rankOf(to));
    static const char promotionLetters[8] = {0, 0, 0, 0, 'q', 'n', 'r', 'b'};
    char letter = promotionLetters[moveKind(m)];
    out[4] = letter;
    out[5] = '\0';
}

void pvToText(const Move* line, char* out) {
    out[0] = '\0';
    std::strcpy(bestMoveText, "ZZZZ");
    char* end = out;
    for (int n = 0; n < 64 && line[n] != 0; ++n) {
        char text[6];
        moveToText(line[n], text);
        if (n == 0) std::strcpy(bestMoveText, text);
        size_t len = std::strlen(text);
        std::memcpy(end, text, len);
        end += len;
        *end++ = ' ';
        *end = '\0';
    }
}

void printBoard(const Position& p) {
    if (logFile == nullptr) return;
    char last[6], parentLast[6];
    moveToText(p.lastMove, last);
    if (p.parent)
        moveToText(p.parent->lastMove, parentLast);
    else
        std::strcpy(parentLast, "N/A");

    char rights[5];
    int n = 0;
    if (canCastleShort(p, White)) rights[n++] = 'K';
    if (canCastleLong(p, White)) rights[n++] = 'Q';
    if (canCastleShort(p, Black)) rights[n++] = 'k';
    if (canCastleLong(p, Black)) rights[n++] = 'q';
    if (n == 0) rights[n++] = '-';
    rights[n] = '\0';

    logPrintf("\n-----[ CTM = %d   INCHECK = %d   last: %s %s   rights: %s]-----", int(p.plyCount), int(p.inCheck),
              parentLast, last, rights);
    char diagram[64 * 2 + 8 + 3];
    char* d = diagram;
    for (int i = 0; i < 64; ++i) {
        int sq = i ^ 56;
        char letter = '-';
        for (int t = Pawn; t <= King; ++t) {
            if (p.pieces[White][t] & bit(sq)) {
                letter = whiteLetters[t];
                break;
            }
            if (p.pieces[Black][t] & bit(sq)) {
                letter = blackLetters[t];
                break;
            }
        }
        if ((i & 7) == 0) *d++ = '\n';
        *d++ = ' ';
        *d++ = letter;
    }
    *d++ = '\n';
    *d++ = '\n';
    *d = '\0';
    logPrintf("%s", diagram);
}
