/*
 * Turns the words of a calibrate command into a request for the fit, or into one reason why not.
 * parse_calibrate walks the words once and hands each option's value to parse_value, which passes
 * it on or stores it, all in the same CalibrateArguments. Ranges are set aside in a list, since
 * --fit may come after them. Once the words are read, check_outputs looks at the options together
 * and apply_ranges then puts the ranges on the fitted codes. The first failure stops the work and
 * leaves the arguments partly filled.
 */
#include "cli/calibrate_arguments.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <set>

#include "graphics/graphics_state.h"

namespace halveron::cli {

namespace {

// Upper limit of --jobs; the error text in parse_value is built from it too.
constexpr int kMaxJobs = 1024;

// Keeps empty parts so that callers can refuse a stray comma: "COXY,,SEDI" gives three parts, the
// middle one empty, and an empty text gives one empty part. The parts are views into `text`, which
// has to outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// std::from_chars takes no leading blank or plus sign, and no minus sign for an unsigned T. The
// text must also be used up: "12" gives 12, "12x" stops short of `end`, and a number too large for
// T comes back as an error in `ec`.
template <typename T>
std::optional<T> whole(std::string_view text) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Goes by the letters after the last point, in either case: "fit.PNG" passes, "fit" and
// "fit.png.old" do not.
bool image_format(std::string_view path) {
  const std::size_t point = path.rfind('.');
  if (point == std::string_view::npos) return false;
  std::string ext(path.substr(point + 1));
  // std::tolower is undefined for negative values other than EOF, so a plain char has to go
  // through unsigned char first.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "png" || ext == "bmp" || ext == "pdf" || ext == "svg";
}

std::string in_quotes(std::string_view text) {
  std::string q(1, '\'');
  return q.append(text).append(1, '\'');
}

// Adds one parameter per code, in the order given. Each is compared with those already added, so
// "COXY,COXY" is refused at its second code.
bool parse_codes(std::string_view value, CalibrateArguments& a, std::string& error) {
  for (std::string_view code : split(value, ',')) {
    engine::FitParameter f;
    if (code.empty()) {
      error = "--fit " + in_quotes(value) + " has an empty code";
      return false;
    }
    // One lookup does two jobs: it fills `f` with the default range and tells whether the code is
    // known.
    if (!engine::default_range(std::string(code), f)) {
      error = "unknown parameter code " + in_quotes(code) + " in --fit (codes are upper case, as COXY)";
      return false;
    }
    for (const engine::FitParameter& p : a.request.parameters) {
      if (p.code == f.code) {
        error = "--fit names " + f.code + " twice";
        return false;
      }
    }
    a.request.parameters.push_back(f);
  }
  return true;
}

// CODE=LO:HI, for a code of --fit (given before or after).
struct Range {
  std::string code;
  // Finite and with lower < upper once parse_range has returned true.
  double lower, upper;
};

// For "COXY=-50:200" the equals sign is at 4 and the colon at 8, so LO is the 3 characters from 5,
// "-50", and HI is the rest from 9, "200". Whether --fit names the code is left to apply_ranges.
bool parse_range(std::string_view value, Range& range, std::string& error) {
  const std::size_t eq = value.find('=');
  // Searching from the equals sign on passes over a colon inside CODE and keeps colon - eq - 1
  // below from going under zero.
  const std::size_t colon = value.find(':', eq == std::string_view::npos ? 0 : eq);
  if (eq == std::string_view::npos || colon == std::string_view::npos) {
    error = "--range " + in_quotes(value) + " is not CODE=LO:HI";
    return false;
  }
  range.code = std::string(value.substr(0, eq));
  const auto lo = parse_number(value.substr(eq + 1, colon - eq - 1));
  const auto hi = parse_number(value.substr(colon + 1));
  if (!lo || !hi) {
    error = "--range " + in_quotes(value) + ": LO and HI must be numbers";
    return false;
  }
  // Equal bounds are refused as well, since they would leave nothing to search.
  if (!(*lo < *hi)) {
    error = "--range " + in_quotes(value) + ": LO must be below HI";
    return false;
  }
  range.lower = *lo;
  range.upper = *hi;
  return true;
}

// Repeats are found by number and not by spelling, so "5,05" names record 5 twice.
bool parse_quantities(std::string_view value, CalibrateArguments& a, std::string& error) {
  for (std::string_view item : split(value, ',')) {
    const auto r = parse_record(item);
    if (!r) {
      error = "--quantities " + in_quotes(value) + ": " + in_quotes(item) + " is not a plot record 1 to 40";
      return false;
    }
    if (std::find(a.request.records.begin(), a.request.records.end(), *r) != a.request.records.end()) {
      error = "--quantities names record " + std::to_string(*r) + " twice";
      return false;
    }
    a.request.records.push_back(*r);
  }
  return true;
}

// Cuts each item at its first equals sign: "5=2,7=0.5" gives record 5 the weight 2 and record 7
// the weight 0.5. An item without the sign yields neither number and fails the same test as a
// badly written one.
bool parse_weights(std::string_view value, CalibrateArguments& a, std::string& error) {
  for (std::string_view item : split(value, ',')) {
    const std::size_t eq = item.find('=');
    const auto r = eq == std::string_view::npos ? std::nullopt : parse_record(item.substr(0, eq));
    const auto w = eq == std::string_view::npos ? std::nullopt : parse_number(item.substr(eq + 1));
    if (!r || !w) {
      error = "--weights " + in_quotes(value) + ": " + in_quotes(item) + " is not R=W with a record 1 to 40";
      return false;
    }
    // A weight of 0 is refused too; records are left out through --quantities, not by weight.
    if (!(*w > 0.0)) {
      error = "--weights " + in_quotes(value) + ": the weight of record " + std::to_string(*r) + " must be above 0";
      return false;
    }
    for (const engine::QuantityWeight& q : a.request.weights) {
      if (q.record == *r) {
        error = "--weights gives record " + std::to_string(*r) + " twice";
        return false;
      }
    }
    a.request.weights.push_back({*r, *w});
  }
  return true;
}

// Expects an option that parse_calibrate has found in kValued. The file options have no branch of
// their own and share the test for an empty name near the end. A new option needs a branch here
// besides its entry in kValued, or its value would be accepted and dropped.
bool parse_value(std::string_view option, std::string_view value, CalibrateArguments& a, std::vector<Range>& ranges,
                 std::string& error) {
  if (option == "--fit") return parse_codes(value, a, error);
  if (option == "--range") {
    Range r;
    if (!parse_range(value, r, error)) return false;
    ranges.push_back(r);
    return true;
  }
  if (option == "--quantities") return parse_quantities(value, a, error);
  if (option == "--weights") return parse_weights(value, a, error);
  if (option == "--method") {
    if (value != "local" && value != "global") {
      error = "--method " + in_quotes(value) + " is neither local nor global";
      return false;
    }
    a.request.method = value == "global" ? engine::FitMethod::global : engine::FitMethod::local;
    return true;
  }
  if (option == "--seed") {
    const auto s = whole<std::uint64_t>(value);
    if (!s) error = "--seed " + in_quotes(value) + " is not a whole number 0 or above";
    if (s) a.request.seed = *s;
    return s.has_value();
  }
  if (option == "--jobs") {
    const auto j = whole<int>(value);
    // `j` is tested first because *j may be read only when a number was found.
    const bool ok = j && *j >= 0 && *j <= kMaxJobs;
    if (!ok) error = "--jobs " + in_quotes(value) + " is not a whole number 0 to " + std::to_string(kMaxJobs) + " (0: one per core)";
    if (ok) a.request.jobs = *j;
    return ok;
  }
  if (option == "--record") {
    const auto r = parse_record(value);
    if (!r) error = "--record " + in_quotes(value) + " is not a plot record 1 to 40";
    if (r) a.record = *r;
    return r.has_value();
  }
  if (value.empty()) {
    error = std::string(option) + " needs a file name";
    return false;
  }
  if (option == "--obs") a.obs = value;
  if (option == "--out") a.out = value;
  if (option == "--csv") a.csv = value;
  if (option == "--plot") a.plot = value;
  return true;
}

// Replaces the default bounds of the codes that have a --range; the others keep theirs.
// check_request comes last so that it sees the final ranges.
bool apply_ranges(const std::vector<Range>& ranges, CalibrateArguments& a, std::string& error) {
  std::set<std::string> seen;
  for (const Range& r : ranges) {
    auto p = std::find_if(a.request.parameters.begin(), a.request.parameters.end(),
                          [&](const engine::FitParameter& f) { return f.code == r.code; });
    if (p == a.request.parameters.end()) {
      error = "--range names " + in_quotes(r.code) + ", which --fit does not";
      return false;
    }
    // --range may be repeated for different codes, so a repeated code has to be caught here.
    if (!seen.insert(r.code).second) {
      error = "--range gives " + r.code + " twice";
      return false;
    }
    p->lower = r.lower;
    p->upper = r.upper;
  }
  return engine::check_request(a.request, error);
}

bool check_outputs(const CalibrateArguments& a, const std::set<std::string_view>& given, std::string& error) {
  if (a.request.parameters.empty()) {
    error = "--fit CODE[,CODE...] is required";
    return false;
  }
  // `given` is asked because record has a default: its value alone cannot tell whether --record
  // was used.
  if (given.count("--record") != 0 && a.plot.empty()) {
    error = "--record needs --plot";
    return false;
  }
  if (!a.plot.empty() && !image_format(a.plot)) {
    error = "unknown image format of " + in_quotes(a.plot) + " (use .png, .bmp, .pdf or .svg)";
    return false;
  }
  // Paths are compared as text, each pair once: 0 with 1, 0 with 2, 1 with 2. Empty ones are
  // outputs that were not asked for and may be equal.
  const std::string_view outputs[] = {a.out, a.csv, a.plot};
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t k = i + 1; k < 3; ++k) {
      if (!outputs[i].empty() && outputs[i] == outputs[k]) {
        error = "two outputs are given the same file " + in_quotes(outputs[i]);
        return false;
      }
    }
  }
  return true;
}

}  // namespace

// std::from_chars reads "inf" and "nan" as doubles, so they are sorted out here; the comparisons
// in parse_range and parse_weights then never meet a NaN.
std::optional<double> parse_number(std::string_view text) {
  const auto v = whole<double>(text);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

std::optional<int> parse_record(std::string_view text) {
  const auto r = whole<int>(text);
  if (!r || *r < 1 || *r > graphics::kPlotRecords) return std::nullopt;
  return r;
}

bool parse_calibrate(const std::vector<std::string_view>& args, CalibrateArguments& a, std::string& error) {
  static const std::set<std::string_view> kValued = {"--fit",    "--obs",  "--range", "--quantities", "--weights",
                                                     "--method", "--seed", "--jobs",  "--out",        "--csv",
                                                     "--plot",   "--record"};
  std::set<std::string_view> given;
  std::vector<Range> ranges;
  bool have_deck = false;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string_view arg = args[k];
    if (arg == "--force") {
      a.force = true;
    } else if (kValued.count(arg) != 0) {
      if (k + 1 >= args.size()) {
        error = std::string(arg) + " needs a value";
        return false;
      }
      // insert gives false in `second` for a name already in the set. --range is exempt, as it
      // comes once per code.
      if (arg != "--range" && !given.insert(arg).second) {
        error = std::string(arg) + " is given twice";
        return false;
      }
      // The next word is consumed as the value even when it starts with a dash, so "--jobs -1" is
      // refused for its range and not as an unknown option.
      if (!parse_value(arg, args[++k], a, ranges, error)) return false;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + in_quotes(arg);
      return false;
    } else if (have_deck) {
      error = "more than one deck given";
      return false;
    } else {
      // A lone "-" ends up here as well, since an option needs more than one character.
      a.deck = arg;
      have_deck = true;
    }
  }
  if (!have_deck) {
    error = "DECK is required";
    return false;
  }
  // With no --fit at all, check_outputs says so before apply_ranges could complain that a range
  // names an unfitted code.
  return check_outputs(a, given, error) && apply_ranges(ranges, a, error);
}

}  // namespace halveron::cli
