#include "shell/analysis_dialogs.h"

#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <cstdio>
#include <filesystem>

#include "engine/analysis/analysis_tables.h"
#include "engine/check/analysis_gate.h"
#include "engine/deck/deck_cards.h"
#include "engine/files/files.h"
#include "engine/network/network.h"
#include "engine/analysis/uncertainty_report.h"
#include "graphics/plot_records.h"
#include "model/sensitivity_codes.h"
#include "records/record.h"
#include "ui_allocation_dialog.h"
#include "ui_calibration_dialog.h"
#include "ui_check_dialog.h"
#include "ui_uncertainty_dialog.h"

namespace halveron::shell {

namespace fs = std::filesystem;

namespace {

const char* const kWrittenKey = "written";  // the outputs the dialogs wrote, which they may replace

QString text_of(const std::string& s) { return QString::fromStdString(s); }
std::string text_of(const QString& s) { return s.trimmed().toStdString(); }

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
  return out;
}

// A path as the user typed it, relative to the deck's folder.
std::string resolved(const std::string& deck, const std::string& path) {
  if (path.empty() || fs::path(path).is_absolute()) return path;
  return (fs::path(deck).parent_path() / path).lexically_normal().string();
}

QStringList sensitivity_codes() {
  QStringList codes;
  for (const model::SensitivityCode& c : model::kSensitivityCodes)
    if (c.code != model::kSensitivityPlaceholder) codes << text_of(std::string(c.code));
  return codes;
}

QComboBox* combo_cell(QTableWidget& table, int row, int column, const QStringList& items, const std::string& current) {
  auto* box = new QComboBox(&table);
  box->addItems(items);
  if (const int at = box->findText(text_of(current)); at >= 0) box->setCurrentIndex(at);
  table.setCellWidget(row, column, box);
  return box;
}

QString cell_text(const QTableWidget& table, int row, int column) {
  if (const auto* box = qobject_cast<QComboBox*>(table.cellWidget(row, column))) return box->currentText();
  const QTableWidgetItem* item = table.item(row, column);
  return item != nullptr ? item->text().trimmed() : QString();
}

void prepare_table(QTableWidget& table) {
  table.horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  table.verticalHeader()->setVisible(false);
}

// Measured data named after HALT, read from the deck's folder; the number of problems.
int read_measured(const std::string& deck, const std::string& text, model::MessageSink* window,
                  graphics::MeasuredData& obs) {
  graphics::ObsSource source;
  source.overlay_file = engine::measured_data_name(text);
  source.directory = fs::path(deck).parent_path().string();
  source.window = window;
  int nerror = 0;
  graphics::read_observations(obs, source, nerror);
  return nerror;
}

}  // namespace

// --- the shared part ------------------------------------------------------------------------

AnalysisDialog::AnalysisDialog(const AnalysisContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
  std::string message;
  settings_ = read_settings(context_.deck, message);
  if (!message.empty() && context_.window != nullptr) context_.window->line(" ***** " + message);
}

AnalysisDialog::~AnalysisDialog() = default;

void AnalysisDialog::wire() {
  connect(findChild<QPushButton*>("run"), &QPushButton::clicked, this, [this] { run(); });
  connect(findChild<QPushButton*>("cancel_run"), &QPushButton::clicked, this, [this] {
    task_.cancel();
    set_status(QStringLiteral("Cancelling..."));
  });
  connect(findChild<QPushButton*>("close"), &QPushButton::clicked, this, &QDialog::reject);
  connect(&task_, &AnalysisTask::progressed, this, [this](std::size_t done, std::size_t total) {
    auto* bar = findChild<QProgressBar*>("progress");
    bar->setMaximum(total > 0 ? static_cast<int>(std::min<std::size_t>(total, 1u << 30)) : 0);  // 0: busy
    if (total > 0) bar->setValue(static_cast<int>(std::min(done, total)));
    if (total == 0 && !task_.cancelled()) set_status(QStringLiteral("%1 model runs made").arg(done));
  });
  connect(&task_, &AnalysisTask::finished, this, &AnalysisDialog::on_finished);
  set_running(false);
}

QString AnalysisDialog::status() const { return findChild<QLabel*>("status")->text(); }
void AnalysisDialog::set_status(const QString& text) { findChild<QLabel*>("status")->setText(text); }

void AnalysisDialog::set_running(bool running) {
  findChild<QPushButton*>("run")->setEnabled(!running);
  findChild<QPushButton*>("close")->setEnabled(!running);
  findChild<QPushButton*>("cancel_run")->setEnabled(running);
}

bool AnalysisDialog::run() {
  if (task_.running()) return false;
  completed_ = false;
  if (!inputs_pass()) return false;
  std::string error;
  auto work = prepare(error);
  if (!work) {
    set_status(text_of(error));
    return false;
  }
  store_fields(settings_);
  if (!write_settings(context_.deck, settings_, error) && context_.window != nullptr) context_.window->line(" ***** " + error);
  findChild<QProgressBar*>("progress")->setValue(0);
  set_status(QStringLiteral("Running..."));
  set_running(true);
  task_.start(std::move(work));
  return true;
}

// The checker's gate: errors in the deck or its measured data keep the run from starting and
// are listed in the status line; warnings go to the main window once per run.
bool AnalysisDialog::inputs_pass() {
  engine::AnalysisInputs inputs;
  inputs.deck_path = context_.deck;
  const engine::InputCheck check = engine::check_analysis_inputs(inputs);
  warnings_ = check.warnings().size();
  if (!check.passed()) {
    set_status(text_of(engine::refusal_line(check) + ":\n" + engine::finding_lines(check.errors())));
    return false;
  }
  if (context_.window != nullptr) {
    for (const engine::Finding& f : check.warnings()) {
      std::string line = engine::finding_lines({f});
      line.pop_back();
      context_.window->line(line);
    }
  }
  return true;
}

void AnalysisDialog::on_finished() {
  set_running(false);
  if (task_.cancelled()) {
    set_status(QStringLiteral("Cancelled: no file written"));
    emit run_finished(false);
    return;
  }
  std::string message;
  completed_ = finish(message);
  if (warnings_ > 0) {
    message += "\n" + std::to_string(warnings_) + (warnings_ == 1 ? " warning" : " warnings") +
               " of the checker on the inputs (see the main window)";
  }
  set_status(text_of(message));
  emit run_finished(completed_);
}

bool AnalysisDialog::may_write(const std::string& path, std::string& error) const {
  if (path.empty()) return true;
  if (path == context_.deck || engine::same_file(path, context_.deck) || path == settings_path(context_.deck)) {
    error = "will not write over the deck's own files: " + path;
    return false;
  }
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec))) return true;
  for (const std::string& w : settings_.values(kWrittenKey))
    if (w == path) return true;
  error = path + " exists and was not written by this program: choose another name";
  return false;
}

bool AnalysisDialog::write_output(const std::string& path, const std::string& text, std::string& error) {
  if (path.empty()) return true;
  if (!may_write(path, error)) return false;
  if (!engine::replace_file(path, text)) {
    error = "cannot write " + path;
    return false;
  }
  std::vector<std::string> written = settings_.values(kWrittenKey);
  if (std::find(written.begin(), written.end(), path) == written.end()) {
    written.push_back(path);
    settings_.set_all(kWrittenKey, written);
    std::string ignored;
    write_settings(context_.deck, settings_, ignored);
  }
  return true;
}

void set_code_row(QTableWidget& table, int row, const std::string& code, const std::vector<std::string>& values) {
  if (table.rowCount() <= row) table.setRowCount(row + 1);
  combo_cell(table, row, 0, sensitivity_codes(), code);
  for (std::size_t k = 0; k < values.size() && static_cast<int>(k) + 1 < table.columnCount(); ++k)
    table.setItem(row, static_cast<int>(k) + 1, new QTableWidgetItem(text_of(values[k])));
}

// --- uncertainty ----------------------------------------------------------------------------

namespace {

const QStringList kDistributions = {"normal", "lognormal", "uniform", "triangular"};
const engine::UncertaintyMethod kMethods[] = {engine::UncertaintyMethod::lhs, engine::UncertaintyMethod::random,
                                              engine::UncertaintyMethod::foea};

void add_uncertain_row(QTableWidget& table, const engine::UncertainParameter& p) {
  const int row = table.rowCount();
  table.setRowCount(row + 1);
  set_code_row(table, row, p.code, {});
  combo_cell(table, row, 1, kDistributions, std::string(engine::distribution_name(p.distribution.shape)));
  const std::vector<double> values = engine::distribution_values(p.distribution.shape);
  for (std::size_t k = 0; k < 3; ++k)
    table.setItem(row, static_cast<int>(k) + 2, new QTableWidgetItem(k < values.size() ? text_of(number_text(values[k])) : QString()));
  const auto& t = p.distribution.truncation;
  table.setItem(row, 5, new QTableWidgetItem(t ? text_of(number_text(t->low) + " " + number_text(t->high)) : QString()));
}

}  // namespace

UncertaintyDialog::UncertaintyDialog(const AnalysisContext& context, QWidget* parent)
    : FormDialog(context, parent) {
  prepare_table(*ui_->parameters);
  connect(ui_->add_row, &QPushButton::clicked, this, [this] {
    engine::UncertainParameter p;
    p.code = "COXY";
    p.distribution.shape = engine::Normal{0, 10};
    add_uncertain_row(*ui_->parameters, p);
  });
  connect(ui_->remove_row, &QPushButton::clicked, this, [this] { ui_->parameters->removeRow(ui_->parameters->currentRow()); });
  wire();
  UncertaintyForm initial;
  load(settings_, initial);
  set_form(initial);
}

UncertaintyDialog::~UncertaintyDialog() = default;

void UncertaintyDialog::set_form(const UncertaintyForm& form) {
  ui_->parameters->setRowCount(0);
  for (const engine::UncertainParameter& p : form.request.distributions.parameters) add_uncertain_row(*ui_->parameters, p);
  for (int k = 0; k < 3; ++k)
    if (kMethods[k] == form.request.method) ui_->method->setCurrentIndex(k);
  ui_->runs->setValue(static_cast<int>(std::min<std::size_t>(form.request.runs, 1000000)));
  ui_->seed->setText(QString::number(form.request.seed));
  ui_->csv->setText(text_of(form.csv));
  ui_->samples->setText(text_of(form.samples));
}

bool UncertaintyDialog::form(UncertaintyForm& form, std::vector<std::string>& errors) const {
  std::vector<std::string> lines;
  const QTableWidget& t = *ui_->parameters;
  for (int row = 0; row < t.rowCount(); ++row) {
    std::string line;
    for (int column = 0; column < 5; ++column) line += text_of(cell_text(t, row, column)) + " ";
    // The bounds column holds LO HI, the file's truncation [LO HI].
    if (const std::string bounds = text_of(cell_text(t, row, 5).trimmed()); !bounds.empty()) {
      line += bounds.front() == '[' ? bounds : "[" + bounds + "]";
    }
    lines.push_back(line);
  }
  if (lines.empty()) errors.push_back("no uncertain parameter: add one");
  else if (auto distributions = distributions_of(lines, errors)) form.request.distributions = std::move(*distributions);
  form.request.method = kMethods[std::clamp(ui_->method->currentIndex(), 0, 2)];
  form.request.runs = static_cast<std::size_t>(ui_->runs->value());
  bool ok = false;
  const qulonglong seed = ui_->seed->text().trimmed().toULongLong(&ok);
  if (ok) form.request.seed = seed;
  else errors.push_back("the seed is a whole number of 0 or more");
  form.csv = text_of(ui_->csv->text());
  form.samples = text_of(ui_->samples->text());
  return errors.empty();
}

void UncertaintyDialog::store_fields(AnalysisSettings& settings) const { store(running_, settings); }

std::function<void(const engine::Progress&)> UncertaintyDialog::prepare(std::string& error) {
  std::vector<std::string> errors;
  UncertaintyForm f;
  if (!form(f, errors)) {
    error = joined(errors);
    return {};
  }
  running_ = f;
  const std::string csv = resolved(context_.deck, f.csv), samples = resolved(context_.deck, f.samples);
  if (!may_write(csv, error) || !may_write(samples, error)) return {};
  if (!csv.empty() && csv == samples) {
    error = "the two tables name the same file";
    return {};
  }
  auto deck = std::make_shared<engine::Deck>();
  if (auto read = engine::Deck::read(context_.deck, error)) *deck = std::move(*read);
  else return {};
  obs_ = std::make_shared<graphics::MeasuredData>();
  read_measured(context_.deck, deck->text(), context_.window, *obs_);
  f.request.standards = engine::standards_of(*obs_);
  result_ = std::make_shared<engine::UncertaintyResult>();
  return [deck, request = f.request, result = result_](const engine::Progress& progress) {
    *result = engine::analyse_uncertainty(*deck, request, progress);
  };
}

bool UncertaintyDialog::finish(std::string& message) {
  const engine::UncertaintyResult& r = *result_;
  if (r.status == engine::AnalysisStatus::bad_request || r.status == engine::AnalysisStatus::deck_fails) {
    message = r.message;
    return false;
  }
  if (!write_output(resolved(context_.deck, running_.csv), engine::statistics_csv(r), message) ||
      !write_output(resolved(context_.deck, running_.samples), engine::samples_csv(r, running_.request.distributions), message))
    return false;
  message = std::to_string(r.runs_made) + " runs made, " + std::to_string(r.runs_failed) + " failed";
  if (!r.ok()) message += ": " + r.message;
  return r.ok();
}

// --- calibration ----------------------------------------------------------------------------

CalibrationDialog::CalibrationDialog(const AnalysisContext& context, QWidget* parent)
    : FormDialog(context, parent) {
  prepare_table(*ui_->parameters);
  connect(ui_->add_row, &QPushButton::clicked, this, [this] {
    engine::FitParameter p;
    engine::default_range("COXY", p);
    set_code_row(*ui_->parameters, ui_->parameters->rowCount(), p.code, {number_text(p.lower), number_text(p.upper)});
  });
  connect(ui_->remove_row, &QPushButton::clicked, this, [this] { ui_->parameters->removeRow(ui_->parameters->currentRow()); });
  wire();
  CalibrationForm initial;
  load(settings_, initial);
  set_form(initial);
}

CalibrationDialog::~CalibrationDialog() = default;

void CalibrationDialog::set_form(const CalibrationForm& form) {
  ui_->parameters->setRowCount(0);
  for (const engine::FitParameter& p : form.request.parameters)
    set_code_row(*ui_->parameters, ui_->parameters->rowCount(), p.code, {number_text(p.lower), number_text(p.upper)});
  ui_->method->setCurrentIndex(form.request.method == engine::FitMethod::global ? 1 : 0);
  ui_->seed->setText(QString::number(form.request.seed));
  ui_->out->setText(text_of(form.out));
  ui_->csv->setText(text_of(form.csv));
}

bool CalibrationDialog::form(CalibrationForm& form, std::vector<std::string>& errors) const {
  const QTableWidget& t = *ui_->parameters;
  form.request.parameters.clear();
  for (int row = 0; row < t.rowCount(); ++row) {
    const auto lo = number_of(text_of(cell_text(t, row, 1)));
    const auto hi = number_of(text_of(cell_text(t, row, 2)));
    if (!lo || !hi) errors.push_back("row " + std::to_string(row + 1) + ": the range is two numbers");
    else form.request.parameters.push_back({text_of(cell_text(t, row, 0)), *lo, *hi});
  }
  if (t.rowCount() == 0) errors.push_back("no parameter to fit: add one");
  form.request.method = ui_->method->currentIndex() == 1 ? engine::FitMethod::global : engine::FitMethod::local;
  bool ok = false;
  const qulonglong seed = ui_->seed->text().trimmed().toULongLong(&ok);
  if (ok) form.request.seed = seed;
  else errors.push_back("the seed is a whole number of 0 or more");
  std::string error;
  if (errors.empty() && !engine::check_request(form.request, error)) errors.push_back(error);
  form.out = text_of(ui_->out->text());
  form.csv = text_of(ui_->csv->text());
  return errors.empty();
}

void CalibrationDialog::store_fields(AnalysisSettings& settings) const { store(running_, settings); }

std::function<void(const engine::Progress&)> CalibrationDialog::prepare(std::string& error) {
  std::vector<std::string> errors;
  CalibrationForm f;
  if (!form(f, errors)) {
    error = joined(errors);
    return {};
  }
  running_ = f;
  const std::string out = resolved(context_.deck, f.out), csv = resolved(context_.deck, f.csv);
  if (!may_write(out, error) || !may_write(csv, error)) return {};
  auto deck = std::make_shared<engine::Deck>();
  if (auto read = engine::Deck::read(context_.deck, error)) *deck = std::move(*read);
  else return {};
  deck_ = deck;
  deck_text_ = deck->text();
  if (!out.empty() && !engine::can_write_changes(*deck, f.request.parameters, error)) return {};
  if (engine::measured_data_name(deck_text_).empty()) {
    error = "the deck names no measured-data file after HALT: there is nothing to calibrate against";
    return {};
  }
  obs_ = std::make_shared<graphics::MeasuredData>();
  if (read_measured(context_.deck, deck_text_, context_.window, *obs_) > 0) {
    error = "the measured-data file cannot be read (see the main window)";
    return {};
  }
  result_ = std::make_shared<engine::CalibrationResult>();
  return [deck, request = f.request, obs = obs_, result = result_](const engine::Progress& progress) {
    engine::CalibrationRequest q = request;
    q.progress = progress;
    *result = engine::calibrate(*deck, *obs, q);
  };
}

bool CalibrationDialog::finish(std::string& message) {
  const engine::CalibrationResult& r = *result_;
  if (!r.ok()) {
    message = r.message;
    return false;
  }
  const std::string csv = engine::calibration_csv(r);
  std::string deck_text;
  std::vector<std::string> notes;
  if (!running_.out.empty() &&
      !engine::calibrated_deck(*deck_, r, engine::measured_data_name(deck_text_), deck_text, notes, message))
    return false;
  if (!write_output(resolved(context_.deck, running_.out), deck_text, message) ||
      !write_output(resolved(context_.deck, running_.csv), csv, message))
    return false;
  message = "fitted in " + std::to_string(r.runs_made) + " model runs: " + r.stopped;
  // What the command line prints as notes and warnings, so that a worse fit is not missed here.
  for (const auto* lines : {&r.notes, &r.parameter_notes}) {
    for (const std::string& note : *lines) message += "\nnote: " + note;
  }
  for (const std::string& warning : r.warnings) message += "\nwarning: " + warning;
  return true;
}

// --- allocation -----------------------------------------------------------------------------

std::vector<std::string> load_labels(const std::string& deck_text) {
  const engine::DeckCards cards = engine::DeckCards::parse(deck_text);
  const std::vector<int> loads = cards.of_kind(engine::CardKind::load);
  std::vector<std::string> labels;
  for (int k : loads) {
    const std::string& label = cards.card(k).code;
    if (label.empty()) continue;
    // A label on cards at more than one mile names a load only with its mile.
    const float mile = cards.value(k, engine::CardField::mile).value;
    const bool repeated = std::any_of(loads.begin(), loads.end(), [&](int other) {
      return cards.card(other).code == label && cards.value(other, engine::CardField::mile).value != mile;
    });
    std::string name = label;
    if (repeated) {
      char at[32];
      std::snprintf(at, sizeof at, "@%g", static_cast<double>(mile));
      name += at;
    }
    if (std::find(labels.begin(), labels.end(), name) == labels.end()) labels.push_back(name);
  }
  return labels;
}

AllocationDialog::AllocationDialog(const AnalysisContext& context, QWidget* parent)
    : FormDialog(context, parent) {
  std::string error;
  if (const auto deck = engine::Deck::read(context_.deck, error)) {
    for (const std::string& label : load_labels(deck->text())) {
      auto* item = new QListWidgetItem(text_of(label), ui_->loads);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Unchecked);
    }
  }
  wire();
  AllocationForm initial;
  initial.standard = 5.0f;
  load(settings_, initial);
  set_form(initial);
}

AllocationDialog::~AllocationDialog() = default;

void AllocationDialog::set_form(const AllocationForm& form) {
  const engine::AllocationRequest& q = form.request;
  for (int k = 0; k < ui_->loads->count(); ++k) {
    QListWidgetItem* item = ui_->loads->item(k);
    const bool on = std::find(q.loads.begin(), q.loads.end(), text_of(item->text())) != q.loads.end();
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  ui_->standard_file->setChecked(form.file_standards);
  ui_->standard_value->setChecked(!form.file_standards);
  ui_->standard->setText(form.standard ? text_of(number_text(static_cast<double>(*form.standard))) : QString());
  ui_->rule->setCurrentIndex(q.rule == engine::AllocationRule::each ? 1 : 0);
  ui_->mos->setText(text_of(number_text(q.mos_percent)));
  ui_->min_factor->setText(text_of(number_text(q.min_factor)));
  ui_->max_factor->setText(text_of(number_text(q.max_factor)));
  ui_->out->setText(text_of(form.out));
  ui_->csv->setText(text_of(form.csv));
}

bool AllocationDialog::form(AllocationForm& form, std::vector<std::string>& errors) const {
  engine::AllocationRequest& q = form.request;
  q.loads.clear();
  for (int k = 0; k < ui_->loads->count(); ++k)
    if (ui_->loads->item(k)->checkState() == Qt::Checked) q.loads.push_back(text_of(ui_->loads->item(k)->text()));
  if (q.loads.empty()) errors.push_back("no load chosen: tick at least one");
  form.file_standards = ui_->standard_file->isChecked();
  form.standard.reset();
  if (!form.file_standards) {
    if (const auto v = number_of(text_of(ui_->standard->text())); v && *v > 0) form.standard = static_cast<float>(*v);
    else errors.push_back("the DO standard is a number of mg/L above 0");
  }
  q.rule = ui_->rule->currentIndex() == 1 ? engine::AllocationRule::each : engine::AllocationRule::equal;
  const std::pair<QLineEdit*, double*> numbers[] = {
      {ui_->mos, &q.mos_percent}, {ui_->min_factor, &q.min_factor}, {ui_->max_factor, &q.max_factor}};
  for (const auto& [box, field] : numbers) {
    if (const auto v = number_of(text_of(box->text()))) *field = *v;
    else errors.push_back("'" + text_of(box->text()) + "' is not a number");
  }
  form.out = text_of(ui_->out->text());
  form.csv = text_of(ui_->csv->text());
  return errors.empty();
}

void AllocationDialog::store_fields(AnalysisSettings& settings) const { store(running_, settings); }

std::function<void(const engine::Progress&)> AllocationDialog::prepare(std::string& error) {
  std::vector<std::string> errors;
  AllocationForm f;
  f.request.groups = running_.request.groups;
  if (!form(f, errors)) {
    error = joined(errors);
    return {};
  }
  const std::string out = resolved(context_.deck, f.out), csv = resolved(context_.deck, f.csv);
  if (!may_write(out, error) || !may_write(csv, error)) return {};
  auto deck = std::make_shared<engine::Deck>();
  if (auto read = engine::Deck::read(context_.deck, error)) *deck = std::move(*read);
  else return {};
  auto obs = std::make_shared<graphics::MeasuredData>();
  const int problems = read_measured(context_.deck, deck->text(), context_.window, *obs);
  if (f.file_standards && (problems > 0 || obs->n_standards == 0)) {
    error = "the deck's measured-data file gives no DO standard to allocate against";
    return {};
  }
  f.request.measured = obs;
  f.request.standards = f.standard ? std::vector<engine::Standard>{engine::whole_river_standard(graphics::record::dissolved_oxygen, *f.standard)}
                                   : engine::standards_of(*obs);
  running_ = f;
  result_ = std::make_shared<engine::AllocationResult>();
  return [deck, request = f.request, result = result_](const engine::Progress& progress) {
    engine::AllocationRequest q = request;
    q.progress = progress;
    *result = engine::allocate(*deck, q);
  };
}

bool AllocationDialog::finish(std::string& message) {
  const engine::AllocationResult& r = *result_;
  if (!r.ok()) {
    message = r.message;
    return false;
  }
  const std::string csv = engine::allocation_csv(r);
  if (!write_output(resolved(context_.deck, running_.out), r.deck_text, message) ||
      !write_output(resolved(context_.deck, running_.csv), csv, message))
    return false;
  message = "allocated in " + std::to_string(r.runs_made) + " model runs";
  return true;
}

// --- check deck -----------------------------------------------------------------------------

EditorLaunch editor_at_line(const std::string& editor, const std::string& path, int line) {
  EditorLaunch launch = editor_launch(editor, path);
  std::string name = fs::path(launch.program).filename().string();
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const char* const plus_line[] = {"vi",   "vim",  "nvim", "gvim", "view", "emacs", "emacsclient", "nano",
                                          "pico", "micro", "gedit", "mousepad", "xed", "pluma", "joe", "jed",
                                          "mg",   "ne",   "kak",  "vis"};
  static const char* const dash_line[] = {"kate", "kwrite"};
  const auto before_path = launch.arguments.end() - 1;
  if (std::find(std::begin(plus_line), std::end(plus_line), name) != std::end(plus_line)) {
    launch.arguments.insert(before_path, "+" + std::to_string(line));
  } else if (std::find(std::begin(dash_line), std::end(dash_line), name) != std::end(dash_line)) {
    launch.arguments.insert(before_path, {"--line", std::to_string(line)});
  }
  return launch;
}

CheckDialog::CheckDialog(const AnalysisContext& context, QWidget* parent)
    : QDialog(parent), context_(context), ui_(std::make_unique<Ui::CheckDialog>()) {
  ui_->setupUi(this);
  connect(ui_->recheck, &QPushButton::clicked, this, &CheckDialog::check);
  connect(ui_->close, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->findings, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { open_finding(ui_->findings->row(item)); });
  check();
}

CheckDialog::~CheckDialog() = default;

void CheckDialog::check() {
  ui_->findings->clear();
  findings_.clear();
  engine::CheckFiles files;
  files.deck = context_.deck;
  std::string error;
  // A network: its file and every deck it names, each finding in its own file.
  const bool checked = engine::is_network_path(context_.deck) ? engine::check_network(context_.deck, findings_, error)
                                                              : engine::check_files(files, findings_, error);
  if (!checked) {
    ui_->summary->setText(text_of(error));
    return;
  }
  for (const engine::Finding& f : findings_) {
    const char* kind = f.severity == engine::Severity::error     ? "error"
                       : f.severity == engine::Severity::warning ? "warning"
                                                                 : "note";
    auto* item = new QListWidgetItem(text_of(fs::path(f.file).filename().string() + ":" + std::to_string(f.line) + ":" +
                                             std::to_string(f.column) + ": " + kind + ": " + f.message),
                                     ui_->findings);
    item->setToolTip(text_of(f.card));
  }
  const int errors = engine::count(findings_, engine::Severity::error);
  const int warnings = engine::count(findings_, engine::Severity::warning);
  ui_->summary->setText(findings_.empty() ? QStringLiteral("No problems found in %1").arg(text_of(context_.deck))
                                          : QStringLiteral("%1 errors and %2 warnings in %3")
                                                .arg(errors).arg(warnings).arg(text_of(context_.deck)));
}

void CheckDialog::open_finding(int row) {
  if (row < 0 || row >= static_cast<int>(findings_.size()) || context_.desktop == nullptr) return;
  const engine::Finding& f = findings_[static_cast<std::size_t>(row)];
  const std::string path = resolved(context_.deck, f.file);
  const EditorLaunch launch = editor_at_line(context_.editor, path, f.line);
  if (!launch.program.empty() && context_.desktop->run_and_wait(launch.program, launch.arguments)) return;
  if (context_.window != nullptr) open_in_editor(*context_.desktop, *context_.window, std::string(), path);
}

}  // namespace halveron::shell
