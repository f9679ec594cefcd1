#pragma once

// The cabin: it moves one floor per cycle while the motor runs.

namespace elevator_package {

// Moves the cabin one floor up while the motor winds below the top floor, or one floor
// down while it unwinds above floor 0, and announces the move.
void cabin();

}  // namespace elevator_package
