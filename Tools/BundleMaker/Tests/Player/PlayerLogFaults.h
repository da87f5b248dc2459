#pragma once

#include <sstream>
#include <string>
#include <vector>

// The lines of a player run's log with an error, an exception or a missing
// name. The device's extension list and the scripting binder's start-up lines
// are no faults of the run.
inline std::vector<std::string> PlayerLogFaultLines(const std::string& log)
{
    std::vector<std::string> found;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.find(" GL_") != std::string::npos || line.find("Unable to find method") != std::string::npos ||
            line.find("Unable to find corlib type") != std::string::npos || line.find("Unable to find type") != std::string::npos)
            continue;
        for (const char* mark : {"xception", "has no ", "rror"})
            if (line.find(mark) != std::string::npos)
            {
                found.push_back(line);
                break;
            }
    }
    return found;
}
