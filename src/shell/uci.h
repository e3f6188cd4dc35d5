// The UCI command interpreter: one command line per call, from the input store.
#pragma once

#include <cstdint>

constexpr int MaxWords = 4096;

// Splits text in place at blanks, tabs, line feeds and carriage returns; returns the word count.
int tokenizeLine(char* text, char** words);

// 32-bit djb2 hash of a word; bytes count as signed chars.
uint32_t djb2Hash(const char* word);

// Executes at most one command line.
void uciStep();

// Flushes the output streams and ends the process.
[[noreturn]] void endProcess(int status);
