// A whole deck through the run driver as a sensitivity run: the first five bytes choose
// the run number, the perturbed slot and its value; the rest is the deck.

#include <cstdint>
#include <cstring>
#include <string>

#include "deck_run.h"

namespace {

// Perturbations an engineer could type into the parameter file, and a few no one would.
float perturbation(std::uint8_t pick, const std::uint8_t* raw) {
  static const float table[] = {1.10f, 0.90f, 2.0f, 0.0f, -1.0f, 1e38f, -1e38f, 1e-38f, 1001.0f, -999.0f};
  constexpr std::size_t n = sizeof table / sizeof table[0];
  if (pick < n) return table[pick];
  float v;
  std::memcpy(&v, raw, 4);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  const int run_number = 1 + data[0] % 168;
  const int slot = 1 + data[1] % 80;
  const float value = perturbation(data[2] % 16, data + 2);
  std::string text(reinterpret_cast<const char*>(data + 6), size - 6);
  halveron::fuzz::run_deck(
      text,
      [&](halveron::model::ModelState& s) {
        s.sens_run = run_number;
        s.sens_factor[slot] = value;
      },
      halveron::fuzz::switches_from(data[0] >> 3));
  return 0;
}
