// What the harness's probe (harness_probe.cpp) writes down of what it started, a line each:
// "dir PATH", "socket PATH", "process PID STARTED NAME", then "ready". Read back by the
// probe's own later test and by the harness's test (harness_test.cpp).
#pragma once

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/reaper.h"

namespace doduv::test {

struct ProbeState {
    std::vector<std::string> dirs, sockets;
    std::vector<std::pair<ProcessId, std::string>> processes;
    bool ready = false;

    int named(const std::string& name) const {
        return int(std::count_if(processes.begin(), processes.end(), [&](const auto& p) { return p.second == name; }));
    }
};

inline ProbeState probeStateOf(const std::string& text) {
    ProbeState s;
    std::istringstream lines(text);
    for (std::string kind, what; lines >> kind && std::getline(lines, what);) {
        if (!what.empty()) what.erase(0, 1);
        if (kind == "dir") s.dirs.push_back(what);
        if (kind == "socket") s.sockets.push_back(what);
        if (kind == "ready") s.ready = true;
        if (kind == "process") {
            std::istringstream words(what);
            ProcessId id;
            std::string name;
            words >> id.pid >> id.started >> name;
            s.processes.push_back({id, name});
        }
    }
    return s;
}

}  // namespace doduv::test
