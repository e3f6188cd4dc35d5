// Process entry: start-up in a fixed order, the switches, the log, then the chosen mode.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "board/attacks.h"
#include "book/book.h"
#include "eval/evaluate.h"
#include "search/ttable.h"
#include "shell/entry.h"
#include "shell/inputreader.h"
#include "shell/log.h"
#include "shell/options.h"
#include "shell/platform.h"
#include "shell/selftest.h"
#include "shell/uci.h"
#include "shell/version.h"

int main(int argc, char** argv) {
    // Built for instructions an old processor may lack: a clear refusal beats an illegal-instruction
    // crash later.
#if defined(__POPCNT__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    if (!__builtin_cpu_supports("popcnt")) {
        fprintf(stderr, "This build of Orvend needs a processor with the popcnt instruction\n");
        return 1;
    }
#endif
#if (defined(__BMI__) || defined(__BMI2__) || defined(__LZCNT__)) && defined(__GNUC__) && \
    (defined(__x86_64__) || defined(__i386__))
    if (!__builtin_cpu_supports("bmi") || !__builtin_cpu_supports("bmi2") || !__builtin_cpu_supports("lzcnt")) {
        fprintf(stderr, "This build of Orvend needs a processor with BMI1, BMI2 and LZCNT; "
                        "configure it with -DORVEND_BMI2=OFF for this one\n");
        return 1;
    }
#endif
#if defined(__SSE2__) && defined(__GNUC__) && defined(__i386__)
    if (!__builtin_cpu_supports("sse2")) {
        fprintf(stderr, "This build of Orvend needs a processor with SSE2\n");
        return 1;
    }
#endif
    initPlatform();
    srand(unsigned(time(nullptr)));
    initBoard();
    openBook();
    initFileWindowMask();
    setvbuf(stdout, nullptr, _IONBF, 0);
    // Only the input reader reads standard input, and a line still reaches it as soon as it is
    // complete; read in blocks rather than byte by byte, a flood of lines is read in a moment, so that
    // a "stop" behind it is not kept waiting.
    setvbuf(stdin, nullptr, _IOFBF, 1 << 16);
    fflush(nullptr);

    if (!readSwitches(argc, argv)) return -1;
    openLogFile();

    if (makeTestDataFlag) return makeTestData();
    if (testFlag) return selfTest();

    initEvaluation();
    fprintf(stderr, "Orvend version %s\n", versionText);
    if (hashMegabytes != 0) ttAlloc(hashMegabytes);
    startInputReader();
    for (;;) {
        uciStep();
        // Once input has ended and every line read has been executed, nothing more can happen.
        if (inputExhausted()) endProcess(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
