#pragma once

#include <sstream>
#include <string>
#include <vector>

// The lines of a player run's log with an error, an exception, a missing
// name or a leak (the memory manager's report of job memory that outlived its
// frames says no "error"). The device's extension list is no fault of the run.
inline std::vector<std::string> PlayerLogFaultLines(const std::string& log)
{
    std::vector<std::string> found;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.find(" GL_") != std::string::npos)
            continue;
        for (const char* mark : {"xception", "has no ", "rror", "Unable to find", "leak"})
            if (line.find(mark) != std::string::npos)
            {
                found.push_back(line);
                break;
            }
    }
    return found;
}
