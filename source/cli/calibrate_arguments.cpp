/*
 * Turns the words after "calibrate" into a CalibrateArguments and refuses those that do not fit.
 * parse_calibrate() has parse_arguments() sort the words, then hands the values one by one to
 * parse_value(), which picks the parser for their form. Ranges are set aside in a list because
 * they change parameters that --fit creates; apply_ranges() joins the two at the end, after
 * check_outputs() has compared the options with each other. The first failure stops the work with
 * its message in error, and the result may then be half filled.
 */
#include "cli/calibrate_arguments.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <set>

#include "cli/arguments.h"
#include "graphics/graphics_state.h"

namespace halveron::cli {

namespace {

// Returns at least one part and keeps empty ones: "A,,B" gives three and "" gives one, which lets
// the callers refuse a stray comma. The parts are views into text and must not outlive it.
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

template <typename T>
std::optional<T> whole(std::string_view text) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::string in_quotes(std::string_view text) {
  std::string q(1, '\'');
  return q.append(text).append(1, '\'');
}

// Applied to both sides of a comparison to match names without regard to case; messages keep the
// spelling given.
std::string folded(std::string_view text) {
  std::string f(text);
  for (char& c : f) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return f;
}

// CODE or CODE@NAME: the code and its scope.
bool split_scope(std::string_view item, std::string_view option, std::string_view& code, std::string& scope,
                 std::string& error) {
  // Without an @ the whole item is the code and the scope stays empty. "COXY@" is refused because
  // its scope is empty, and "COXY@A@B" because a name cannot hold the second @. code is a view
  // into item.
  const std::size_t at = item.find('@');
  code = item.substr(0, at);
  scope = at == std::string_view::npos ? std::string() : std::string(item.substr(at + 1));
  if (at != std::string_view::npos && !is_unit_name(scope)) {
    error = std::string(option) + " " + in_quotes(item) + ": after @ comes the name of a deck or reach";
    return false;
  }
  return true;
}

bool parse_codes(std::string_view value, CalibrateArguments& a, std::string& error) {
  for (std::string_view item : split(value, ',')) {
    engine::FitParameter f;
    if (item.empty()) {
      error = "--fit " + in_quotes(value) + " has an empty code";
      return false;
    }
    std::string_view code;
    std::string scope;
    if (!split_scope(item, "--fit", code, scope, error)) return false;
    if (!engine::default_range(std::string(code), f)) {
      error = "unknown parameter code " + in_quotes(code) + " in --fit (codes are upper case, as COXY)";
      return false;
    }
    f.scope = scope;
    // The same code may appear once per scope, so "COXY,COXY@JULY" is two parameters while
    // "COXY@JULY,COXY@july" is a repeat. The code is compared exactly, the scope in folded form.
    for (const engine::FitParameter& p : a.request.parameters) {
      if (p.code == f.code && folded(p.scope) == folded(f.scope)) {
        error = "--fit names " + f.name() + " twice";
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
  double lower, upper;
};

bool parse_range(std::string_view value, Range& range, std::string& error) {
  const std::size_t eq = value.find('=');
  // The colon is looked for behind the equals sign. In "COXY@JULY=-50:200" eq is 9 and colon 13,
  // so LO is the 3 characters "-50" and HI is "200".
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
  // Equal ends are refused as well, since a range of no width leaves nothing to search.
  if (!(*lo < *hi)) {
    error = "--range " + in_quotes(value) + ": LO must be below HI";
    return false;
  }
  range.lower = *lo;
  range.upper = *hi;
  return true;
}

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

bool parse_weights(std::string_view value, CalibrateArguments& a, std::string& error) {
  for (std::string_view item : split(value, ',')) {
    // NAME:R=W weighs record R in that deck or reach only.
    std::string scope;
    // The scope is cut off the front of item, so the rest is read the same way with or without it:
    // "JULY:5=2" leaves "5=2". item is the loop's own copy of the view, so the list of parts is
    // unchanged.
    if (const std::size_t colon = item.find(':'); colon != std::string_view::npos) {
      scope = std::string(item.substr(0, colon));
      item.remove_prefix(colon + 1);
      if (!is_unit_name(scope)) {
        error = "--weights " + in_quotes(value) + ": " + in_quotes(scope) + " is not the name of a deck or reach";
        return false;
      }
    }
    const std::string where = scope.empty() ? "" : " in " + scope;
    const std::size_t eq = item.find('=');
    const auto r = eq == std::string_view::npos ? std::nullopt : parse_record(item.substr(0, eq));
    const auto w = eq == std::string_view::npos ? std::nullopt : parse_number(item.substr(eq + 1));
    if (!r || !w) {
      error = "--weights " + in_quotes(value) + ": " + in_quotes(item) + " is not R=W with a record 1 to 40";
      return false;
    }
    if (!(*w > 0.0)) {
      error = "--weights " + in_quotes(value) + ": the weight of record " + std::to_string(*r) + where + " must be above 0";
      return false;
    }
    // A record may be weighted once without a scope and once more for each name; only the same
    // pair of record and scope is a repeat.
    for (const engine::QuantityWeight& q : a.request.weights) {
      if (q.record == *r && folded(q.scope) == folded(scope)) {
        error = "--weights gives record " + std::to_string(*r) + where + " twice";
        return false;
      }
    }
    a.request.weights.push_back({*r, *w, scope});
  }
  return true;
}

// FILE, or NAME=FILE for one member or reach; a plain FILE at most once.
bool parse_file(std::string_view option, std::string_view value, CalibrateArguments& a, std::string& error) {
  const std::size_t eq = value.find('=');
  std::string& plain = option == "--obs" ? a.obs : a.out;
  std::vector<NamedFile>& named = option == "--obs" ? a.obs_of : a.out_of;
  // An equals sign makes this NAME=FILE only behind a valid name. In "runs/a=b.dat" the slash
  // cannot be in a name, so the whole text is a plain path, while "a=b.dat" is the file b.dat for
  // the name a.
  if (eq != std::string_view::npos && is_unit_name(value.substr(0, eq))) {
    const std::string name(value.substr(0, eq));
    for (const NamedFile& f : named) {
      if (folded(f.name) == folded(name)) {
        error = std::string(option) + " gives " + name + " twice";
        return false;
      }
    }
    named.push_back({name, std::string(value.substr(eq + 1))});
    if (named.back().path.empty()) {
      error = std::string(option) + " " + in_quotes(value) + " names no file";
      return false;
    }
    return true;
  }
  // --obs and --out are repeatable in the option table, so the limit of one plain FILE has to be
  // kept here.
  if (!plain.empty()) {
    error = std::string(option) + " is given twice (give NAME=FILE for each deck of several)";
    return false;
  }
  plain = value;
  return true;
}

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
    if (!choice_value(option, value, {"local", "global"}, error)) return false;
    a.request.method = value == "global" ? engine::FitMethod::global : engine::FitMethod::local;
    return true;
  }
  if (option == "--seed") return unsigned_value(option, value, 0, UINT64_MAX, a.request.seed, error);
  if (option == "--jobs") return jobs_value(value, a.request.jobs, error);
  if (option == "--record") {
    return whole_value(option, value, 1, graphics::kPlotRecords, a.record, error, "a plot record from 1 to 40");
  }
  if (option == "--obs" || option == "--out") return parse_file(option, value, a, error);
  if (option == "--out-dir") a.out_dir = value;
  if (option == "--csv") a.csv = value;
  if (option == "--residuals") a.residuals = value;
  if (option == "--plot") a.plot = value;
  return true;
}

bool apply_ranges(const std::vector<Range>& ranges, CalibrateArguments& a, std::string& error) {
  std::set<std::string> seen;
  for (const Range& r : ranges) {
    // r.code still holds any @NAME, and the whole of it is compared with name() in folded form, so
    // letter case does not matter.
    auto p = std::find_if(a.request.parameters.begin(), a.request.parameters.end(),
                          [&](const engine::FitParameter& f) { return folded(f.name()) == folded(r.code); });
    if (p == a.request.parameters.end()) {
      error = "--range names " + in_quotes(r.code) + ", which --fit does not";
      return false;
    }
    if (!seen.insert(folded(r.code)).second) {
      error = "--range gives " + r.code + " twice";
      return false;
    }
    p->lower = r.lower;
    p->upper = r.upper;
  }
  // Runs with or without a --range, and only after the bounds have been replaced, so the engine
  // judges the request as it will be used.
  return engine::check_request(a.request, error);
}

bool check_outputs(const CalibrateArguments& a, const std::set<std::string_view>& given, std::string& error) {
  if (a.request.parameters.empty()) {
    error = "--fit CODE[,CODE...] is required";
    return false;
  }
  // record starts at 5 even when the option is absent, so its value cannot tell whether it was
  // given; the set of given options can.
  if (given.count("--record") != 0 && a.plot.empty()) {
    error = "--record needs --plot";
    return false;
  }
  if (!a.plot.empty() && !image_name(a.plot)) {
    error = unknown_image_format(a.plot);
    return false;
  }
  if (!a.out.empty() && a.inputs.size() > 1) {
    error = "--out FILE is for one deck: give --out-dir DIR, or --out NAME=FILE for each deck of several";
    return false;
  }
  if (!a.out.empty() && !a.out_dir.empty()) {
    error = "--out FILE and --out-dir DIR cannot both be given";
    return false;
  }
  std::vector<std::string_view> outputs = {a.out, a.csv, a.plot, a.residuals};
  for (const NamedFile& f : a.out_of) outputs.push_back(f.path);
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t k = i + 1; k < outputs.size(); ++k) {
      // Empty paths stand for options not given and would otherwise match one another. If
      // outputs[i] has text, an equal outputs[k] has too, so one test is enough.
      if (!outputs[i].empty() && outputs[i] == outputs[k]) {
        error = "two outputs are given the same file " + in_quotes(outputs[i]);
        return false;
      }
    }
  }
  return true;
}

}  // namespace

std::optional<double> parse_number(std::string_view text) {
  const auto v = whole<double>(text);
  // from_chars accepts "inf" and "nan" as doubles; both are turned away here, so the callers
  // compare finite numbers only.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

// The characters left out matter: a name holds no @, colon, equals sign, comma, dot or slash, so
// it can be told from the marks around it and from a path with a folder or an extension.
bool is_unit_name(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
  });
}

std::optional<int> parse_record(std::string_view text) {
  const auto r = whole<int>(text);
  if (!r || *r < 1 || *r > graphics::kPlotRecords) return std::nullopt;
  return r;
}

bool parse_calibrate(const std::vector<std::string_view>& words, CalibrateArguments& a, std::string& error) {
  static const OptionSpec kOptions[] = {
      {"--fit", Arity::single},    {"--obs", Arity::repeated},  {"--range", Arity::repeated},
      {"--quantities", Arity::single}, {"--weights", Arity::single}, {"--method", Arity::single},
      {"--seed", Arity::single},   {"--jobs", Arity::single}, {"--out", Arity::repeated}, {"--out-dir", Arity::single},
      {"--csv", Arity::single},    {"--plot", Arity::single}, {"--record", Arity::single},
      {"--residuals", Arity::single}, {"--force", Arity::flag}};
  Arguments args;
  if (!parse_arguments(words, kOptions, args, error, true, InputCount::several)) return false;
  a.deck = args.deck;
  a.inputs = args.inputs;
  a.force = args.given("--force");
  std::vector<Range> ranges;
  std::set<std::string_view> given;
  // Values are taken in the order of the table, not of the command line, so --fit is complete
  // before --range is looked at. Flags are passed over because they carry no value; --force has
  // been read above.
  for (const OptionSpec& o : kOptions) {
    if (o.arity == Arity::flag || !args.given(o.name)) continue;
    given.insert(o.name);
    for (const std::string& value : args.values(o.name)) {
      if (!parse_value(o.name, value, a, ranges, error)) return false;
    }
  }
  // The outputs come first because that check also reports a missing --fit; the other order would
  // blame a --range for naming a code that --fit lacks.
  return check_outputs(a, given, error) && apply_ranges(ranges, a, error);
}

}  // namespace halveron::cli
