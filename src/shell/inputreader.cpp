// The input reader thread: copies whole lines of standard input into a store for the main thread.
#include "shell/inputreader.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "shell/platform.h"

namespace {

// The store is a ring of bytes holding records in the order the lines came: a two-byte header (the
// line's length, and a mark for a line taken out of order), then the line's bytes. Static storage:
// pages the lines never reach are never touched. Positions count bytes from the first line ever
// stored; a 64-bit count does not wrap.
char store[InputStoreBytes];
uint64_t headAt = 0;  // first record not yet freed
uint64_t tailAt = 0;  // where the next record goes
uint64_t scanAt = 0;  // records from headAt up to here were refused by scanFor
bool (*scanFor)(const char*) = nullptr;
bool inputEnded = false;
bool readerWaiting = false;  // the reader holds a line the store has no room for
std::mutex storeLock;        // guards everything above

constexpr unsigned TakenMark = 0x8000;
constexpr size_t HeaderBytes = 2;

// The bytes at..at+count of the ring, in at most two runs.
void copyIn(uint64_t at, const char* from, size_t count) {
    const size_t start = size_t(at % InputStoreBytes);
    const size_t first = count < InputStoreBytes - start ? count : InputStoreBytes - start;
    memcpy(store + start, from, first);
    memcpy(store, from + first, count - first);
}

void copyOut(uint64_t at, char* to, size_t count) {
    const size_t start = size_t(at % InputStoreBytes);
    const size_t first = count < InputStoreBytes - start ? count : InputStoreBytes - start;
    memcpy(to, store + start, first);
    memcpy(to + first, store, count - first);
}

unsigned headerAt(uint64_t at) {
    unsigned char bytes[HeaderBytes];
    copyOut(at, reinterpret_cast<char*>(bytes), HeaderBytes);
    return bytes[0] | unsigned(bytes[1]) << 8;
}

void setHeader(uint64_t at, unsigned header) {
    const char bytes[HeaderBytes] = {char(header & 0xff), char(header >> 8)};
    copyIn(at, bytes, HeaderBytes);
}

size_t lengthOf(unsigned header) { return header & ~TakenMark; }
uint64_t nextRecord(uint64_t at) { return at + HeaderBytes + lengthOf(headerAt(at)); }

// Under the lock: frees the records at the head that were taken out of order.
void freeTakenRecords() {
    while (headAt != tailAt && (headerAt(headAt) & TakenMark)) headAt = nextRecord(headAt);
}

// Under the lock: copies the line of the record at `at` into out, zero-terminated.
void lineOf(uint64_t at, char* out) {
    size_t length = lengthOf(headerAt(at));
    copyOut(at + HeaderBytes, out, length);
    out[length] = 0;
}

// Under the lock: why nothing was taken.
TakeResult nothingTaken() { return inputEnded || readerWaiting ? InputStalled : NoLineYet; }

void readerLoop() {
    static char buffer[InputLineSize];
    while (readInputLine(buffer, InputLineSize - 1)) storeInputLine(buffer);
    setInputEnded(true);
}

}  // namespace

void storeInputLine(const char* line) {
    // A line cut empty by a zero byte would be ignored anyway; the store keeps no empty record.
    const size_t length = strnlen(line, InputLineSize - 1);
    if (length == 0) return;
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(storeLock);
            if (tailAt - headAt + HeaderBytes + length <= InputStoreBytes) {
                setHeader(tailAt, unsigned(length));
                copyIn(tailAt + HeaderBytes, line, length);
                tailAt += HeaderBytes + length;
                readerWaiting = false;
                return;
            }
            readerWaiting = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void setInputEnded(bool ended) {
    std::lock_guard<std::mutex> guard(storeLock);
    inputEnded = ended;
}

void startInputReader() {
    std::thread reader(readerLoop);
    // The process ends through exit while the reader may still be blocked in its read.
    reader.detach();
}

TakeResult takeInputLine(char* out) {
    std::lock_guard<std::mutex> guard(storeLock);
    freeTakenRecords();
    if (headAt == tailAt) return nothingTaken();
    lineOf(headAt, out);
    headAt = nextRecord(headAt);
    freeTakenRecords();
    return LineTaken;
}

TakeResult takeInputLineWhere(char* out, bool (*accept)(const char* line)) {
    std::lock_guard<std::mutex> guard(storeLock);
    freeTakenRecords();
    // Lines refused before are not asked about again, so a long queue of waiting lines costs nothing
    // at each poll of a search.
    if (accept != scanFor || scanAt < headAt) {
        scanFor = accept;
        scanAt = headAt;
    }
    for (; scanAt != tailAt; scanAt = nextRecord(scanAt)) {
        const unsigned header = headerAt(scanAt);
        if (header & TakenMark) continue;
        lineOf(scanAt, out);
        if (!accept(out)) continue;
        setHeader(scanAt, header | TakenMark);
        scanAt = nextRecord(scanAt);
        freeTakenRecords();
        return LineTaken;
    }
    return nothingTaken();
}

bool inputExhausted() {
    std::lock_guard<std::mutex> guard(storeLock);
    freeTakenRecords();
    return inputEnded && headAt == tailAt;
}
