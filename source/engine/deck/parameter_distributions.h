#pragma once
// The parameter file of an uncertainty analysis: one uncertain parameter per line,
// `CODE DISTRIBUTION A B [C] [[LO HI]]`, with the sensitivity codes and their units (per cent
// change, degrees for TEMP), an optional truncation to LO..HI, and optional
// `correlation CODE1 CODE2 RHO` lines giving rank correlations. `!` starts a comment; blank
// lines are skipped. A distribution that could draw a change its code cannot take (a rate at
// -100 % or below) is refused unless its truncation keeps the draws inside the bound.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace halveron::engine {

// The shapes of a change (per cent or degrees).
struct Normal {
  double mean = 0, sd = 0;
};
struct Lognormal {  // the factor 1 + change/100 is lognormal with median 1 + median/100
  double median = 0, gsd = 1;
};
struct Uniform {
  double low = 0, high = 0;
};
struct Triangular {
  double low = 0, mode = 0, high = 0;
};
using Shape = std::variant<Normal, Lognormal, Uniform, Triangular>;

// The draws kept within [low, high]: the shape's probability renormalised there.
struct Truncation {
  double low = 0, high = 0;
};

struct Distribution {
  Shape shape;
  std::optional<Truncation> truncation;
};

// The probabilities nearest 0 and 1 that a draw takes: the quantiles there are the most
// extreme values a distribution can give.
inline constexpr double kSmallestProbability = 1e-12;

// The shapes' own functions, and those of a distribution (truncated when it says so). The
// quantile takes p in (0, 1) and is clamped to [kSmallestProbability, 1 - kSmallestProbability].
double quantile(const Normal& d, double p);
double quantile(const Lognormal& d, double p);
double quantile(const Uniform& d, double p);
double quantile(const Triangular& d, double p);
double quantile(const Shape& d, double p);
double quantile(const Distribution& d, double p);
double cdf(const Normal& d, double x);
double cdf(const Lognormal& d, double x);
double cdf(const Uniform& d, double x);
double cdf(const Triangular& d, double x);
double cdf(const Shape& d, double x);
double cdf(const Distribution& d, double x);

// Mean and standard deviation of the change as drawn (truncation included).
double mean(const Distribution& d);
double sd(const Distribution& d);

// The name of a shape as the file writes it, and the whole distribution as a line's words
// after the code ("normal 0 30 [-90 200]"), read back as the same distribution.
std::string_view distribution_name(const Shape& d);
std::string distribution_text(const Distribution& d);

// A shape's values in the order the file gives them (MEAN SD, LO MODE HI, ...).
std::vector<double> distribution_values(const Shape& d);

struct UncertainParameter {
  std::string code;  // a sensitivity code
  Distribution distribution;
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

// Mean and standard deviation of the parameter's change (per cent or degrees).
inline double parameter_mean(const UncertainParameter& p) { return mean(p.distribution); }
inline double parameter_sd(const UncertainParameter& p) { return sd(p.distribution); }

}  // namespace halveron::engine
