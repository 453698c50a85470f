/*
 * Edits, runs and reports a global sensitivity analysis by Morris screening or Sobol indices. The
 * form is filled from defaults overlaid with the stored settings. Preparing a run checks the
 * fields, reads the distributions and returns a function that does the analysis and fills a shared
 * result. Finishing turns that result into the report and the CSV, so it must come after the
 * function has run. The plot source is built separately from a finished result.
 */
#include "shell/global_sensitivity_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/analysis/global_sensitivity_report.h"
#include "engine/files/files.h"
#include "ui_global_sensitivity_dialog.h"

namespace halveron::shell {

namespace fs = std::filesystem;

namespace {

std::string text_of(const QString& s) { return s.trimmed().toStdString(); }

// A path as the user typed it, relative to the deck's folder.
std::string in_deck_folder(const std::string& deck, const std::string& path) {
  // An empty path stays empty, so that "no file" does not turn into the deck's folder. With the
  // deck /w/river.dat, "../u/a.unc" gives /u/a.unc.
  if (path.empty() || fs::path(path).is_absolute()) return path;
  return (fs::path(deck).parent_path() / path).lexically_normal().string();
}

std::optional<std::uint64_t> whole_of(const std::string& text) {
  unsigned long long value = 0;
  char tail = 0;
  // The extra %c catches trailing text: "12" converts one item and passes, "12x" converts two and
  // is refused. The minus sign is refused beforehand because %llu would accept "-1" and wrap it to
  // a huge number.
  if (text.empty() || text[0] == '-' || std::sscanf(text.c_str(), "%llu%c", &value, &tail) != 1) return std::nullopt;
  return value;
}

std::string fixed(double v) {
  // Infinite and NaN values show as a dash in the table.
  if (!std::isfinite(v)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", std::fabs(v) < 5e-4 ? 0.0 : v);  // never "-0.000"
  return text;
}

}  // namespace

// The keys and the text forms written here are those that load reads back, so both must change
// together.
void store(const GlobalSensitivityForm& form, AnalysisSettings& s) {
  const engine::SensitivityRequest& q = form.request;
  s.set("sensitivity.spec", form.spec);
  s.set("sensitivity.method", std::string(engine::method_name(q.method)));
  s.set("sensitivity.runs", std::to_string(q.runs));
  s.set("sensitivity.levels", std::to_string(q.levels));
  s.set("sensitivity.spread", q.spread ? "1" : "0");
  s.set("sensitivity.bootstrap", std::to_string(q.bootstrap));
  s.set("sensitivity.second_order", q.second_order ? "1" : "0");
  s.set("sensitivity.seed", std::to_string(q.seed));
  s.set("sensitivity.quantity", std::to_string(q.quantity));
  s.set("sensitivity.csv", form.csv);
}

// Settings are text that may be missing or edited by hand. A number that does not parse or is out
// of range leaves the form's value as it was, so the caller must put the defaults in first. The
// two flags differ: anything but "1" turns them off.
void load(const AnalysisSettings& s, GlobalSensitivityForm& form) {
  engine::SensitivityRequest& q = form.request;
  form.spec = s.value("sensitivity.spec", form.spec);
  if (s.value("sensitivity.method") == "morris") q.method = engine::SensitivityMethod::morris;
  if (const auto n = whole_of(s.value("sensitivity.runs")); n && *n >= 2 && *n <= 1000000) q.runs = *n;
  // Levels must be even: a stored "6" is taken, while "5" keeps the earlier value.
  if (const auto n = whole_of(s.value("sensitivity.levels")); n && *n >= 2 && *n <= 100 && *n % 2 == 0) q.levels = static_cast<int>(*n);
  q.spread = s.value("sensitivity.spread") == "1";
  if (const auto n = whole_of(s.value("sensitivity.bootstrap")); n && *n <= 100000) q.bootstrap = *n;
  q.second_order = s.value("sensitivity.second_order") == "1";
  if (const auto n = whole_of(s.value("sensitivity.seed"))) q.seed = *n;
  if (const auto n = whole_of(s.value("sensitivity.quantity")); n && *n <= engine::kRecords) q.quantity = static_cast<int>(*n);
  form.csv = s.value("sensitivity.csv", form.csv);
}

GlobalSensitivityDialog::GlobalSensitivityDialog(const AnalysisContext& context, QWidget* parent)
    : FormDialog(context, parent) {
  wire();
  GlobalSensitivityForm initial;
  // The distributions file beside the deck, of the deck's name with .unc, as the example has it.
  initial.spec = fs::path(context_.deck).stem().string() + ".unc";
  initial.request.runs = engine::kDefaultSobolSamples;
  // Comes after the defaults, which survive wherever a setting is missing or unusable.
  load(settings_, initial);
  set_form(initial);
}

GlobalSensitivityDialog::~GlobalSensitivityDialog() = default;

void GlobalSensitivityDialog::set_form(const GlobalSensitivityForm& form) {
  const engine::SensitivityRequest& q = form.request;
  ui_->spec->setText(QString::fromStdString(form.spec));
  // The order of the entries in the method box is fixed here and in form(): 0 is Sobol, 1 is
  // Morris.
  ui_->method->setCurrentIndex(q.method == engine::SensitivityMethod::morris ? 1 : 0);
  // A count of 0 means none was chosen, and the default then depends on the method: trajectories
  // for Morris, samples for Sobol.
  const std::size_t runs = q.runs != 0 ? q.runs : q.method == engine::SensitivityMethod::morris ? engine::kDefaultTrajectories
                                                                                                 : engine::kDefaultSobolSamples;
  // Capped before the cast so that a large count cannot overflow the int; the cap is the upper
  // limit that load accepts.
  ui_->runs->setValue(static_cast<int>(std::min<std::size_t>(runs, 1000000)));
  ui_->quantity->setValue(q.quantity);
  ui_->levels->setValue(q.levels);
  ui_->spread->setChecked(q.spread);
  ui_->bootstrap->setValue(static_cast<int>(std::min<std::size_t>(q.bootstrap, 100000)));
  ui_->second_order->setChecked(q.second_order);
  ui_->seed->setText(QString::number(q.seed));
  ui_->csv->setText(QString::fromStdString(form.csv));
}

GlobalSensitivityForm GlobalSensitivityDialog::form() const {
  GlobalSensitivityForm f;
  engine::SensitivityRequest& q = f.request;
  f.spec = text_of(ui_->spec->text());
  q.method = ui_->method->currentIndex() == 1 ? engine::SensitivityMethod::morris : engine::SensitivityMethod::sobol;
  q.runs = static_cast<std::size_t>(ui_->runs->value());
  q.quantity = ui_->quantity->value();
  q.levels = ui_->levels->value();
  q.spread = ui_->spread->isChecked();
  q.bootstrap = static_cast<std::size_t>(ui_->bootstrap->value());
  q.second_order = ui_->second_order->isChecked();
  // A seed that does not parse becomes the default here, since this function has no way to report
  // an error; prepare checks the text itself and refuses to run.
  q.seed = whole_of(text_of(ui_->seed->text())).value_or(engine::kDefaultSeed);
  f.csv = text_of(ui_->csv->text());
  return f;
}

engine::AnalysisInputs GlobalSensitivityDialog::gate_inputs() const {
  engine::AnalysisInputs inputs = AnalysisDialog::gate_inputs();
  inputs.with_measured = false;  // the indices use no measured data
  // With no file named, the base inputs are left without distributions instead of naming the
  // deck's folder.
  if (const std::string spec = text_of(ui_->spec->text()); !spec.empty()) inputs.distributions = in_deck_folder(context_.deck, spec);
  return inputs;
}

// Stores the form as prepare captured it, not the fields as they stand now, which may have been
// edited since.
void GlobalSensitivityDialog::store_fields(AnalysisSettings& settings) const { store(running_, settings); }

// Returns the work to be done, or an empty function with the reason in error. All checks come
// before any analysis, the cheap ones on the fields before those that read files.
std::function<void(const engine::Progress&)> GlobalSensitivityDialog::prepare(std::string& error) {
  GlobalSensitivityForm f = form();
  if (!whole_of(text_of(ui_->seed->text()))) {
    error = "the seed is a whole number of 0 or more";
    return {};
  }
  if (f.spec.empty()) {
    error = "name the file of parameter distributions";
    return {};
  }
  // Kept for finish and store_fields, so both use the values of this run. It holds the names as
  // typed, still relative to the deck's folder.
  running_ = f;
  const std::string spec = in_deck_folder(context_.deck, f.spec);
  // Checked before the distributions are read, so a refused CSV path stops the run early and not
  // after the analysis.
  if (!destinations_allowed({in_deck_folder(context_.deck, f.csv)}, {spec}, error)) return {};
  std::vector<std::string> problems;
  auto distributions = engine::read_distributions(spec, problems);
  if (!distributions) {
    error = problems.empty() ? std::string("cannot read ") + f.spec : problems.front();
    return {};
  }
  f.request.distributions = std::move(*distributions);
  // Checked only now because the request is not complete until it holds the distributions.
  if (error = engine::request_problem(f.request); !error.empty()) return {};
  // Each run gets a new result object, so an earlier result still held elsewhere is not
  // overwritten.
  result_ = std::make_shared<engine::SensitivityResult>();
  if (const std::shared_ptr<const engine::Study> s = study()) {
    // Captures only shared pointers and a copy of the request, so the work touches no widget and
    // keeps its study and result alive by itself.
    return [s, request = f.request, result = result_](const engine::Progress& progress) {
      *result = engine::analyse_sensitivity(*s, request, progress);
    };
  }
  // Without a study the deck is read from its file. It is held by a shared pointer because a
  // std::function copies its captures, and this way the deck itself is not copied.
  auto deck = std::make_shared<engine::Deck>();
  if (auto read = engine::Deck::read(context_.deck, error)) *deck = std::move(*read);
  else return {};
  return [deck, request = f.request, result = result_](const engine::Progress& progress) {
    *result = engine::analyse_sensitivity(*deck, request, progress);
  };
}

// Uses the result that the function from prepare filled. A failed analysis returns its message and
// writes no file.
bool GlobalSensitivityDialog::finish(std::string& message) {
  const engine::SensitivityResult& r = *result_;
  if (!r.ok()) {
    message = r.message;
    return false;
  }
  report_ = {report_title("Global sensitivity"), engine::sensitivity_table(r), {}, engine::sensitivity_csv(r)};
  // The report is already set at this point, so a CSV that cannot be written makes the step fail
  // but leaves the report in place.
  if (!write_outputs({{in_deck_folder(context_.deck, running_.csv), report_.csv}}, message)) return false;
  message = std::to_string(r.runs_made) + " runs made, " + std::to_string(r.runs_failed) + " failed";
  return true;
}

PlotSource global_sensitivity_plot(std::shared_ptr<const engine::SensitivityResult> result) {
  PlotSource source;
  // Built once and shared with the drawing function, so repeated drawing does not compute it again
  // and does not need the result.
  auto chart = std::make_shared<const graphics::SensitivityChart>(engine::sensitivity_chart(*result));
  // One chart whatever record button is pressed: the analysis has no graph per record.
  source.draw = [chart](graphics::DrawingSurface& s, int) { graphics::draw_sensitivity_chart(s, *chart); };
  const bool morris = result->method == engine::SensitivityMethod::morris;
  // The rows below must have as many cells as this header: four for Morris, five for Sobol.
  source.table.header = morris ? std::vector<std::string>{"Parameter", "mu*", "mu", "sigma"}
                               : std::vector<std::string>{"Parameter", "S1", "S1 95 %", "ST", "ST 95 %"};
  // Without a headline output the table keeps its header and has no rows.
  if (const engine::OutputIndices* o = result->headline()) {
    // The ranking yields positions, not values; the same position selects the parameter's code and
    // its indices.
    for (std::size_t i : result->ranking(*o)) {
      const engine::ParameterIndices& p = o->parameters[i];
      if (morris) {
        source.table.rows.push_back({result->codes[i], fixed(p.mu_star), fixed(p.mu), fixed(p.sigma)});
      } else {
        // An interval takes one cell: bounds of 0.1 and 0.3 read "0.100 to 0.300".
        source.table.rows.push_back({result->codes[i], fixed(p.s1), fixed(p.s1_low) + " to " + fixed(p.s1_high), fixed(p.st),
                                     fixed(p.st_low) + " to " + fixed(p.st_high)});
      }
    }
  }
  return source;
}

}  // namespace halveron::shell
