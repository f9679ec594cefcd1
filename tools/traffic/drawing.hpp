#pragma once

// What the traffic tool's drawings share: their opening.

#include <string>

#include "decimal.hpp"
#include "xml_text.hpp"

namespace traffic {

// A drawing of 800 pixels across: its size, its title as the file's and at the top left,
// from `left`, on a white ground.
inline std::string drawing_opening(int height, const std::string& title, double left) {
  const std::string h = std::to_string(height);
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"" + h +
         "\" viewBox=\"0 0 800 " + h + "\" font-family=\"sans-serif\" font-size=\"12\">\n<title>" +
         xml_text::escaped(title) + "</title>\n<rect width=\"800\" height=\"" + h +
         "\" fill=\"white\"/>\n<text x=\"" + trace::one_decimal(left) +
         "\" y=\"22\" font-size=\"14\">" + xml_text::escaped(title) + "</text>\n";
}

}  // namespace traffic
