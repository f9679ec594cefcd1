#pragma once

// Texts of the program's output that several tests expect.

#include <string>

namespace reports {

// The status report of the elevator as it starts.
inline const std::string initial =
    "** System status **\n"
    "Floor ->  0, Motor -> STOPPED, Direction -> UP, Door -> OPEN\n"
    "Enabled floor buttons -> \n"
    "Enabled up buttons -> \n"
    "Enabled down buttons -> \n"
    "*******************\n";

}  // namespace reports
