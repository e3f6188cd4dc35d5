// What differs between Linux and Windows: standard streams, timer, input, random draw, opening a book.
#pragma once

#include <cstdio>

// Called first in main. On Linux it opens /dev/null on any closed standard stream, so that no file the
// engine opens later takes its place (a log or book file read as commands). On Windows it asks for
// a 1 ms timer, so that the idle loop's sleeps last 1 ms rather than a scheduler tick of about 16 ms.
void initPlatform();

// Reads standard input like fgets: at most size - 1 bytes, up to and including a line feed; false at
// the end of input when nothing was read. On Windows the input handle is read directly, byte for byte
// as on Linux (a carriage return is the interpreter's business, a Ctrl-Z no end of input), and
// without holding the C library's lock on stdin, which exit would otherwise wait for while the reader
// thread is blocked in its read.
bool readInputLine(char* line, int size);

// Opens the named file for binary reading when it is a regular file; null when it cannot be opened
// or is something else (a directory, a device, a pipe). On Windows a name in UTF-8, as front ends
// send it, is taken as such; other names in the system's code page.
FILE* openRegularFile(const char* name);

// The standard library's generator, widened where it yields only 15 bits (Windows), so that a
// weighted draw over a larger total can reach every value.
int randomNumber();
