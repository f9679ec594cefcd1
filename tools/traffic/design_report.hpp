#pragma once

// The design figures in the traffic report: the round trip beside its classical
// prediction, the waiting that the interval gives, the car at its rated load, who a full
// car left behind and the motor's starts; as the table's lines and as members of the JSON.

#include <string>

#include "figures.hpp"
#include "json_text.hpp"
#include "passengers.hpp"

namespace traffic {

// "handling capacity: 300 P / RTT = ..." of a run whose traffic has a prediction, in
// seconds; nothing without one.
std::string handling_capacity_line(const round_trip_figures& trip, const figures_asked& asked);

// The round trip measured, a trip's passengers, its classical prediction and, under
// up-peak, the waiting from the interval beside the measured mean; nothing where the
// traffic has no prediction.
std::string round_trip_lines(const outcome& o, const figures_asked& asked,
                             const round_trip_figures& trip);

// With a capacity: the car at its rated load, and who was left behind; and the motor's
// starts in every run.
std::string rated_load_lines(const figures_asked& asked);
std::string left_behind_line(const outcome& o, const figures_asked& asked);
std::string motor_starts_line(const outcome& o, const figures_asked& asked);

// "round_trip", "waiting_from_interval", "rated_load", "left_behind" and "motor_starts"
// with their values.
void round_trip_json(json_text::writer& out, const outcome& o, const figures_asked& asked);
void design_json(json_text::writer& out, const outcome& o, const figures_asked& asked);

}  // namespace traffic
