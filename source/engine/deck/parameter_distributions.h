#pragma once
// The parameter file of an uncertainty analysis: one uncertain parameter per line,
// `CODE DISTRIBUTION A B [C]`, with the sensitivity codes and their units (per cent change,
// degrees for TEMP), and optional `correlation CODE1 CODE2 RHO` lines giving rank
// correlations. `!` starts a comment; blank lines are skipped.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halveron::engine {

enum class Distribution {
  normal,      // MEAN SD
  lognormal,   // MEDIAN_PERCENT GSD: the factor 1 + change/100 is lognormal
  uniform,     // LO HI
  triangular,  // LO MODE HI
};

struct UncertainParameter {
  std::string code;  // a sensitivity code
  Distribution distribution = Distribution::normal;
  double a = 0, b = 0, c = 0;  // the values in the order the line gives them
  int line = 0;
};

struct RankCorrelation {
  std::size_t first = 0, second = 0;  // indices into the parameters
  double rho = 0;
  int line = 0;
};

struct ParameterDistributions {
  std::vector<UncertainParameter> parameters;  // in file order
  std::vector<RankCorrelation> correlations;
};

// The distributions in `text`; nullopt with one message per problem ("NAME:LINE: what is wrong", or
// "NAME: what is wrong" for the file as a whole) when any line is bad.
std::optional<ParameterDistributions> parse_distributions(std::string_view text, const std::string& name,
                                                      std::vector<std::string>& errors);

// The same for the file at `path`; an unreadable file is one message.
std::optional<ParameterDistributions> read_distributions(const std::filesystem::path& path, std::vector<std::string>& errors);

// The name of a distribution as the file writes it.
std::string_view distribution_name(Distribution d);

// Mean and standard deviation of the parameter's change (per cent or degrees).
double parameter_mean(const UncertainParameter& p);
double parameter_sd(const UncertainParameter& p);

}  // namespace halveron::engine
