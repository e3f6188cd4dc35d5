// Reading the search output of an engine run through UCI, and starting a build on this machine.
#pragma once

#include <string>
#include <vector>

#include "support/engineprocess.h"

std::vector<std::string> wordsOf(const std::string& line);
bool startsWith(const std::string& s, const std::string& prefix);

// The value after key in an info line: two words for "score" ("cp 12", "mate -3"), the rest of the
// line for "pv", one word otherwise; "" when the key is absent.
std::string field(const std::string& line, const std::string& key);

// One search as the engine reported it.
struct SearchReport {
    std::vector<std::string> lines;           // every line, "bestmove" last
    std::vector<int> iterationsStarted;       // from the bare "info depth N" lines
    std::vector<std::string> iterationLines;  // the last "info depth N time ..." line of each iteration
    std::string nodesLine;
    std::string bestmoveLine;

    std::string bestmove() const;
    std::string ponder() const;  // "" without a ponder move
    std::string finalScore() const;
    int count(const std::string& prefix) const;
};

// Reads lines up to and including "bestmove"; false when it did not come in time.
bool readSearch(EngineProcess& engine, SearchReport& report, int timeoutMs = HangGuardMs);

// Starts the build at path; false when this machine cannot run it (the caller skips).
bool startBuild(EngineProcess& engine, const std::string& path);
