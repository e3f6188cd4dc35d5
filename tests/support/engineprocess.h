// Runs a built engine binary as a child process with piped standard streams, for session tests.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct EngineProcess {
    pid_t pid = -1;
    int toEngine = -1;    // its standard input
    int fromEngine = -1;  // its standard output
    int errorsFrom = -1;  // its standard error
    std::string output;   // everything read from standard output so far
    std::string errors;   // everything read from standard error so far
    size_t lineCursor = 0;  // start of the first output line not yet handed out by nextLine
    int status = -1;        // exit status once reaped, else -1
    ~EngineProcess();
};

// A generous guard against a hanging engine; never a measure of speed.
constexpr int HangGuardMs = 120000;

// Starts path with the given arguments (argv[0] is path); without input its standard input is closed.
// A 32-bit build that this kernel cannot run is started under the user-mode emulator qemu-i386.
bool startEngine(EngineProcess& e, const std::string& path, const std::vector<std::string>& args = {},
                 bool withInput = true);

void sendText(EngineProcess& e, const std::string& text);
void sendLine(EngineProcess& e, const std::string& line);

// Closes the engine's standard input (end of input).
void closeInput(EngineProcess& e);

// Next complete output line without its line feed; false when none arrives before the guard.
bool nextLine(EngineProcess& e, std::string& line, int timeoutMs = HangGuardMs);

// Reads output lines until one starts with prefix; the lines read on the way go to skipped.
bool waitForPrefix(EngineProcess& e, const std::string& prefix, std::vector<std::string>* skipped = nullptr,
                   int timeoutMs = HangGuardMs);

// Waits for the process to end and reads what is left of its output; kills it after the guard.
// Returns the exit status (0..255), or -1 when it had to be killed.
int waitForExit(EngineProcess& e, int timeoutMs = HangGuardMs);

// False when the machine cannot run the program at all, natively or under the emulator.
bool canExecute(const std::string& path);

// Paths of every engine build to test: the 64-bit one, and the 32-bit one when it was built.
std::vector<std::string> engineBuilds();

// A fresh file name in the temporary directory.
std::string temporaryPath(const std::string& stem);

std::string readFile(const std::string& path);
