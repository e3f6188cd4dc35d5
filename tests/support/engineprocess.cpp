// Runs a built engine binary as a child process with piped standard streams, for session tests.
#include "support/engineprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using Clock = std::chrono::steady_clock;

// Stops at 0 because poll takes a negative timeout as "wait for ever"; a passed deadline must turn
// into an immediate return.
int msLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : int(left);
}

// Storing -1 makes a second close harmless and tells pump and sendText that this end is gone.
void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Reads whatever is available on either output pipe, waiting at most timeoutMs; false when both are closed.
bool pump(EngineProcess& e, int timeoutMs) {
    pollfd fds[2];
    int n = 0;
    if (e.fromEngine >= 0) fds[n++] = {e.fromEngine, POLLIN, 0};
    if (e.errorsFrom >= 0) fds[n++] = {e.errorsFrom, POLLIN, 0};
    if (n == 0) return false;
    // A timeout or an interrupted wait also gives true: the result says that a pipe is still open,
    // not that data came, so callers keep their own deadline.
    if (poll(fds, nfds_t(n), timeoutMs) <= 0) return true;
    for (int i = 0; i < n; i++) {
        // A pipe whose writer has gone may report POLLHUP without POLLIN; it must still be read,
        // since the read returning 0 is what closes it below.
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[65536];
        ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        bool isOut = fds[i].fd == e.fromEngine;
        if (got > 0) {
            (isOut ? e.output : e.errors).append(buffer, size_t(got));
        } else {
            closeFd(isOut ? e.fromEngine : e.errorsFrom);
        }
    }
    return true;
}

// True when the kernel itself runs the program (it may lack 32-bit support).
bool runsNatively(const std::string& path) {
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execl(path.c_str(), path.c_str(), "-help", static_cast<char*>(nullptr));
        // 127 marks a failed exec for the check below. _exit leaves the stdio buffers copied from
        // the parent unflushed, so nothing is printed twice.
        _exit(127);
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    // Any other ending, even death by a signal, shows that the kernel did load the program.
    return !(WIFEXITED(raw) && WEXITSTATUS(raw) == 127);
}

const char* const Emulator = "/usr/bin/qemu-i386";

// The words put in front of the program's own: none, or the user-mode emulator for a 32-bit build
// on a kernel that cannot run it.
std::vector<std::string> launcherFor(const std::string& path) {
    if (runsNatively(path)) return {};
    if (access(Emulator, X_OK) == 0) return {Emulator, "-L", "/"};
    // A path that cannot be executed makes canExecute answer false, and makes a child from
    // startEngine exit with 127.
    return {"/nonexistent"};
}

}  // namespace

EngineProcess::~EngineProcess() {
    closeFd(toEngine);
    // A status of 0 or more means the child was already reaped, and its pid may by now belong to
    // another process.
    if (pid > 0 && status < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    closeFd(fromEngine);
    closeFd(errorsFrom);
}

bool startEngine(EngineProcess& e, const std::string& path, const std::vector<std::string>& args, bool withInput) {
    signal(SIGPIPE, SIG_IGN);  // an engine that has ended must fail the test, not kill it
    // With a standard stream closed (CI may give no input at all) a pipe end could land on it.
    for (int fd = 0; fd < 3; fd++)
        if (fcntl(fd, F_GETFD) == -1) open("/dev/null", O_RDWR);
    // Worked out before the pipes exist, so the trial run inside it cannot inherit them.
    const std::vector<std::string> launcher = launcherFor(path);
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) return false;
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(in[0], 0);
        if (!withInput) close(0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The child must drop its own copy of in[1], or it would never see end of input. The
        // originals are all above 2, because 0 to 2 were filled before the pipes were made.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        // Under the emulator this becomes qemu-i386, -L, /, path, then args; natively path comes
        // first. The pointers borrow from strings that stay alive until execv.
        std::vector<char*> argv;
        for (const std::string& word : launcher) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // While the parent held these write ends, its reads would never reach end of file and pump
    // would never return false.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // Keeps engines started later from inheriting these ends; a stray copy of in[1] would hold
    // this engine's input open after closeInput.
    for (int fd : {in[1], out[0], err[0]}) fcntl(fd, F_SETFD, FD_CLOEXEC);
    e.pid = pid;
    e.toEngine = in[1];
    e.fromEngine = out[0];
    e.errorsFrom = err[0];
    return true;
}

void sendText(EngineProcess& e, const std::string& text) {
    size_t done = 0;
    // A pipe may take only part of the text, so the loop goes on from done. A failed write gives
    // up silently, and the test notices through missing output.
    while (e.toEngine >= 0 && done < text.size()) {
        ssize_t n = write(e.toEngine, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += size_t(n);
    }
}

void sendLine(EngineProcess& e, const std::string& line) { sendText(e, line + "\n"); }

void closeInput(EngineProcess& e) { closeFd(e.toEngine); }

bool nextLine(EngineProcess& e, std::string& line, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // With "a\nb" read so far, the first call returns "a" and moves the cursor to 2; "b" waits
        // for its line feed. Searching before looking at the clock hands out buffered lines even
        // with a timeout of 0.
        size_t end = e.output.find('\n', e.lineCursor);
        if (end != std::string::npos) {
            line = e.output.substr(e.lineCursor, end - e.lineCursor);
            e.lineCursor = end + 1;
            return true;
        }
        if (msLeft(deadline) == 0 || !pump(e, msLeft(deadline))) return false;
    }
}

bool waitForPrefix(EngineProcess& e, const std::string& prefix, std::vector<std::string>* skipped, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string line;
    // One deadline covers the whole search, so a chatty engine cannot extend it line by line. The
    // matching line is consumed but not added to skipped.
    while (nextLine(e, line, msLeft(deadline))) {
        if (line.compare(0, prefix.size(), prefix) == 0) return true;
        if (skipped) skipped->push_back(line);
    }
    return false;
}

int waitForExit(EngineProcess& e, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (e.status < 0) {
        int raw = 0;
        pid_t done = waitpid(e.pid, &raw, WNOHANG);
        if (done == e.pid) {
            // Death by a signal is reported as the shell does it: SIGSEGV, 11, gives 139.
            e.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            break;
        }
        if (msLeft(deadline) == 0) {
            kill(e.pid, SIGKILL);
            waitpid(e.pid, nullptr, 0);
            // Any value that is not negative records the child as reaped, so the destructor leaves
            // the pid alone.
            e.status = 999;
            return -1;
        }
        // Reading while waiting keeps the engine from blocking on a full pipe. Once both pipes are
        // closed pump returns at once, and the sleep prevents a busy loop.
        if (!pump(e, 10)) usleep(10000);
    }
    while (pump(e, 1000)) {
    }
    return e.status;
}

bool canExecute(const std::string& path) {
    std::vector<std::string> launcher = launcherFor(path);
    return launcher.empty() || access(launcher[0].c_str(), X_OK) == 0;
}

std::vector<std::string> engineBuilds() {
    std::vector<std::string> builds{ORVEND64_PATH};
#ifdef ORVEND32_PATH
    builds.push_back(ORVEND32_PATH);
#endif
    return builds;
}

// Only builds a name and creates no file; the pid separates processes and the clock reading
// separates calls.
std::string temporaryPath(const std::string& stem) {
    const char* dir = getenv("TMPDIR");
    std::ostringstream name;
    name << (dir && *dir ? dir : "/tmp") << "/orvend-" << stem << "-" << getpid() << "-"
         << Clock::now().time_since_epoch().count();
    return name.str();
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
