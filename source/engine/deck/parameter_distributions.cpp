/*
 * Reads a text of uncertain parameters, one distribution or rank correlation per line, and gives
 * each shape its quantile, cumulative probability, mean and standard deviation. Text passes from
 * read_distributions through parse_distributions to a SpecReader, which takes the lines in order,
 * collects errors as it goes and hands out a result only when none occurred. The checks made while
 * reading use the same quantile and cdf functions as later callers, so a shape must pass its own
 * value check before its probabilities are asked for. A truncated distribution is handled as a
 * slice of its shape's probability, rescaled to run from 0 to 1.
 */
#include "engine/deck/parameter_distributions.h"

#include "records/record.h"

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <algorithm>
#include <boost/math/distributions/lognormal.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/triangular.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "model/sensitivity_codes.h"

namespace halveron::engine {

namespace {

// Applied to the size of distribution values and truncation bounds alike; 1e6 itself is still
// accepted.
constexpr double kLargestValue = 1e6;

constexpr double kSmallestKeptMass = 0.01;  // a truncation keeping less is a different distribution

struct DistributionForm {
  std::string_view name;
  std::string_view values;  // what the values are called, for messages
  // The words expected after the distribution's name. It must not exceed three, the size of the
  // array that parameter() fills.
  std::size_t count;
};

// In the order of the alternatives of Shape.
constexpr DistributionForm kForms[] = {
    {"normal", "MEAN SD", 2},
    {"lognormal", "MEDIAN_PERCENT GSD", 2},
    {"uniform", "LO HI", 2},
    {"triangular", "LO MODE HI", 3},
};
// Catches a shape added to the variant without a row here, but not a wrong order, which would give
// shapes each other's names.
static_assert(std::size(kForms) == std::variant_size_v<Shape>);

// `form` is a row of kForms, so the cases must follow that table's order. A two-value shape
// ignores v[2].
Shape shape_of(std::size_t form, const double (&v)[3]) {
  switch (form) {
    case 0: return Normal{v[0], v[1]};
    case 1: return Lognormal{v[0], v[1]};
    case 2: return Uniform{v[0], v[1]};
    default: return Triangular{v[0], v[1], v[2]};
  }
}

}  // namespace

// The values come back in the order a parameter line gives them, which distribution_text relies on
// to write text in the same form.
std::vector<double> distribution_values(const Shape& d) {
  struct Values {
    std::vector<double> operator()(const Normal& n) const { return {n.mean, n.sd}; }
    std::vector<double> operator()(const Lognormal& l) const { return {l.median, l.gsd}; }
    std::vector<double> operator()(const Uniform& u) const { return {u.low, u.high}; }
    std::vector<double> operator()(const Triangular& t) const { return {t.low, t.mode, t.high}; }
  };
  return std::visit(Values{}, d);
}

namespace {

// The shortest text that reads back as the same double.
std::string number_text(double v) {
  // The shortest round-trip form of a double takes at most 24 characters, so the buffer cannot run
  // out and the error code needs no check.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

// Keeps p off 0 and 1, where a normal or lognormal quantile would be infinite.
double clamped(double p) { return std::clamp(p, kSmallestProbability, 1.0 - kSmallestProbability); }

// The least value a draw can take: the support's end, the quantile at the smallest
// probability for an unbounded shape.
double lowest_value(const Distribution& d) {
  // The quantile clamps its probability, so for a bounded shape it lands slightly inside the
  // support; the two lines below replace it with the true end.
  double low = quantile(d.shape, kSmallestProbability);
  if (const auto* u = std::get_if<Uniform>(&d.shape)) low = u->low;
  if (const auto* t = std::get_if<Triangular>(&d.shape)) low = t->low;
  // A truncation can only raise the minimum: uniform -50 50 with [-20 80] gives -20, with [-80 20]
  // still -50.
  return d.truncation ? std::max(low, d.truncation->low) : low;
}

// The probability the truncation keeps.
double kept_mass(const Shape& shape, const Truncation& t) { return cdf(shape, t.high) - cdf(shape, t.low); }

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because tolower is undefined for negative char values,
  // which bytes above 127 can be.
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
  // Three refusals: nothing converted, characters left over as in "1.5x", and infinities or NaN,
  // which strtod accepts as words and also returns for an overflow such as "1e999".
  if (end == word.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

// What is wrong with the values of a parameter line, or empty.
struct ShapeCheck {
  const model::SensitivityCode& code;
  // An SD of 0 is allowed and means a fixed value; quantile and cdf treat it apart.
  std::string operator()(const Normal& n) const { return n.sd < 0 ? "SD must not be negative" : ""; }
  std::string operator()(const Lognormal& l) const {
    // The lognormal describes the factor 1 + change/100, which has a meaning only for a change in
    // per cent.
    if (code.unit != model::SensitivityUnit::per_cent) return "lognormal needs a per-cent code; " + std::string(code.code) + " is in degrees";
    // At -100 the median factor would be 0 and its logarithm, which quantile and cdf take, would
    // not be finite.
    if (!(l.median > -100.0)) return "MEDIAN_PERCENT must be above -100";
    if (!(l.gsd >= 1.0)) return "GSD must be at least 1";
    if (l.gsd > 100.0) return "GSD must be at most 100";
    return {};
  }
  std::string operator()(const Uniform& u) const { return u.low > u.high ? "LO must not exceed HI" : ""; }
  std::string operator()(const Triangular& t) const { return t.low <= t.mode && t.mode <= t.high ? "" : "LO <= MODE <= HI is required"; }
};

std::string check_distribution(const Distribution& d, const model::SensitivityCode& code) {
  // The shape's own values come first: the kept mass and the lowest value below go through cdf and
  // quantile, which hand them to Boost distributions that reject a negative SD or a bad ordering.
  if (std::string what = std::visit(ShapeCheck{code}, d.shape); !what.empty()) return what;
  if (d.truncation) {
    const Truncation& t = *d.truncation;
    if (!(t.low < t.high)) return "the truncation's LO must be below its HI";
    // For normal 0 10, [20 100] keeps about 2.3 % and passes, while [25 100] keeps about 0.6 % and
    // is refused. Written as a negation so that a NaN mass is refused too. The floor also keeps
    // the divisor in the truncated cdf well away from zero.
    if (!(kept_mass(d.shape, t) >= kSmallestKeptMass)) {
      return "the truncation [" + number_text(t.low) + " " + number_text(t.high) + "] keeps less than 1 % of " +
             distribution_text({d.shape, std::nullopt});
    }
  }
  // The runs take the change in single precision, so the bound holds for that value.
  const double lowest = lowest_value(d);
  if (!model::change_allowed(code, static_cast<float>(lowest))) {
    return distribution_text(d) + " can draw " + model::beyond_bound_message(code, lowest) +
           (d.truncation ? "" : "; truncate it with [LO HI] after its values");
  }
  return {};
}

// Call line() once for each line in order, then finish() once, since it moves the result out. A
// faulty line is reported and left out, and reading goes on, so one pass gathers the errors of
// many lines.
class SpecReader {
 public:
  SpecReader(const std::string& name, std::vector<std::string>& errors) : name_(name), errors_(errors) {}

  void line(int number, std::string_view text) {
    line_ = number;
    // The comment is cut off before brackets are looked for, so a '[' after '!' has no effect.
    // Without a '!' find returns npos and the whole line stays.
    text = text.substr(0, text.find('!'));
    std::optional<std::vector<std::string>> bounds;
    // The bounds are taken out before the words are split, so blanks around the brackets don't
    // matter: "0 10[-20 20]" and "0 10 [ -20 20 ]" read alike.
    if (const std::size_t open = text.find('['); open != std::string_view::npos) {
      const std::size_t close = text.find(']', open);
      if (close == std::string_view::npos) return fail("'[' without its closing ']'");
      if (!words_of(text.substr(close + 1)).empty()) return fail("nothing may follow the truncation's ']'");
      bounds = words_of(text.substr(open + 1, close - open - 1));
      text = text.substr(0, open);
    }
    // By now the text ends before the first '[', so a ']' found here has no opening bracket ahead
    // of it.
    if (text.find(']') != std::string_view::npos) return fail("']' without its opening '['");
    std::vector<std::string> w = words_of(text);
    // Blank and comment-only lines are skipped without an error, but a line holding nothing except
    // bounds is one.
    if (w.empty()) return bounds ? fail("a truncation without a parameter") : void();
    if (lower(w[0]) == "correlation") {
      if (bounds) return fail("a correlation takes no truncation");
      correlation(w);
    } else {
      parameter(w, bounds);
    }
  }

  std::optional<ParameterDistributions> finish() {
    line_ = 0;
    // Resolving waits until all parameter lines are in. A parameter whose line failed was not
    // stored, so a correlation naming it is reported as well.
    for (const PendingCorrelation& c : pending_) resolve(c);
    // Reported only if no other error occurred; otherwise the list may be empty just because its
    // lines failed.
    if (spec_.parameters.empty() && !bad_lines_) fail_file("no parameters");
    // The matrix is tested only when every line was accepted, as a partial set of correlations
    // could give a misleading verdict.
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

  // Each failure must go through here or fail_file: the count is what makes finish() return
  // nothing. It returns void, so callers can report and leave in one statement.
  void fail(const std::string& what) {
    errors_.push_back(name_ + ":" + std::to_string(line_) + ": " + what);
    ++bad_lines_;
  }
  void fail_file(const std::string& what) {
    errors_.push_back(name_ + ": " + what);
    ++bad_lines_;
  }

  // A finite value within the range that means anything, into `out`.
  bool value(const std::string& word, double& out) {
    std::optional<double> v = number(word);
    if (!v) {
      fail("'" + word + "' is not a number");
      return false;
    }
    // Beyond this no change means anything, and the draws must stay finite in single precision.
    if (std::fabs(*v) > kLargestValue) {
      fail("'" + word + "' lies beyond -1e6 to 1e6");
      return false;
    }
    out = *v;
    return true;
  }

  void parameter(const std::vector<std::string>& w, const std::optional<std::vector<std::string>>& bounds) {
    UncertainParameter p;
    // Codes are stored in upper case, the name after '@' included, so duplicates and correlations
    // match whatever case was typed.
    p.code = upper(w[0]);
    p.line = line_;
    // CODE@NAME: the code for one deck or reach of a study, which the study resolves.
    const std::size_t at = p.code.find('@');
    if (at != std::string::npos && at + 1 == p.code.size()) return fail("a deck or reach name is missing after '@' in '" + w[0] + "'");
    const model::SensitivityCode* code = model::find_sensitivity_code(p.code.substr(0, at));
    if (code == nullptr) return fail("unknown parameter code '" + w[0] + "'");
    if (w.size() < 2) return fail("a distribution is missing after " + p.code);
    const std::string dist = lower(w[1]);
    std::size_t form = 0;
    while (form < std::size(kForms) && kForms[form].name != dist) ++form;
    if (form == std::size(kForms)) return fail("unknown distribution '" + w[1] + "' (normal, lognormal, uniform or triangular)");
    const DistributionForm& f = kForms[form];
    // The subtraction is unsigned and would wrap for a single word; the size check above rules
    // that out.
    if (w.size() - 2 != f.count) {
      return fail(std::string(f.name) + " takes " + std::to_string(f.count) + " values (" + std::string(f.values) + "), not " +
                  std::to_string(w.size() - 2));
    }
    double v[3] = {0, 0, 0};
    for (std::size_t k = 0; k < f.count; ++k) {
      if (!value(w[k + 2], v[k])) return;
    }
    p.distribution.shape = shape_of(form, v);
    if (bounds) {
      if (bounds->size() != 2) return fail("a truncation takes [LO HI], not " + std::to_string(bounds->size()) + " values");
      Truncation t;
      // The second bound is not read if the first fails, so one line gives one error.
      if (!value((*bounds)[0], t.low) || !value((*bounds)[1], t.high)) return;
      p.distribution.truncation = t;
    }
    if (std::string what = check_distribution(p.distribution, *code); !what.empty()) return fail(what);
    for (const UncertainParameter& earlier : spec_.parameters) {
      // The whole code is compared, '@' part included, so a plain code and the same code with a
      // name count as two parameters.
      if (earlier.code == p.code) return fail(p.code + " is given twice (first on line " + std::to_string(earlier.line) + ")");
    }
    spec_.parameters.push_back(std::move(p));
  }

  void correlation(const std::vector<std::string>& w) {
    if (w.size() != 4) return fail("correlation takes CODE1 CODE2 RHO");
    std::optional<double> rho = number(w[3]);
    if (!rho) return fail("'" + w[3] + "' is not a number");
    // At exactly 1 or -1 the matrix of the pair is singular (1 - 1 = 0) and has no Cholesky factor
    // with a positive diagonal.
    if (!(*rho > -1.0 && *rho < 1.0)) return fail("RHO must lie between -1 and 1 (exclusive)");
    const std::string a = upper(w[1]), b = upper(w[2]);
    if (a == b) return fail("a parameter cannot be correlated with itself");
    pending_.push_back({a, b, *rho, line_});
  }

  // Correlations may name parameters of later lines, so they are resolved at the end.
  void resolve(const PendingCorrelation& c) {
    // Errors carry the current line number, so it is set back to the line where the correlation
    // stood.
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
      // Both orders are compared because a correlation is symmetric: A B after B A is a repeat.
      if ((earlier.first == *i && earlier.second == *j) || (earlier.first == *j && earlier.second == *i)) {
        return fail("the correlation of " + c.first + " and " + c.second + " is given twice (first on line " +
                    std::to_string(earlier.line) + ")");
      }
    }
    // Parameters are stored by position, so their list must not be reordered or thinned out
    // without remapping these indices.
    spec_.correlations.push_back({*i, *j, c.rho, c.line});
  }

  // The sampler rearranges by a Cholesky factor of the target matrix, which must exist.
  void check_matrix() {
    const auto n = static_cast<Eigen::Index>(spec_.parameters.size());
    // Pairs without a correlation line keep the 0 of the identity matrix and count as
    // uncorrelated.
    Eigen::MatrixXd m = Eigen::MatrixXd::Identity(n, n);
    for (const RankCorrelation& c : spec_.correlations) {
      m(static_cast<Eigen::Index>(c.first), static_cast<Eigen::Index>(c.second)) = c.rho;
      m(static_cast<Eigen::Index>(c.second), static_cast<Eigen::Index>(c.first)) = c.rho;
    }
    Eigen::LLT<Eigen::MatrixXd> llt(m);
    // Each rho can be valid alone and the set still impossible: 0.9, 0.9 and -0.9 among three
    // parameters give a determinant of 1 - 1.458 - 2.43 = -2.888, so the factorization fails.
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

// Errors are appended to the caller's list, each led by `name`; an empty result means at least one
// was added. Line numbers start at 1 and count blank and comment lines.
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
    // Lines ending in "\r\n" lose the '\r' here, as the split is made at '\n' alone.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    reader.line(++number, line);
    start = end + 1;
  }
  return reader.finish();
}

std::optional<ParameterDistributions> read_distributions(const std::filesystem::path& path, std::vector<std::string>& errors) {
  std::error_code ec;
  std::ifstream in(path, std::ios::binary);
  // The file type is tested as well as the stream because on some platforms a directory can be
  // opened as a stream.
  if (!std::filesystem::is_regular_file(path, ec) || !in) {
    errors.push_back(path.string() + ": cannot be read");
    return std::nullopt;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return parse_distributions(text, path.string(), errors);
}

// ---- the shapes' functions ----

double quantile(const Normal& d, double p) {
  // Boost needs a positive SD, so an SD of 0 returns the mean for any p.
  return d.sd > 0 ? boost::math::quantile(boost::math::normal(d.mean, d.sd), clamped(p)) : d.mean;
}

double quantile(const Lognormal& d, double p) {
  // The factor 1 + change/100 has median 1 + median/100 and geometric SD gsd.
  const double median = 1.0 + d.median / 100.0;
  if (!(d.gsd > 1.0)) return d.median;
  // With median 0 and GSD 2, one standard deviation up (p about 0.841) is a factor of 2, a change
  // of +100 %; one down is a factor of 0.5, or -50 %.
  return 100.0 * (boost::math::quantile(boost::math::lognormal(std::log(median), std::log(d.gsd)), clamped(p)) - 1.0);
}

double quantile(const Uniform& d, double p) { return d.low + clamped(p) * (d.high - d.low); }

double quantile(const Triangular& d, double p) {
  // Boost refuses a triangle of no width, so equal ends return that single value.
  return d.low < d.high ? boost::math::quantile(boost::math::triangular(d.low, d.mode, d.high), clamped(p)) : d.low;
}

double quantile(const Shape& d, double p) {
  // The lambda receives the concrete shape, so the call picks that shape's own overload and does
  // not come back here.
  return std::visit([p](const auto& shape) { return quantile(shape, p); }, d);
}

double quantile(const Distribution& d, double p) {
  if (!d.truncation) return quantile(d.shape, p);
  // The shape's probability between the bounds, spread evenly over p, so equal strata of p
  // stay equal strata of the truncated distribution.
  const Truncation& t = *d.truncation;
  const double from = cdf(d.shape, t.low), to = cdf(d.shape, t.high);
  // Uniform 0 10 with [2 4] has from 0.2 and to 0.4, so p = 0.5 becomes 0.3 and the result 3. The
  // outer clamp holds the result within the bounds when rounding, or the shape's own clamping of p
  // far out in a tail, would move it past one.
  return std::clamp(quantile(d.shape, from + clamped(p) * (to - from)), t.low, t.high);
}

double cdf(const Normal& d, double x) {
  // With no spread the cdf is a step that already counts the mean itself as reached.
  if (!(d.sd > 0)) return x < d.mean ? 0.0 : 1.0;
  return boost::math::cdf(boost::math::normal(d.mean, d.sd), x);
}

double cdf(const Lognormal& d, double x) {
  const double median = 1.0 + d.median / 100.0, factor = 1.0 + x / 100.0;
  if (!(d.gsd > 1.0)) return x < d.median ? 0.0 : 1.0;
  // A change of -100 % or less means a factor of 0 or below, which a lognormal never reaches; a
  // negative factor would be a domain error in Boost.
  if (!(factor > 0)) return 0.0;
  return boost::math::cdf(boost::math::lognormal(std::log(median), std::log(d.gsd)), factor);
}

double cdf(const Uniform& d, double x) {
  if (x < d.low) return 0.0;
  // When both ends are equal, x falls under one of these two tests, so the division by zero width
  // is never reached.
  if (x >= d.high) return 1.0;
  return (x - d.low) / (d.high - d.low);
}

double cdf(const Triangular& d, double x) {
  if (x < d.low) return 0.0;
  if (x >= d.high) return 1.0;
  return boost::math::cdf(boost::math::triangular(d.low, d.mode, d.high), x);
}

double cdf(const Shape& d, double x) {
  return std::visit([x](const auto& shape) { return cdf(shape, x); }, d);
}

double cdf(const Distribution& d, double x) {
  if (!d.truncation) return cdf(d.shape, x);
  const Truncation& t = *d.truncation;
  if (x < t.low) return 0.0;
  if (x >= t.high) return 1.0;
  const double from = cdf(d.shape, t.low), to = cdf(d.shape, t.high);
  // The inverse of the truncated quantile: uniform 0 10 with [2 4] at x = 3 gives (0.3 - 0.2) /
  // 0.2 = 0.5.
  return (cdf(d.shape, x) - from) / (to - from);
}

namespace {

struct Moments {
  double mean, variance;
};

Moments shape_moments(const Shape& d) {
  struct Exact {
    Moments operator()(const Normal& n) const { return {n.mean, n.sd * n.sd}; }
    Moments operator()(const Lognormal& l) const {
      // s2 is the variance of the factor's logarithm. The mean and variance of the factor are
      // turned into per cent by 100 and 100 squared. Median 0 with GSD 2 has s2 about 0.480, a
      // mean change near +27 % and an SD near 100 %.
      const double s2 = std::log(l.gsd) * std::log(l.gsd), median = 1.0 + l.median / 100.0;
      return {100.0 * (median * std::exp(s2 / 2) - 1.0), 1e4 * median * median * (std::exp(s2) - 1.0) * std::exp(s2)};
    }
    Moments operator()(const Uniform& u) const { return {(u.low + u.high) / 2, (u.high - u.low) * (u.high - u.low) / 12}; }
    Moments operator()(const Triangular& t) const {
      const double v = (t.low * t.low + t.mode * t.mode + t.high * t.high - t.low * t.mode - t.low * t.high - t.mode * t.high) / 18;
      // Rounding can leave a tiny negative variance when the three values are nearly equal, and
      // sd() takes its root.
      return {(t.low + t.mode + t.high) / 3, std::max(v, 0.0)};
    }
  };
  return std::visit(Exact{}, d);
}

// A truncated distribution's moments from its survival function S over the values it can
// draw, a..b: E[X] = a + integral of S, Var = 2 integral of (x - a) S - (E[X] - a)^2. S is
// bounded and smooth, so an adaptive Gauss-Kronrod rule takes both to full precision.
Moments truncated_moments(const Distribution& d) {
  using Rule = boost::math::quadrature::gauss_kronrod<double, 31>;
  // The probabilities 0 and 1 are clamped inside quantile, so both ends are finite even for an
  // unbounded shape.
  const double a = quantile(d, 0.0), b = quantile(d, 1.0);
  // A shape without spread has one value and variance 0, with nothing to integrate.
  if (!(b > a)) return {a, 0.0};
  auto survival = [&](double x) { return 1.0 - cdf(d, x); };
  const double above = Rule::integrate(survival, a, b, 15, 1e-13);
  const double second = 2 * Rule::integrate([&](double x) { return (x - a) * survival(x); }, a, b, 15, 1e-13);
  // For uniform 0 10 with [2 4], the first integral is about 1, so the mean is 3; the second is
  // about 4/3, and 4/3 - 1 = 1/3 matches the width squared over 12.
  return {a + above, std::max(second - above * above, 0.0)};
}

Moments moments(const Distribution& d) { return d.truncation ? truncated_moments(d) : shape_moments(d.shape); }

}  // namespace

double mean(const Distribution& d) { return moments(d).mean; }
double sd(const Distribution& d) { return std::sqrt(moments(d).variance); }

// The variant's index picks the row, which is why the table must keep the order of the
// alternatives.
std::string_view distribution_name(const Shape& d) { return kForms[d.index()].name; }

// Gives what a parameter line holds after its code, such as "normal 0 10 [-20 20]". The numbers
// are written in round-trip form, so reading the text again yields the same values.
std::string distribution_text(const Distribution& d) {
  // Appended piece by piece: GCC 12 warns falsely on the concatenations.
  std::string text(distribution_name(d.shape));
  for (double v : distribution_values(d.shape)) text.append(" ").append(number_text(v));
  if (d.truncation) text.append(" [").append(number_text(d.truncation->low)).append(" ").append(number_text(d.truncation->high)).append("]");
  return text;
}

}  // namespace halveron::engine
