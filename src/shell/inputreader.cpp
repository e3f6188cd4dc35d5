// The input reader thread: copies whole lines of standard input into a ring for the main thread.
#include "shell/inputreader.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "shell/platform.h"

// A slot holding the empty text was taken out of order: a stored line always holds at least one
// character, so the empty text cannot be a line.
static char ring[InputSlots][InputLineSize];
static int writeIndex = 0;  // advanced by the reader only
static int readIndex = 0;   // advanced by the main thread only
static bool inputEnded = false;
static std::mutex ringLock;

// Waits while 127 lines are unread: one more would make the ring look empty.
void storeInputLine(const char* line) {
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(ringLock);
            if ((writeIndex + 1) % InputSlots != readIndex) {
                strcpy(ring[writeIndex], line);
                writeIndex = (writeIndex + 1) % InputSlots;
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

static void readerLoop() {
    static char buffer[InputLineSize];
    while (readInputLine(buffer, InputLineSize - 1)) storeInputLine(buffer);
    setInputEnded(true);
}

void setInputEnded(bool ended) {
    std::lock_guard<std::mutex> guard(ringLock);
    inputEnded = ended;
}

void startInputReader() {
    std::thread reader(readerLoop);
    // The process ends through exit while the reader may still be blocked in its read.
    reader.detach();
}

// Under the lock: passes the slots already taken out of order at the read index.
static void skipTakenSlots() {
    while (readIndex != writeIndex && ring[readIndex][0] == '\0') readIndex = (readIndex + 1) % InputSlots;
}

// Under the lock: why nothing was taken.
static TakeResult nothingTaken() {
    return inputEnded || (writeIndex + 1) % InputSlots == readIndex ? InputStalled : NoLineYet;
}

TakeResult takeInputLine(char* out) {
    std::lock_guard<std::mutex> guard(ringLock);
    skipTakenSlots();
    if (readIndex == writeIndex) return nothingTaken();
    strcpy(out, ring[readIndex]);
    readIndex = (readIndex + 1) % InputSlots;
    skipTakenSlots();
    return LineTaken;
}

TakeResult takeInputLineWhere(char* out, bool (*accept)(const char* line, bool oldest)) {
    std::lock_guard<std::mutex> guard(ringLock);
    skipTakenSlots();
    // The reader writes only at the write index, so every unread slot can be read and emptied here.
    for (int i = readIndex; i != writeIndex; i = (i + 1) % InputSlots) {
        if (ring[i][0] == '\0' || !accept(ring[i], i == readIndex)) continue;
        strcpy(out, ring[i]);
        ring[i][0] = '\0';
        skipTakenSlots();
        return LineTaken;
    }
    return nothingTaken();
}

bool inputExhausted() {
    std::lock_guard<std::mutex> guard(ringLock);
    skipTakenSlots();
    return inputEnded && readIndex == writeIndex;
}
