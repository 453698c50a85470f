// Prints the generated 999-section deck (or its parameter file with --sensitivity), for
// benchmarks written outside C++.

#include <cstdio>
#include <cstring>

#include "deck_generator.h"

int main(int argc, char** argv) {
  const auto generated = halveron::bench::generate_deck();
  const bool sensitivity = argc > 1 && std::strcmp(argv[1], "--sensitivity") == 0;
  const std::string& text = sensitivity ? generated.sensitivity : generated.deck;
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
