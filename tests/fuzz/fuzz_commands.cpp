// Fuzz target: the command interpreter fed a buffer of command lines, as the input reader would
// store them, followed by the end of input.
//
// The lines go through the interpreter unchanged except where a line would end the process or take
// long: "quit" and the "position" commands that end the process are left out, every "go" gets a
// small depth and node limit after its own words, "Hash" sizes are kept to a few megabytes and book
// file names are replaced by a small book of the harness, a missing file or a directory. Each input
// starts from the start position and the options as the engine starts with them, so that a
// failing input fails again on its own. Output goes to /dev/null unless ORVEND_FUZZ_OUTPUT is set.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/fen.h"
#include "book/book.h"
#include "book/polyglotkey.h"
#include "eval/evaluate.h"
#include "search/reductions.h"
#include "search/ttable.h"
#include "shell/entry.h"
#include "shell/gamecommands.h"
#include "shell/inputreader.h"
#include "shell/options.h"
#include "shell/uci.h"

namespace {

constexpr int MaxLinesPerInput = 100;  // well below what the store holds unread
constexpr int ReaderPiece = InputLineSize - 2;  // the reader hands out longer lines in pieces this long
constexpr long MaxDepth = 3;
constexpr long long MaxNodes = 4000;

std::string bookPath;

// A book with moves for the start position, after 1.e4 and for White's castling in an Italian game:
// entries of 16 bytes, big-endian key, move (to-square, then from-square from bit 6; castling as the
// king taking its rook), weight and 4 bytes of learning data, sorted by key.
void writeBook() {
    struct Entry {
        const char* fen;
        int from, to, weight;
        uint64_t key;
    };
    Entry entries[] = {
        {StartFen, 12, 28, 2, 0},  // e2e4
        {StartFen, 11, 27, 1, 0},  // d2d4
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3", 52, 36, 3, 0},  // e7e5
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3", 50, 34, 1, 0},  // c7c5
        {"r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -", 4, 7, 1, 0},  // e1g1
    };
    for (Entry& e : entries) {
        Position p;
        parseFen(p, e.fen);
        e.key = polyglotKey(p);
    }
    std::sort(std::begin(entries), std::end(entries), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    std::string bytes;
    for (const Entry& e : entries) {
        const uint64_t fields[4] = {e.key, uint64_t(e.to | e.from << 6), uint64_t(e.weight), 0};
        const int widths[4] = {8, 2, 2, 4};
        for (int f = 0; f < 4; f++)
            for (int b = widths[f] - 1; b >= 0; b--) bytes.push_back(char(fields[f] >> (8 * b)));
    }
    bookPath = "/tmp/orvend-fuzz-book-" + std::to_string(getpid()) + ".bin";
    FILE* f = fopen(bookPath.c_str(), "wb");
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) abort();
    atexit([] { remove(bookPath.c_str()); });
}

// The options as the engine starts with them (with a small transposition table).
struct OptionValues {
    int useLmr, nullMovePruning, deterministic, bestLine, redDepthThreshold, kingSafetyAggressiveness,
        moveOverheadMs, drawScore, ponderOption, hashMegabytes, ownBook, multiPV;
    char bookFileName[512];
};
OptionValues startOptions;

OptionValues currentOptions() {
    OptionValues v = {useLmr, nullMovePruning, deterministic, bestLine, redDepthThreshold, kingSafetyAggressiveness,
                      moveOverheadMs, drawScore, ponderOption, hashMegabytes, ownBook, multiPV, {}};
    strcpy(v.bookFileName, bookFileName);
    return v;
}

// Puts the start options back, rebuilding only what a changed option needs.
void restoreStartOptions() {
    const OptionValues now = currentOptions();
    if (memcmp(&now, &startOptions, sizeof now) == 0) return;
    const OptionValues& s = startOptions;
    useLmr = s.useLmr, nullMovePruning = s.nullMovePruning, deterministic = s.deterministic, bestLine = s.bestLine;
    redDepthThreshold = s.redDepthThreshold, kingSafetyAggressiveness = s.kingSafetyAggressiveness;
    moveOverheadMs = s.moveOverheadMs, drawScore = s.drawScore, ponderOption = s.ponderOption, multiPV = s.multiPV;
    initEvaluation();
    initSearchTables();
    if (now.hashMegabytes != s.hashMegabytes) {
        hashMegabytes = s.hashMegabytes;
        ttAlloc(hashMegabytes);
    }
    if (now.ownBook != s.ownBook || strcmp(now.bookFileName, s.bookFileName) != 0) {
        ownBook = s.ownBook;
        strcpy(bookFileName, s.bookFileName);
        openBook();
    }
}

std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back(0);
    std::vector<char*> words(MaxWords);
    int count = tokenizeLine(buffer.data(), words.data());
    return std::vector<std::string>(words.begin(), words.begin() + count);
}

bool takesValue(const std::string& word) {
    for (const char* k : {"nodes", "wtime", "btime", "winc", "binc", "movestogo", "movetime", "depth"})
        if (word == k) return true;
    return false;
}

std::string joined(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
    return line;
}

// The command's own words, then a depth and node limit that end the search quickly; the last value
// given for a keyword is the one that counts.
std::string boundedGo(std::vector<std::string> words) {
    long depth = MaxDepth;
    long long nodes = MaxNodes;
    for (size_t i = 1; i + 1 < words.size(); i++) {
        if (words[i] == "depth") {
            long d = strtol(words[i + 1].c_str(), nullptr, 10);
            depth = d >= 1 && d <= MaxDepth ? d : MaxDepth;
        } else if (words[i] == "nodes") {
            long long n = strtoll(words[i + 1].c_str(), nullptr, 10);
            nodes = n >= 0 && n <= MaxNodes ? n : MaxNodes;
        }
    }
    const std::string limits = " depth " + std::to_string(depth) + " nodes " + std::to_string(nodes);
    // The line must still fit one line of the store: words at the end give way to the limits.
    size_t length = joined(words).size();
    while (length + limits.size() + 3 > size_t(ReaderPiece)) {
        length -= words.back().size() + 1;
        words.pop_back();
    }
    if (takesValue(words.back())) words.push_back("0");  // a keyword standing last takes none of ours
    return joined(words) + limits;
}

// "setoption" with the name collected the way the interpreter collects it.
std::string boundedSetoption(const std::string& line, const std::vector<std::string>& words) {
    std::string name, value;
    std::string* collecting = nullptr;
    for (size_t i = 1; i < words.size(); i++) {
        if (words[i] == "name") {
            collecting = &name;
        } else if (words[i] == "value") {
            collecting = &value;
        } else if (collecting) {
            *collecting += (collecting->empty() ? "" : " ") + words[i];
        }
    }
    for (char& c : name) c = char(tolower(static_cast<unsigned char>(c)));
    if (name == "hash") {
        long n = strtol(value.c_str(), nullptr, 10);
        return "setoption name Hash value " + std::to_string(n <= 0 ? 0 : 1 + n % 2);
    }
    if (name == "book file") {
        const char* const files[3] = {bookPath.c_str(), ".", "fuzz-missing.bin"};
        return std::string("setoption name Book File value ") + files[value.size() % 3];
    }
    return line;
}

// The line as the interpreter should see it, or "" to leave it out.
std::string bounded(const std::string& stored) {
    std::string line = stored.substr(0, stored.find_first_of("\f\n\r"));
    std::vector<std::string> words = wordsOf(line);
    if (words.empty()) return stored;
    if (words[0] == "quit") return "";
    if (words[0] == "position" && words.size() >= 2) {
        if (words[1] == "startpos") return stored;
        if (words[1] != "fen") return "";  // ends the process
        size_t fields = 0;
        while (fields < 4 && 2 + fields < words.size() && words[2 + fields] != "moves") fields++;
        // A readable placement with a side letter other than w or b ends the process.
        if (fields >= 2 && words[2].size() <= size_t(MaxFenPlacement) && words[3][0] != 'w' && words[3][0] != 'b')
            return "";
        return stored;
    }
    if (words[0] == "go") return boundedGo(words) + "\n";
    if (words[0] == "setoption") return boundedSetoption(line, words) + "\n";
    return stored;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!getenv("ORVEND_FUZZ_OUTPUT") && !freopen("/dev/null", "w", stdout)) abort();
    // The start-up of the engine's UCI mode, with a small transposition table.
    initBoard();
    openBook();
    initFileWindowMask();
    initEvaluation();
    hashMegabytes = 1;
    ttAlloc(hashMegabytes);
    writeBook();
    startOptions = currentOptions();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    restoreStartOptions();
    setInitialPosition();

    // Lines as the reader stores them: cut at each line feed (kept), and in pieces when too long;
    // a zero byte ends what the store keeps of a line.
    const std::string input(reinterpret_cast<const char*>(data), size);
    int stored = 0;
    for (size_t at = 0; at < input.size() && stored < MaxLinesPerInput;) {
        size_t end = input.find('\n', at);
        end = end == std::string::npos ? input.size() : end + 1;
        if (end - at > size_t(ReaderPiece)) end = at + ReaderPiece;
        std::string piece = input.substr(at, end - at);
        at = end;
        piece = bounded(piece.substr(0, piece.find('\0')));
        if (piece.empty()) continue;
        storeInputLine(piece.c_str());
        stored++;
    }

    // Run the interpreter as the main loop does until everything has been executed.
    setInputEnded(true);
    do uciStep();
    while (!inputExhausted());
    setInputEnded(false);
    return 0;
}
