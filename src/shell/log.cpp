// The optional log file: every record is written whole and flushed at once.
#include "shell/log.h"

#include <cstdarg>

FILE* logFile = nullptr;
char logFileName[512] = "";

void logPrintf(const char* format, ...) {
    if (!logFile) return;
    va_list args;
    va_start(args, format);
    vfprintf(logFile, format, args);
    va_end(args);
    fflush(logFile);
}
