/*
 * Turns the uncertainty, calibration and allocation forms into keyed settings and back, each
 * analysis under its own key prefix. Each store function has a load counterpart that reads the
 * same keys, so a key or a spelling changed on one side must change on the other. Loading starts
 * from the form it is given: a value that does not parse or match leaves the field as it was, so
 * the caller's form supplies the defaults. The by_probability flag is the exception. The line
 * helpers give list entries a one-line text form, which the parsers here take apart again.
 */
#include "shell/analysis_forms.h"

#include <cstdio>
#include <sstream>

#include "engine/analysis/allocation_report.h"

namespace halveron::shell {

namespace {

// The spelling kept in the settings. The load functions find a method by comparing against these
// same names, so renaming one makes stored settings with the old name fall back to the form's
// method.
std::string method_name(engine::UncertaintyMethod m) {
  return m == engine::UncertaintyMethod::random ? "random" : m == engine::UncertaintyMethod::foea ? "foea" : "lhs";
}

// A whole number and nothing after it. The %c catches a trailing character: "12" converts one item
// and is accepted, while "12x" and "1.5" convert two and are refused. A minus sign at the start is
// refused beforehand because %llu would take it and wrap "-1" to a huge value.
std::optional<std::uint64_t> whole_of(const std::string& text) {
  unsigned long long value = 0;
  char tail = 0;
  if (text.empty() || text[0] == '-' || std::sscanf(text.c_str(), "%llu%c", &value, &tail) != 1) return std::nullopt;
  return value;
}

// Runs of blanks or tabs count as one separator, so no empty words come out, and a blank line
// gives an empty list.
std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Words with one blank between them (appended, not concatenated: GCC 12 warns falsely on that).
std::string joined_words(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& w : words) {
    if (!line.empty()) line.push_back(' ');
    line.append(w);
  }
  return line;
}

// Leaves the field untouched when the stored text is not a number, so the form's default stands.
void take_number(const AnalysisSettings& s, std::string_view key, double& field) {
  if (const auto v = number_of(s.value(key))) field = *v;
}

}  // namespace

std::string parameter_line(const engine::UncertainParameter& p) {
  return p.code + " " + engine::distribution_text(p.distribution);
}

// The parser takes one text, so the lines are joined first, each ended by a newline to keep
// neighbouring entries apart.
std::optional<engine::ParameterDistributions> distributions_of(const std::vector<std::string>& lines, std::vector<std::string>& errors) {
  std::string text;
  for (const std::string& l : lines) {
    text.append(l);
    text.push_back('\n');
  }
  return engine::parse_distributions(text, "parameters", errors);
}

// Reads "load=number" or "load=group:number". For example, "A=B=g:30" gives load "A=B", group "g"
// and 30.
std::optional<engine::RawConcentration> raw_of(const std::string& text) {
  // The last equals sign divides the text, so a load label may itself contain one. An empty label
  // is refused.
  const std::size_t equals = text.rfind('=');
  if (equals == std::string::npos || equals == 0) return std::nullopt;
  engine::RawConcentration raw;
  raw.load = text.substr(0, equals);
  std::string number = text.substr(equals + 1);
  if (const std::size_t colon = number.find(':'); colon != std::string::npos) {
    raw.group = number.substr(0, colon);
    number.erase(0, colon + 1);
  }
  const auto mg_l = number_of(number);
  if (!mg_l) return std::nullopt;
  raw.mg_l = *mg_l;
  return raw;
}

// The inverse of raw_of: the colon is written only when there is a group, as raw_of leaves the
// group empty without one.
std::string raw_text(const engine::RawConcentration& raw) {
  return raw.load + "=" + (raw.group.empty() ? "" : raw.group + ":") + number_text(raw.mg_l);
}

void store(const UncertaintyForm& form, AnalysisSettings& s) {
  std::vector<std::string> lines;
  for (const engine::UncertainParameter& p : form.request.distributions.parameters) lines.push_back(parameter_line(p));
  s.set_all("uncertainty.parameter", lines);
  s.set("uncertainty.method", method_name(form.request.method));
  s.set("uncertainty.runs", std::to_string(form.request.runs));
  s.set("uncertainty.seed", std::to_string(form.request.seed));
  s.set("uncertainty.csv", form.csv);
  s.set("uncertainty.samples", form.samples);
}

void load(const AnalysisSettings& s, UncertaintyForm& form) {
  std::vector<std::string> errors;
  // When the parser returns nothing, the form keeps its parameters; the errors collected here are
  // not passed on.
  if (const auto distributions = distributions_of(s.values("uncertainty.parameter"), errors)) form.request.distributions.parameters = distributions->parameters;
  const std::string method = s.value("uncertainty.method");
  for (auto m : {engine::UncertaintyMethod::lhs, engine::UncertaintyMethod::random, engine::UncertaintyMethod::foea})
    if (method == method_name(m)) form.request.method = m;
  // Fewer than 2 runs is not taken over: a stored "1" leaves the form's count in place.
  if (const auto n = whole_of(s.value("uncertainty.runs")); n && *n >= 2) form.request.runs = *n;
  if (const auto n = whole_of(s.value("uncertainty.seed"))) form.request.seed = *n;
  form.csv = s.value("uncertainty.csv", form.csv);
  form.samples = s.value("uncertainty.samples", form.samples);
}

void store(const CalibrationForm& form, AnalysisSettings& s) {
  std::vector<std::string> lines;
  for (const engine::FitParameter& p : form.request.parameters)
    lines.push_back(joined_words({p.code, number_text(p.lower), number_text(p.upper)}));
  s.set_all("calibrate.parameter", lines);
  s.set("calibrate.method", form.request.method == engine::FitMethod::global ? "global" : "local");
  s.set("calibrate.seed", std::to_string(form.request.seed));
  s.set("calibrate.obs", form.obs);
  s.set("calibrate.out", form.out);
  s.set("calibrate.csv", form.csv);
}

void load(const AnalysisSettings& s, CalibrationForm& form) {
  std::vector<engine::FitParameter> parameters;
  for (const std::string& line : s.values("calibrate.parameter")) {
    const std::vector<std::string> w = words_of(line);
    // An entry needs exactly three words, code, lower and upper, the order in which store writes
    // them. A line that does not fit is skipped without rejecting the others.
    const auto lo = w.size() == 3 ? number_of(w[1]) : std::nullopt;
    const auto hi = w.size() == 3 ? number_of(w[2]) : std::nullopt;
    if (lo && hi) parameters.push_back({w[0], *lo, *hi});
  }
  // The form's list is replaced as a whole, and only when at least one stored line was readable;
  // the two are never merged.
  if (!parameters.empty()) form.request.parameters = parameters;
  const std::string method = s.value("calibrate.method");
  if (method == "global") form.request.method = engine::FitMethod::global;
  if (method == "local") form.request.method = engine::FitMethod::local;
  if (const auto n = whole_of(s.value("calibrate.seed"))) form.request.seed = *n;
  form.obs = s.value("calibrate.obs", form.obs);
  form.out = s.value("calibrate.out", form.out);
  form.csv = s.value("calibrate.csv", form.csv);
}

void store(const AllocationForm& form, AnalysisSettings& s) {
  const engine::AllocationRequest& q = form.request;
  s.set_all("allocate.load", q.loads);
  s.set_all("allocate.group", q.groups);
  s.set("allocate.rule", engine::rule_name(q.rule));
  std::vector<std::string> raw;
  for (const engine::RawConcentration& r : q.raw) raw.push_back(raw_text(r));
  s.set_all("allocate.raw", raw);
  s.set("allocate.tmdl", form.tmdl);
  // The word "file" stands for standards taken from the file and is also written when no standard
  // is set, so such a form loads back with file_standards on. Otherwise the number itself is
  // stored under the same key.
  s.set("allocate.standard", form.file_standards || !form.standard
                                 ? std::string("file")
                                 : number_text(static_cast<double>(*form.standard)));
  s.set("allocate.mos", number_text(q.mos_percent));
  s.set("allocate.min_factor", number_text(q.min_factor));
  s.set("allocate.max_factor", number_text(q.max_factor));
  s.set("allocate.by_probability", form.by_probability ? "1" : "0");
  s.set("allocate.spec", form.spec);
  s.set("allocate.probability", number_text(form.criterion.probability));
  s.set("allocate.sample_method", method_name(form.criterion.method));
  s.set("allocate.samples", std::to_string(form.criterion.runs));
  s.set("allocate.sample_seed", std::to_string(form.criterion.seed));
  s.set("allocate.out", form.out);
  s.set("allocate.csv", form.csv);
}

void load(const AnalysisSettings& s, AllocationForm& form) {
  engine::AllocationRequest& q = form.request;
  // An empty stored list does not clear the form's loads; the same holds for the groups and the
  // raw concentrations below.
  if (const auto loads = s.values("allocate.load"); !loads.empty()) q.loads = loads;
  if (const auto groups = s.values("allocate.group"); !groups.empty()) q.groups = groups;
  const std::string rule = s.value("allocate.rule");
  for (auto r : {engine::AllocationRule::equal, engine::AllocationRule::each, engine::AllocationRule::concentration,
                 engine::AllocationRule::removal})
    if (rule == engine::rule_name(r)) q.rule = r;
  std::vector<engine::RawConcentration> raw;
  for (const std::string& line : s.values("allocate.raw"))
    if (const auto r = raw_of(line)) raw.push_back(*r);
  if (!raw.empty()) q.raw = raw;
  form.tmdl = s.value("allocate.tmdl", form.tmdl);
  const std::string standard = s.value("allocate.standard");
  // The two branches keep the flag and the number consistent: "file" drops any number, and a
  // number turns the flag off. Any other text changes neither.
  if (standard == "file") {
    form.file_standards = true;
    form.standard.reset();
  } else if (const auto v = number_of(standard)) {
    form.file_standards = false;
    form.standard = static_cast<float>(*v);
  }
  take_number(s, "allocate.mos", q.mos_percent);
  take_number(s, "allocate.min_factor", q.min_factor);
  take_number(s, "allocate.max_factor", q.max_factor);
  // Unlike the other fields, this one does not fall back to the form: any value but "1" turns it
  // off, even if it was on before.
  form.by_probability = s.value("allocate.by_probability") == "1";
  form.spec = s.value("allocate.spec", form.spec);
  engine::ProbabilityCriterion& c = form.criterion;
  // The probability must lie strictly between 0 and 1, so 0.95 is taken, while 0, 1 and 95 leave
  // the criterion as it was.
  if (const auto p = number_of(s.value("allocate.probability")); p && *p > 0 && *p < 1) c.probability = *p;
  const std::string method = s.value("allocate.sample_method");
  for (auto m : {engine::UncertaintyMethod::lhs, engine::UncertaintyMethod::random, engine::UncertaintyMethod::foea})
    if (method == method_name(m)) c.method = m;
  // Accepts 2 to 1000000 samples, both ends included; a count outside that range keeps the present
  // one.
  if (const auto n = whole_of(s.value("allocate.samples")); n && *n >= 2 && *n <= 1000000) c.runs = *n;
  if (const auto n = whole_of(s.value("allocate.sample_seed"))) c.seed = *n;
  form.out = s.value("allocate.out", form.out);
  form.csv = s.value("allocate.csv", form.csv);
}

}  // namespace halveron::shell
