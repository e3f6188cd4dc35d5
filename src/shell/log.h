// The optional log file and its writer.
#pragma once

#include <cstdio>

extern FILE* logFile;
extern char logFileName[512];

// Formats like printf into the log file and flushes it; does nothing without a log file.
void logPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
