// The input reader thread: copies whole lines of standard input into a ring for the main thread.
#include "shell/inputreader.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

static char ring[InputSlots][InputLineSize];
static int writeIndex = 0;  // advanced by the reader only
static int readIndex = 0;   // advanced by the main thread only
static std::mutex ringLock;
static std::atomic<bool> inputEnded{false};

// Stores one line, waiting while 127 lines are unread: one more would make the ring look empty.
static void storeLine(const char* line) {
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
    while (fgets(buffer, InputLineSize - 1, stdin)) storeLine(buffer);
    inputEnded.store(true);
}

void startInputReader() {
    std::thread reader(readerLoop);
    // The process ends through exit while the reader may still be blocked in its read.
    reader.detach();
}

bool takeInputLine(char* out) {
    std::lock_guard<std::mutex> guard(ringLock);
    if (readIndex == writeIndex) return false;
    strcpy(out, ring[readIndex]);
    readIndex = (readIndex + 1) % InputSlots;
    return true;
}

bool inputExhausted() {
    if (!inputEnded.load()) return false;
    std::lock_guard<std::mutex> guard(ringLock);
    return readIndex == writeIndex;
}
