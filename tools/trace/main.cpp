// elevator-trace: reads what the elevator program wrote on a run and prints a summary of
// the run, and with --svg draws it as a space-time diagram.
//   elevator-trace [--svg FILE] [RUN]      RUN defaults to standard input
// Exit status 0, or 2 with a message naming the line when the input is not a run's output.

#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "trace.hpp"

int main(int argc, char** argv) {
  std::optional<std::string> svg_path;
  std::optional<std::string> input_path;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--svg" && i + 1 < argc) {
      svg_path = argv[++i];
    } else if (argument == "--help") {
      std::cout << "usage: elevator-trace [--svg FILE] [RUN]\n";
      return 0;
    } else if (!argument.starts_with("-") && !input_path) {
      input_path = argument;
    } else {
      std::cerr << "usage: elevator-trace [--svg FILE] [RUN]\n";
      return 2;
    }
  }
  std::string text;
  if (input_path) {
    std::ifstream file(*input_path, std::ios::binary);
    if (!file) {
      std::cerr << "elevator-trace: cannot read " << *input_path << "\n";
      return 2;
    }
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  } else {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  try {
    const trace::run r = trace::read_run(std::move(text));
    if (svg_path) {
      std::ofstream file(*svg_path, std::ios::binary);
      file << trace::svg(r);
      if (!file) {
        std::cerr << "elevator-trace: cannot write " << *svg_path << "\n";
        return 2;
      }
    }
    std::cout << trace::summary(r);
  } catch (const trace::rejection& reason) {
    std::cerr << "elevator-trace: line " << reason.line
              << ": not the output of an elevator run: " << reason.what << "\n";
    return 2;
  }
  return 0;
}
