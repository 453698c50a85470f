// The uncertainty parameter file from arbitrary bytes: the reader must either refuse it with
// at least one message or hand back a spec whose every value the sampler can take, and the
// sampler must then draw only finite values.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/uncertainty_sampling.h"
#include "engine/uncertainty_spec.h"

namespace engine = halveron::engine;

namespace {

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "uncertainty spec: %s\n", what);
  std::abort();
}

void check(const engine::UncertaintySpec& spec) {
  if (spec.parameters.empty()) fault("accepted without parameters");
  for (const engine::RankCorrelation& c : spec.correlations) {
    if (c.first >= spec.parameters.size() || c.second >= spec.parameters.size() || c.first == c.second) fault("bad correlation pair");
    if (!(std::fabs(c.rho) < 1)) fault("correlation out of range");
  }
  for (const engine::UncertainParameter& p : spec.parameters) {
    if (!std::isfinite(p.a) || !std::isfinite(p.b) || !std::isfinite(p.c)) fault("value not finite");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> errors;
  const auto spec = engine::parse_uncertainty_spec(text, "fuzz.unc", errors);
  if (!spec) {
    if (errors.empty()) fault("refused without a message");
    return 0;
  }
  if (!errors.empty()) fault("accepted with messages");
  check(*spec);
  for (engine::SamplingMethod method : {engine::SamplingMethod::lhs, engine::SamplingMethod::random}) {
    engine::SampleMatrix m;
    std::string error;
    const std::size_t runs = spec->parameters.size() + 8;
    if (!engine::draw_samples(*spec, method, runs, size, m, error)) fault("samples refused for enough runs");
    for (double v : m.values) {
      if (!std::isfinite(v)) fault("a sampled value is not finite");
    }
  }
  return 0;
}
