// The input reader thread: copies whole lines of standard input into a ring for the main thread.
#pragma once

constexpr int InputSlots = 128;
constexpr int InputLineSize = 8192;

// Starts the reader thread; called once.
void startInputReader();

// What the reader thread does with each line it reads and at the end of input; a harness that runs
// the interpreter without the thread feeds the ring through these (and may reopen its input).
void storeInputLine(const char* line);
void setInputEnded(bool ended);

enum TakeResult {
    LineTaken,
    NoLineYet,     // nothing taken; the reader may still store lines
    InputStalled,  // nothing taken, and the reader can store no further line before one is taken:
                   // standard input has ended, or the ring is full
};

// Copies the oldest unread line into out (InputLineSize bytes) and frees its slot.
TakeResult takeInputLine(char* out);

// Copies the oldest unread line that accept takes into out and frees its slot; the lines before it
// stay unread, in order. accept learns whether the line is the oldest one unread.
TakeResult takeInputLineWhere(char* out, bool (*accept)(const char* line, bool oldest));

// True once standard input has ended and every stored line has been taken.
bool inputExhausted();
