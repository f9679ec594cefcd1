#pragma once

// Student's t distribution, for the intervals of a mean over a few seeds.

#include <cstddef>

namespace traffic {

// The t below which the share `p` (0.5 to 1) of the distribution with so many degrees of
// freedom (1 or more) lies: 12.706 for p 0.975 and 1 degree of freedom.
double student_t_quantile(double p, std::size_t freedom);

}  // namespace traffic
