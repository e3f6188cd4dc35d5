// The Polyglot opening book: the open file, the binary search over its entries and the weighted choice.
#define _FILE_OFFSET_BITS 64  // books beyond 2 GB stay readable in the 32-bit program
#include "book/book.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/queries.h"
#include "book/polyglotkey.h"
#include "movegen/generate.h"
#include "shell/log.h"
#include "shell/options.h"
#include "shell/platform.h"

namespace {

constexpr int64_t EntrySize = 16;
// Every candidate is a legal move, but a book may list one move many times over: beyond this many
// entries for one position the rest are left unread.
constexpr int MaxCandidates = MaxMoves;

struct BookEntry {
    uint64_t key;
    uint32_t move;
    uint32_t weight;  // the learn field is not read
};

struct BookCandidate {
    Move move;
    int weight;
};

struct LegalMove {
    Move move;
    char text[6];
};

FILE* bookFile = nullptr;

// A book that cannot be read as far as its size promised (cut short or changed while open, or a
// failing disk) costs the book for this search, not the game.
void reportUnreadable(const char* what, int64_t index) {
    fprintf(stderr, "Error with %s opening book\n", what);
    logPrintf("book: %s failed at entry %" PRId64 ", the file is damaged or changed; searching without the book\n",
              what, index);
}

uint64_t bigEndian(const unsigned char* bytes, int width) {
    uint64_t value = 0;
    for (int i = 0; i < width; i++) value = (value << 8) | bytes[i];
    return value;
}

bool readEntry(int64_t index, BookEntry& entry) {
    if (fseeko(bookFile, off_t(index * EntrySize), SEEK_SET) != 0) {
        reportUnreadable("fseek", index);
        return false;
    }
    unsigned char bytes[EntrySize];
    if (fread(bytes, 1, sizeof bytes, bookFile) != sizeof bytes) {
        clearerr(bookFile);
        reportUnreadable("fread", index);
        return false;
    }
    entry.key = bigEndian(bytes, 8);
    entry.move = uint32_t(bigEndian(bytes + 8, 2));
    entry.weight = uint32_t(bigEndian(bytes + 10, 2));
    return true;
}

// Whole entries in the file as it is now; -1 when its size cannot be told.
int64_t entryCount() {
    if (fseeko(bookFile, 0, SEEK_END) != 0) {
        reportUnreadable("fseek", 0);
        return -1;
    }
    const off_t size = ftello(bookFile);
    if (size < 0) {
        reportUnreadable("ftell", 0);
        return -1;
    }
    return int64_t(size) / EntrySize;
}

// A size that is no whole number of entries shows a file cut short, or one that is no book at all;
// the only check that costs nothing. The whole entries are still used: the part entry is never read.
void reportPartEntry(int64_t size) {
    const int64_t spare = size % EntrySize;
    if (spare == 0) return;
    char text[sizeof bookFileName + 128];
    snprintf(text, sizeof text,
             "Book file %s is %" PRId64 " bytes, not a whole number of 16-byte entries: the last %" PRId64
             " bytes are ignored\n",
             bookFileName, size, spare);
    fputs(text, stderr);
    logPrintf("%s", text);
}

// Coordinate text of a book move; castling, written as the king taking its own rook, becomes the
// king's two-square move while that king is still at home.
void bookMoveText(const Position& root, uint32_t move, char out[6]) {
    static const char promotionLetters[8] = {0, 'n', 'b', 'r', 'q', 0, 0, 0};
    const int to = int(move & 63), from = int((move >> 6) & 63);
    out[0] = char('a' + fileOf(from));
    out[1] = char('1' + rankOf(from));
    out[2] = char('a' + fileOf(to));
    out[3] = char('1' + rankOf(to));
    out[4] = promotionLetters[(move >> 12) & 7];
    out[5] = '\0';

    const bool whiteKingHome = root.pieces[White][King] & bit(4);
    const bool blackKingHome = root.pieces[Black][King] & bit(60);
    if (whiteKingHome && strcmp(out, "e1h1") == 0) strcpy(out, "e1g1");
    else if (whiteKingHome && strcmp(out, "e1a1") == 0) strcpy(out, "e1c1");
    else if (blackKingHome && strcmp(out, "e8h8") == 0) strcpy(out, "e8g8");
    else if (blackKingHome && strcmp(out, "e8a8") == 0) strcpy(out, "e8c8");
}

// The root's legal moves with their texts; returns how many. The full generator is used because it
// is the one that yields rook and bishop promotions, which a book may hold like any other move.
int listLegalMoves(const Position& root, LegalMove* legal) {
    static Move moves[MaxMoves];
    static Position scratch;
    const int side = sideToMove(root);
    const int generated = generateAll(root, moves);
    int count = 0;
    for (int i = 0; i < generated; i++) {
        if (!makeMove(root, scratch, moves[i]) || kingAttacked(scratch, side)) continue;
        legal[count].move = moves[i];
        moveToText(moves[i], legal[count].text);
        count++;
    }
    return count;
}

}  // namespace

void openBook() {
    if (bookFile) {
        fclose(bookFile);
        bookFile = nullptr;
    }
    if (!ownBook) return;

    // Only a regular file is a book.
    bookFile = openRegularFile(bookFileName);
    if (!bookFile) return;
    // Unbuffered, so that every probe reads the file as it is now, even after it was rewritten.
    setvbuf(bookFile, nullptr, _IONBF, 0);
    if (fseeko(bookFile, 0, SEEK_END) == 0) {
        const off_t size = ftello(bookFile);
        if (size >= 0) reportPartEntry(int64_t(size));
    }
}

Move probeBook(const Position& root) {
    if (!bookFile) return 0;

    // The size is taken at every probe, so a book rewritten since it was opened is read as it is now.
    const int64_t n = entryCount();
    if (n <= 0) return 0;
    const uint64_t key = polyglotKey(root);

    // Binary search for any entry with the key.
    BookEntry entry;
    int64_t lo = 0, hi = n - 1, found = -1;
    while (lo <= hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (!readEntry(mid, entry)) return 0;
        if (entry.key < key) {
            lo = mid + 1;
        } else if (entry.key > key) {
            hi = mid - 1;
        } else {
            found = mid;
            break;
        }
    }
    if (found < 0) return 0;

    // The legal moves, which every book move must be one of.
    static LegalMove legal[MaxMoves];
    const int legalCount = listLegalMoves(root, legal);

    // Back to the first entry with the key.
    int64_t first = found;
    while (first > 0) {
        if (!readEntry(first - 1, entry)) return 0;
        if (entry.key != key) break;
        first--;
    }

    // Collect the weighted entries; one illegal move discredits the whole book for this search.
    static BookCandidate candidates[MaxCandidates];
    int candidateCount = 0;
    int total = 0;
    for (int64_t i = first; i < n; i++) {
        if (!readEntry(i, entry)) return 0;
        if (entry.key != key) break;
        if (entry.weight == 0) continue;

        char text[6];
        bookMoveText(root, entry.move, text);
        int match = 0;
        while (match < legalCount && strcmp(legal[match].text, text) != 0) match++;
        if (match == legalCount) {
            logPrintf("Hey, book seems broken\n");
            return 0;
        }
        if (candidateCount == MaxCandidates) {
            logPrintf("book: more than %d entries for one position, the rest ignored\n", MaxCandidates);
            break;
        }
        candidates[candidateCount++] = BookCandidate{legal[match].move, int(entry.weight)};
        total += int(entry.weight);
        logPrintf("book: %-5s %5d\n", text, int(entry.weight));
    }
    if (total == 0) return 0;

    // Best line: only the leading run of the highest weight stays.
    if (bestLine) {
        for (int i = 0; i < candidateCount; i++)
            for (int j = i + 1; j < candidateCount; j++)
                if (candidates[j].weight > candidates[i].weight) {
                    const BookCandidate t = candidates[i];
                    candidates[i] = candidates[j];
                    candidates[j] = t;
                }
        int kept = 1;
        while (kept < candidateCount && candidates[kept].weight >= candidates[kept - 1].weight) kept++;
        candidateCount = kept;
        total = 0;
        for (int i = 0; i < candidateCount; i++) total += candidates[i].weight;
    }

    // Draw r below the total: mask the generator's value and retry until it fits.
    unsigned mask = 0;
    while (mask < unsigned(total - 1)) mask = mask * 2 + 1;
    int r;
    do {
        r = int(unsigned(randomNumber()) & mask);
    } while (r >= total);

    // The first candidate whose running sum passes r.
    int sum = 0;
    for (int i = 0; i < candidateCount; i++) {
        sum += candidates[i].weight;
        if (sum > r) return candidates[i].move;
    }
    return 0;
}
