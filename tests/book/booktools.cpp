// Helpers of the book tests: playing coordinate moves, encoding book moves and writing book files.
#include "book/booktools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/queries.h"
#include "movegen/generate.h"

// Plays coordinate moves from a FEN and keeps each position on the way. On a bad FEN or a move
// that cannot be played it returns false, and history then ends with the last position reached.
bool playLine(std::vector<Position>& history, const char* fen, const std::vector<std::string>& moves) {
    history.clear();
    history.reserve(moves.size() + 1);  // positions point to their parents: no reallocation
    // The root is stored before it is parsed, so history has a last element even when parsing
    // fails; positionAfter relies on that.
    history.emplace_back();
    if (!parseFen(history.back(), fen)) return false;
    for (const std::string& text : moves) {
        // A reference into the vector, not a copy: makeMove stores its address in the child, which
        // is how the chain of parents stays inside history.
        const Position& parent = history.back();
        Move list[MaxMoves];
        const int count = generateAll(parent, list);
        Move chosen = 0;
        for (int i = 0; i < count; i++) {
            char buf[6];
            moveToText(list[i], buf);
            if (text == buf) chosen = list[i];
        }
        if (!chosen) return false;
        Position child;
        // A generated move can still be refused or leave the mover's king attacked; either makes
        // the line illegal.
        if (!makeMove(parent, child, chosen) || kingAttacked(child, sideToMove(parent))) return false;
        // makeMove carries over the parent's flag, so it is recomputed for the side now to move
        // before the position is stored.
        child.inCheck = uint32_t(kingAttacked(child, sideToMove(child)));
        history.push_back(child);
    }
    return true;
}

Position positionAfter(const std::vector<std::string>& moves, const char* fen) {
    std::vector<Position> history;
    EXPECT_TRUE(playLine(history, fen, moves)) << "illegal line";
    Position last = history.back();
    last.parent = nullptr;  // the history goes when this returns; a probe never walks back
    return last;
}

// The target takes bits 0 to 5, the origin bits 6 to 11 and the promotion the bits from 12, with
// n, b, r, q as 1 to 4. For e2e4 that is 28 | 12 << 6 = 796. An unknown letter gives promotion 0,
// as find then returns npos and adding 1 wraps it round.
uint16_t bookMove(const std::string& text) {
    const int from = (text[0] - 'a') + 8 * (text[1] - '1');
    const int to = (text[2] - 'a') + 8 * (text[3] - '1');
    int promotion = 0;
    if (text.size() > 4) promotion = int(std::string("nbrq").find(text[4])) + 1;
    return uint16_t(to | (from << 6) | (promotion << 12));
}

std::string bookMoveText(uint16_t move) {
    std::string text;
    for (int sq : {(move >> 6) & 63, move & 63}) {
        text += char('a' + (sq & 7));
        text += char('1' + (sq >> 3));
    }
    const int promotion = (move >> 12) & 7;
    // Values outside 1 to 4 have no letter, so the move is written as four characters.
    if (promotion >= 1 && promotion <= 4) text += "nbrq"[promotion - 1];
    return text;
}

// Writes 16 bytes for each entry, high byte first: key, move, weight and four filler bytes. The
// entries keep the order given, so a test that needs them sorted must pass them sorted.
std::string bookBytes(const std::vector<RawEntry>& entries) {
    std::string bytes;
    for (const RawEntry& e : entries) {
        for (int shift = 56; shift >= 0; shift -= 8) bytes += char((e.key >> shift) & 0xff);
        bytes += char(e.move >> 8);
        bytes += char(e.move & 0xff);
        bytes += char(e.weight >> 8);
        bytes += char(e.weight & 0xff);
        bytes += std::string("\x12\x34\x56\x78", 4);  // learn: never read
    }
    return bytes;
}

void writeFile(const std::string& path, const std::string& bytes) {
    // Binary mode keeps a byte that happens to equal a newline from being changed on platforms
    // that translate line ends.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<RawEntry> readBook(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    const std::string bytes = all.str();
    std::vector<RawEntry> entries;
    // An incomplete record at the end is ignored, and a file that cannot be opened gives an empty
    // list.
    for (size_t at = 0; at + 16 <= bytes.size(); at += 16) {
        // The cast to uint8_t comes first because char may be signed; a byte such as 0xff would
        // otherwise fill the upper bits of the key.
        auto byte = [&](size_t i) { return uint64_t(uint8_t(bytes[at + i])); };
        RawEntry e{0, 0, 0};
        for (size_t i = 0; i < 8; i++) e.key = (e.key << 8) | byte(i);
        e.move = uint16_t((byte(8) << 8) | byte(9));
        e.weight = uint16_t((byte(10) << 8) | byte(11));
        entries.push_back(e);
    }
    return entries;
}

namespace {

// The one legal move that a SAN word names, as coordinate text; "" when none or several fit.
std::string sanToCoordinates(const Position& p, std::string san) {
    while (!san.empty() && std::string("+#!?").find(san.back()) != std::string::npos) san.pop_back();
    const bool white = sideToMove(p) == White;
    if (san == "O-O") return white ? "e1g1" : "e8g8";
    if (san == "O-O-O") return white ? "e1c1" : "e8c8";

    char promotion = 0;
    const size_t equals = san.find('=');
    // The promotion has to be cut off before the target is read from the last two characters:
    // "e8=Q" becomes "e8" with 'q' kept aside.
    if (equals != std::string::npos) {
        promotion = char(tolower(san[equals + 1]));
        san.erase(equals);
    }
    int type = Pawn;
    const size_t at = std::string("NBRQK").find(san[0]);
    if (at != std::string::npos) {
        // Needs the piece types from Knight to King to follow the order of the letters. A pawn
        // move starts with a lower-case file, so "bxc3" is not taken for a bishop move.
        type = Knight + int(at);
        san.erase(0, 1);
    }
    // Without the x, "Nbxd7" has become "bd7", which splits into the hint b and the target d7.
    san.erase(std::remove(san.begin(), san.end(), 'x'), san.end());
    if (san.size() < 2) return "";
    const std::string target = san.substr(san.size() - 2);
    const std::string hint = san.substr(0, san.size() - 2);  // disambiguating file and/or rank

    Move list[MaxMoves];
    const int count = generateAll(p, list);
    std::string found;
    for (int i = 0; i < count; i++) {
        char buf[6];
        moveToText(list[i], buf);
        const std::string text = buf;
        if (text.substr(2, 2) != target || !(p.pieces[sideToMove(p)][type] & bit(moveFrom(list[i])))) continue;
        // A promotion must name its piece and an ordinary move must not, so "e8" alone fits none
        // of the four promotions.
        if (text.size() > 4 ? text[4] != promotion : promotion != 0) continue;
        bool fits = true;
        for (char h : hint) fits = fits && text.substr(0, 2).find(h) != std::string::npos;
        Position child;
        // Legality is tested before counting matches, because SAN needs no hint when the other
        // piece is pinned and cannot move.
        if (!fits || !makeMove(p, child, list[i]) || kingAttacked(child, sideToMove(p))) continue;
        if (!found.empty()) return "";
        found = text;
    }
    return found;
}

}  // namespace

// Returns the finished games as lists of coordinate moves. A game is stored when its result word
// is read, so moves after the last result are dropped. A word that does not name exactly one legal
// move ends the reading with an empty list.
std::vector<std::vector<std::string>> readPgnGames(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::vector<std::string>> games;
    std::vector<std::string> moves;
    std::vector<Position> history;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') continue;
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            if (word == "1-0" || word == "0-1" || word == "1/2-1/2" || word == "*") {
                games.push_back(moves);
                moves.clear();
                continue;
            }
            const size_t dot = word.find_last_of('.');
            // Handles both spellings: "12.Nf3" leaves "Nf3", while a separate "12." leaves nothing
            // and is skipped.
            if (dot != std::string::npos) word.erase(0, dot + 1);  // move numbers
            if (word.empty()) continue;
            // The whole game so far is replayed for each word, which leaves the position to read
            // the next move from at the end of history.
            if (!playLine(history, "", moves)) return {};
            const std::string move = sanToCoordinates(history.back(), word);
            if (move.empty()) {
                ADD_FAILURE() << "not one legal move: " << word;
                return {};
            }
            moves.push_back(move);
        }
    }
    return games;
}
