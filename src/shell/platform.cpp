// What differs between Linux and Windows: standard streams, timer, input, random draw, opening a book.
#define _FILE_OFFSET_BITS 64  // books beyond 2 GB open in the 32-bit program too
#include "shell/platform.h"

#include <cstdlib>

#if defined(_WIN32)
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#if defined(_WIN32)

void initPlatform() { timeBeginPeriod(1); }

bool readInputLine(char* line, int size) {
    static char pending[4096];
    static DWORD next = 0, end = 0;
    static bool ended = false;
    int length = 0;
    while (length < size - 1) {
        if (next == end) {
            DWORD got = 0;
            ended = ended || !ReadFile(GetStdHandle(STD_INPUT_HANDLE), pending, sizeof pending, &got, nullptr) ||
                    got == 0;
            if (ended) break;
            next = 0;
            end = got;
        }
        const char c = pending[next++];
        line[length++] = c;
        if (c == '\n') break;
    }
    line[length] = 0;
    return length > 0;
}

// The name as UTF-16 when it is valid UTF-8 with characters beyond ASCII; false otherwise.
static bool wideName(const char* name, wchar_t* wide, int capacity) {
    bool beyondAscii = false;
    for (const char* c = name; *c; c++) beyondAscii |= static_cast<unsigned char>(*c) >= 0x80;
    return beyondAscii && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide, capacity) > 0;
}

FILE* openRegularFile(const char* name) {
    wchar_t wide[1024];
    FILE* file = wideName(name, wide, 1024) ? _wfopen(wide, L"rb") : fopen(name, "rb");
    if (!file) return nullptr;
    struct _stati64 info;
    if (_fstati64(_fileno(file), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
        fclose(file);
        return nullptr;
    }
    return file;
}

int randomNumber() { return (rand() << 15) ^ rand(); }

#else

void initPlatform() {
    for (int fd = 0; fd < 3; fd++)
        if (fcntl(fd, F_GETFD) == -1 && open("/dev/null", O_RDWR) != fd) return;
}

bool readInputLine(char* line, int size) { return fgets(line, size, stdin) != nullptr; }

FILE* openRegularFile(const char* name) {
    // Opening without blocking keeps a FIFO of that name from stalling the engine.
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, "rb");
    if (!file) close(fd);
    return file;
}

int randomNumber() { return rand(); }

#endif
