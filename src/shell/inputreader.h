// The input reader thread: copies whole lines of standard input into a store for the main thread.
#pragma once

#include <cstddef>

constexpr int InputLineSize = 8192;
// Bytes of line text the store holds unread: any number of lines within it, so that a flood of lines
// that must wait never keeps the reader from the lines behind it.
constexpr size_t InputStoreBytes = size_t(16) << 20;

// Starts the reader thread; called once.
void startInputReader();

// What the reader thread does with each line it reads and at the end of input; a harness that runs
// the interpreter without the thread feeds the store through these (and may reopen its input).
// Storing waits while the store has no room for the line.
void storeInputLine(const char* line);
void setInputEnded(bool ended);

enum TakeResult {
    LineTaken,
    NoLineYet,     // nothing taken; the reader may still store lines
    InputStalled,  // nothing taken, and the reader can store no further line before one is taken:
                   // standard input has ended, or the store is full
};

// Copies the oldest unread line into out (InputLineSize bytes) and frees it.
TakeResult takeInputLine(char* out);

// Copies the oldest unread line that accept takes into out and frees it; the lines before it stay
// unread, in order. accept must give the same answer for a line every time it is asked, so that a
// line it has refused is not looked at again.
TakeResult takeInputLineWhere(char* out, bool (*accept)(const char* line));

// True once standard input has ended and every stored line has been taken.
bool inputExhausted();
