// The uncertainty parameter file from arbitrary bytes: the reader must either refuse it with
// at least one message or hand back distributions whose every value the sampler can take, and the
// sampler must then draw only finite values, within each truncation and within each code's
// bound (a run never sees a change its quantity cannot take).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/analysis/uncertainty_sampling.h"
#include "engine/deck/parameter_distributions.h"
#include "model/sensitivity_codes.h"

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
    for (double v : engine::distribution_values(p.distribution.shape)) {
      if (!std::isfinite(v)) fault("value not finite");
    }
    if (const auto& t = p.distribution.truncation; t && !(t->low < t->high)) fault("empty truncation");
  }
}

void check_draws(const engine::ParameterDistributions& distributions, const engine::SampleMatrix& m) {
  for (std::size_t k = 0; k < m.parameters; ++k) {
    const engine::UncertainParameter& p = distributions.parameters[k];
    // CODE@NAME: the file knows no decks or reaches, so only the code before '@' must be known.
    const std::string base = p.code.substr(0, p.code.find('@'));
    const halveron::model::SensitivityCode* code = halveron::model::find_sensitivity_code(base);
    if (code == nullptr) fault("an unknown code accepted");
    const auto& t = p.distribution.truncation;
    for (std::size_t i = 0; i < m.runs; ++i) {
      const double v = m.at(i, k);
      if (!std::isfinite(v)) fault("a sampled value is not finite");
      if (t && !(v >= t->low && v <= t->high)) fault("a sampled value outside its truncation");
      if (!halveron::model::change_allowed(*code, static_cast<float>(v))) fault("a sampled value beyond its code's bound");
    }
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
    check_draws(*distributions, m);
  }
  return 0;
}
