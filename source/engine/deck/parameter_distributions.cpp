#include "engine/deck/parameter_distributions.h"

#include "records/record.h"

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "model/sensitivity_codes.h"

namespace halveron::engine {

namespace {

constexpr double kLargestValue = 1e6;

struct DistributionForm {
  Distribution distribution;
  std::string_view name;
  std::string_view values;  // what the values are called, for messages
  std::size_t count;
};

constexpr DistributionForm kForms[] = {
    {Distribution::normal, "normal", "MEAN SD", 2},
    {Distribution::lognormal, "lognormal", "MEDIAN_PERCENT GSD", 2},
    {Distribution::uniform, "uniform", "LO HI", 2},
    {Distribution::triangular, "triangular", "LO MODE HI", 3},
};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

std::vector<std::string> words_of(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    std::size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

// A finite number that is the whole word.
std::optional<double> number(const std::string& word) {
  char* end = nullptr;
  double v = std::strtod(word.c_str(), &end);
  if (end == word.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

// What is wrong with the values of a parameter line, or empty.
std::string check_values(const UncertainParameter& p, model::SensitivityUnit unit) {
  const bool per_cent = unit == model::SensitivityUnit::per_cent;
  // A change below -100 % would make the factor on the rates negative.
  auto below_minus_100 = [&](double v) { return per_cent && v < -100.0; };
  switch (p.distribution) {
    case Distribution::normal:
      if (p.b < 0) return "SD must not be negative";
      return {};
    case Distribution::lognormal:
      if (!per_cent) return "lognormal needs a per-cent code; " + p.code + " is in degrees";
      if (!(p.a > -100.0)) return "MEDIAN_PERCENT must be above -100";
      if (!(p.b >= 1.0)) return "GSD must be at least 1";
      if (p.b > 100.0) return "GSD must be at most 100";
      return {};
    case Distribution::uniform:
      if (p.a > p.b) return "LO must not exceed HI";
      if (below_minus_100(p.a)) return "LO below -100 % would make the factor negative";
      return {};
    case Distribution::triangular:
      if (!(p.a <= p.b && p.b <= p.c)) return "LO <= MODE <= HI is required";
      if (below_minus_100(p.a)) return "LO below -100 % would make the factor negative";
      return {};
  }
  return {};
}

class SpecReader {
 public:
  SpecReader(const std::string& name, std::vector<std::string>& errors) : name_(name), errors_(errors) {}

  void line(int number, std::string_view text) {
    line_ = number;
    std::size_t bang = text.find('!');
    std::vector<std::string> w = words_of(text.substr(0, bang));
    if (w.empty()) return;
    if (lower(w[0]) == "correlation") {
      correlation(w);
    } else {
      parameter(w);
    }
  }

  std::optional<ParameterDistributions> finish() {
    line_ = 0;
    for (const PendingCorrelation& c : pending_) resolve(c);
    if (spec_.parameters.empty() && !bad_lines_) fail_file("no parameters");
    if (!bad_lines_ && !spec_.correlations.empty()) check_matrix();
    if (bad_lines_) return std::nullopt;
    return std::move(spec_);
  }

 private:
  struct PendingCorrelation {
    std::string first, second;
    double rho;
    int line;
  };

  void fail(const std::string& what) {
    errors_.push_back(name_ + ":" + std::to_string(line_) + ": " + what);
    ++bad_lines_;
  }
  void fail_file(const std::string& what) {
    errors_.push_back(name_ + ": " + what);
    ++bad_lines_;
  }

  void parameter(const std::vector<std::string>& w) {
    UncertainParameter p;
    p.code = upper(w[0]);
    p.line = line_;
    const model::SensitivityCode* code = model::find_sensitivity_code(p.code);
    if (code == nullptr) return fail("unknown parameter code '" + w[0] + "'");
    if (w.size() < 2) return fail("a distribution is missing after " + p.code);
    const std::string dist = lower(w[1]);
    const DistributionForm* form = nullptr;
    for (const DistributionForm& f : kForms) {
      if (f.name == dist) form = &f;
    }
    if (form == nullptr) return fail("unknown distribution '" + w[1] + "' (normal, lognormal, uniform or triangular)");
    p.distribution = form->distribution;
    if (w.size() - 2 != form->count) {
      return fail(std::string(form->name) + " takes " + std::to_string(form->count) + " values (" +
                  std::string(form->values) + "), not " + std::to_string(w.size() - 2));
    }
    double* slots[3] = {&p.a, &p.b, &p.c};
    for (std::size_t k = 0; k < form->count; ++k) {
      std::optional<double> v = number(w[k + 2]);
      if (!v) return fail("'" + w[k + 2] + "' is not a number");
      // Beyond this no change means anything, and the draws must stay finite in single precision.
      if (std::fabs(*v) > kLargestValue) return fail("'" + w[k + 2] + "' lies beyond -1e6 to 1e6");
      *slots[k] = *v;
    }
    if (std::string what = check_values(p, code->unit); !what.empty()) return fail(what);
    for (const UncertainParameter& earlier : spec_.parameters) {
      if (earlier.code == p.code) return fail(p.code + " is given twice (first on line " + std::to_string(earlier.line) + ")");
    }
    spec_.parameters.push_back(std::move(p));
  }

  void correlation(const std::vector<std::string>& w) {
    if (w.size() != 4) return fail("correlation takes CODE1 CODE2 RHO");
    std::optional<double> rho = number(w[3]);
    if (!rho) return fail("'" + w[3] + "' is not a number");
    if (!(*rho > -1.0 && *rho < 1.0)) return fail("RHO must lie between -1 and 1 (exclusive)");
    const std::string a = upper(w[1]), b = upper(w[2]);
    if (a == b) return fail("a parameter cannot be correlated with itself");
    pending_.push_back({a, b, *rho, line_});
  }

  // Correlations may name parameters of later lines, so they are resolved at the end.
  void resolve(const PendingCorrelation& c) {
    line_ = c.line;
    auto index_of = [&](const std::string& code) -> std::optional<std::size_t> {
      for (std::size_t k = 0; k < spec_.parameters.size(); ++k) {
        if (spec_.parameters[k].code == code) return k;
      }
      return std::nullopt;
    };
    std::optional<std::size_t> i = index_of(c.first), j = index_of(c.second);
    if (!i || !j) return fail("correlation of " + (i ? c.second : c.first) + ", which has no parameter line");
    for (const RankCorrelation& earlier : spec_.correlations) {
      if ((earlier.first == *i && earlier.second == *j) || (earlier.first == *j && earlier.second == *i)) {
        return fail("the correlation of " + c.first + " and " + c.second + " is given twice (first on line " +
                    std::to_string(earlier.line) + ")");
      }
    }
    spec_.correlations.push_back({*i, *j, c.rho, c.line});
  }

  // The sampler rearranges by a Cholesky factor of the target matrix, which must exist.
  void check_matrix() {
    const auto n = static_cast<Eigen::Index>(spec_.parameters.size());
    Eigen::MatrixXd m = Eigen::MatrixXd::Identity(n, n);
    for (const RankCorrelation& c : spec_.correlations) {
      m(static_cast<Eigen::Index>(c.first), static_cast<Eigen::Index>(c.second)) = c.rho;
      m(static_cast<Eigen::Index>(c.second), static_cast<Eigen::Index>(c.first)) = c.rho;
    }
    Eigen::LLT<Eigen::MatrixXd> llt(m);
    if (llt.info() != Eigen::Success) fail_file("the correlations cannot hold together (their matrix is not positive definite)");
  }

  const std::string& name_;
  std::vector<std::string>& errors_;
  ParameterDistributions spec_;
  std::vector<PendingCorrelation> pending_;
  int line_ = 0;
  int bad_lines_ = 0;
};

}  // namespace

std::optional<ParameterDistributions> parse_distributions(std::string_view text, const std::string& name,
                                                      std::vector<std::string>& errors) {
  text = records::without_byte_order_mark(text);
  SpecReader reader(name, errors);
  int number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    reader.line(++number, line);
    start = end + 1;
  }
  return reader.finish();
}

std::optional<ParameterDistributions> read_distributions(const std::filesystem::path& path, std::vector<std::string>& errors) {
  std::error_code ec;
  std::ifstream in(path, std::ios::binary);
  if (!std::filesystem::is_regular_file(path, ec) || !in) {
    errors.push_back(path.string() + ": cannot be read");
    return std::nullopt;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return parse_distributions(text, path.string(), errors);
}

std::string_view distribution_name(Distribution d) {
  for (const DistributionForm& f : kForms) {
    if (f.distribution == d) return f.name;
  }
  return "?";
}

double parameter_mean(const UncertainParameter& p) {
  switch (p.distribution) {
    case Distribution::normal: return p.a;
    case Distribution::lognormal: {
      const double s = std::log(p.b);
      return 100.0 * ((1.0 + p.a / 100.0) * std::exp(s * s / 2) - 1.0);
    }
    case Distribution::uniform: return (p.a + p.b) / 2;
    case Distribution::triangular: return (p.a + p.b + p.c) / 3;
  }
  return 0;
}

double parameter_sd(const UncertainParameter& p) {
  switch (p.distribution) {
    case Distribution::normal: return p.b;
    case Distribution::lognormal: {
      const double s2 = std::log(p.b) * std::log(p.b);
      return 100.0 * (1.0 + p.a / 100.0) * std::sqrt((std::exp(s2) - 1.0) * std::exp(s2));
    }
    case Distribution::uniform: return (p.b - p.a) / std::sqrt(12.0);
    case Distribution::triangular: {
      const double v = (p.a * p.a + p.b * p.b + p.c * p.c - p.a * p.b - p.a * p.c - p.b * p.c) / 18;
      return std::sqrt(std::max(v, 0.0));
    }
  }
  return 0;
}

}  // namespace halveron::engine
