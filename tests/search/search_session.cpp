// Reading the search output of an engine run through UCI, and starting a build on this machine.
#include "search/search_session.h"

#include <unistd.h>

#include <cstdlib>

// Splits on spaces only, so runs of spaces yield no empty words, and an empty line gives an empty
// list.
std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') i++;
        size_t start = i;
        while (i < line.size() && line[i] != ' ') i++;
        // With trailing spaces the scan reaches the end with start equal to i; the test keeps that
        // from adding an empty word.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Uses the first word equal to key. "score" yields two words, as in "cp 34", "pv" the rest of the
// line, other keys one word; a missing key or cut-off value gives "".
std::string field(const std::string& line, const std::string& key) {
    std::vector<std::string> w = wordsOf(line);
    for (size_t i = 0; i < w.size(); i++) {
        if (w[i] != key) continue;
        if (key == "score") return i + 2 < w.size() ? w[i + 1] + " " + w[i + 2] : "";
        if (key == "pv") {
            std::string rest;
            for (size_t j = i + 1; j < w.size(); j++) rest += (rest.empty() ? "" : " ") + w[j];
            return rest;
        }
        return i + 1 < w.size() ? w[i + 1] : "";
    }
    return "";
}

std::string SearchReport::bestmove() const {
    std::vector<std::string> w = wordsOf(bestmoveLine);
    return w.size() > 1 ? w[1] : "";
}

// Needs four words, as in "bestmove e2e4 ponder e7e5"; otherwise the result is empty.
std::string SearchReport::ponder() const {
    std::vector<std::string> w = wordsOf(bestmoveLine);
    return w.size() > 3 && w[2] == "ponder" ? w[3] : "";
}

std::string SearchReport::finalScore() const {
    return iterationLines.empty() ? "" : field(iterationLines.back(), "score");
}

int SearchReport::count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& l : lines) n += startsWith(l, prefix);
    return n;
}

// Appends to report without clearing it, and timeoutMs is handed to each nextLine call afresh, so
// it does not cap the whole search.
bool readSearch(EngineProcess& engine, SearchReport& report, int timeoutMs) {
    std::string line;
    std::string pending;  // the newest "info depth N time" line of the running iteration
    while (nextLine(engine, line, timeoutMs)) {
        report.lines.push_back(line);
        std::vector<std::string> w = wordsOf(line);
        const bool depthLine = w.size() >= 3 && w[0] == "info" && w[1] == "depth";
        if (depthLine && w.size() == 3) {
            // A bare "info depth N" opens an iteration, so the previous one's newest time line is
            // now final: of two time lines at depth 1, only the second is kept.
            if (!pending.empty()) report.iterationLines.push_back(pending);
            pending.clear();
            report.iterationsStarted.push_back(atoi(w[2].c_str()));
        } else if (depthLine && w.size() > 3 && w[3] == "time") {
            pending = line;
        } else if (startsWith(line, "info nodes ")) {
            report.nodesLine = line;
        } else if (startsWith(line, "bestmove")) {
            // No further depth line follows the last iteration, so its pending line is stored
            // here.
            if (!pending.empty()) report.iterationLines.push_back(pending);
            report.bestmoveLine = line;
            return true;
        }
    }
    // Output ended before a bestmove: a pending line stays in lines but never reaches
    // iterationLines.
    return false;
}

bool startBuild(EngineProcess& engine, const std::string& path) {
    // The engine is not started when canExecute refuses the path.
    return canExecute(path) && startEngine(engine, path);
}
