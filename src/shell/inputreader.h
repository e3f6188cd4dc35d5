// The input reader thread: copies whole lines of standard input into a ring for the main thread.
#pragma once

constexpr int InputSlots = 128;
constexpr int InputLineSize = 8192;

// Starts the reader thread; called once.
void startInputReader();

// Copies the oldest unread line into out (InputLineSize bytes) and frees its slot; false when none.
bool takeInputLine(char* out);

// True once standard input has ended and every stored line has been taken.
bool inputExhausted();
