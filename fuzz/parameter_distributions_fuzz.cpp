// The uncertainty parameter file from arbitrary bytes: the reader must either refuse it with
// at least one message or hand back a distributions whose every value the sampler can take, and the
// sampler must then draw only finite values.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/analysis/uncertainty_sampling.h"
#include "engine/deck/parameter_distributions.h"

namespace engine = halveron::engine;

namespace {

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "distributions file: %s\n", what);
  std::abort();
}

void check(const engine::ParameterDistributions& distributions) {
  if (distributions.parameters.empty()) fault("accepted without parameters");
  for (const engine::RankCorrelation& c : distributions.correlations) {
    if (c.first >= distributions.parameters.size() || c.second >= distributions.parameters.size() || c.first == c.second) fault("bad correlation pair");
    if (!(std::fabs(c.rho) < 1)) fault("correlation out of range");
  }
  for (const engine::UncertainParameter& p : distributions.parameters) {
    if (!std::isfinite(p.a) || !std::isfinite(p.b) || !std::isfinite(p.c)) fault("value not finite");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> errors;
  const auto distributions = engine::parse_distributions(text, "fuzz.unc", errors);
  if (!distributions) {
    if (errors.empty()) fault("refused without a message");
    return 0;
  }
  if (!errors.empty()) fault("accepted with messages");
  check(*distributions);
  for (engine::SamplingMethod method : {engine::SamplingMethod::lhs, engine::SamplingMethod::random}) {
    engine::SampleMatrix m;
    std::string error;
    const std::size_t runs = distributions->parameters.size() + 8;
    if (!engine::draw_samples(*distributions, method, runs, size, m, error)) fault("samples refused for enough runs");
    for (double v : m.values) {
      if (!std::isfinite(v)) fault("a sampled value is not finite");
    }
  }
  return 0;
}
