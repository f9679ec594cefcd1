#pragma once

// An exercise's best possible figure, proven by trying every change it allows: for "rows
// changed from FILE <= 1" beside "wait BUTTON <= N", every table one edit of one row away
// from FILE's (one_row_changes.hpp) is proven, and of those that meet every other
// requirement with no violation, the least worst wait of the button is the best.

#include <cstddef>
#include <span>
#include <string>

#include "findings.hpp"
#include "requirements.hpp"

namespace exercises {

struct best_change {
  bool searched = false;        // the exercise allows one row changed and bounds a button's wait
  std::string requirement;      // that wait requirement, as written
  std::string button;           // its button, as the proof's table names it
  int unchanged = 0;            // its figure under the rows changed from
  bool found = false;           // some change meets every other requirement
  int best = 0;                 // the least figure of those
  std::string change;           // the first change, in the order they are tried, that gives it
  std::string answer;           // its rules, as a rules file
  std::size_t changes = 0;      // the tables tried
  std::size_t controllers = 0;  // the different controllers among them
  std::size_t same = 0;         // of those, the same controller as the rows changed from
  std::size_t failing = 0;      // those that fail where they first part from them
  std::size_t proven = 0;       // the others, each proven
  std::size_t checked = 0;      // those proven all the same, to check the reasoning
  std::string wrong;            // the first of them whose proof tells otherwise
};

// The best figure of the requirements, each table's proof made as how says (its jobs the
// proofs made at once); nothing searched when the requirements do not ask for it. With
// check_every, every check_every-th controller that is not proven is proven all the same.
// Throws as verify::explore does.
best_change search(std::span<const verify::requirement> requirements, const verify::options& how,
                   std::size_t check_every = 0);

}  // namespace exercises
