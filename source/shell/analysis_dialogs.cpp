/*
 * Runs the uncertainty, calibration and allocation analyses of the loaded deck from forms, and
 * lists the checker's findings in a table. The shared run() passes the checker's gate, asks the
 * dialog's prepare() for a function holding the whole job, saves the settings and gives the
 * function to task_; on_finished() then lets finish() read the result and write the files.
 * Function and dialog share the result by shared_ptr, while running_ keeps the form as it was
 * accepted, so later edits do not reach the outputs. An existing file is replaced only if the
 * settings record it as written here.
 */
#include "shell/analysis_dialogs.h"

#include <QLineEdit>

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QColor>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <filesystem>

#include "engine/analysis/allocation_report.h"
#include "engine/analysis/analysis_tables.h"
#include "engine/analysis/calibration_report.h"
#include "engine/check/analysis_gate.h"
#include "engine/deck/deck_cards.h"
#include "engine/files/files.h"
#include "engine/files/new_file.h"
#include "engine/network/network.h"
#include "engine/analysis/uncertainty_report.h"
#include "graphics/plot_records.h"
#include "model/sensitivity_codes.h"
#include "records/record.h"
#include "shell/file_selection.h"
#include "ui_allocation_dialog.h"
#include "ui_calibration_dialog.h"
#include "ui_check_dialog.h"
#include "ui_uncertainty_dialog.h"

namespace halveron::shell {

namespace fs = std::filesystem;

namespace {

const char* const kWrittenKey = "written";  // the outputs the dialogs wrote, which they may replace
const char* const kStudyKey = "study.input";  // the decks and networks analysed with the loaded one

QString text_of(const std::string& s) { return QString::fromStdString(s); }
// Text read from a widget loses its leading and trailing blanks here, so a box holding only blanks
// counts as empty in the checks of the forms.
std::string text_of(const QString& s) { return s.trimmed().toStdString(); }

// A line break goes between lines and none after the last. The test is on the text so far, so an
// empty first line adds no break: "" and "a" give "a".
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
  return out;
}

// A path as the user typed it, relative to the deck's folder.
std::string resolved(const std::string& deck, const std::string& path) {
  // An empty path stays empty, which the callers take as "no such output"; joining it to the
  // folder would turn it into the folder itself.
  if (path.empty() || fs::path(path).is_absolute()) return path;
  // For the deck /d/run/a.dat the path ../out/x.csv becomes /d/out/x.csv. The work is on the text
  // alone, so the file need not exist yet and links are not followed.
  return (fs::path(deck).parent_path() / path).lexically_normal().string();
}

// The codes keep the order of the model's list. The placeholder entry is dropped, so it can never
// be offered as a parameter.
QStringList sensitivity_codes() {
  QStringList codes;
  for (const model::SensitivityCode& c : model::kSensitivityCodes)
    if (c.code != model::kSensitivityPlaceholder) codes << text_of(std::string(c.code));
  return codes;
}

// Puts a drop-down in the cell and selects `current` if the list has it; otherwise the first item,
// which Qt selects on filling the box, stays chosen. The table owns the box from setCellWidget()
// on, so the returned pointer is good only as long as the cell keeps it.
QComboBox* combo_cell(QTableWidget& table, int row, int column, const QStringList& items, const std::string& current) {
  auto* box = new QComboBox(&table);
  box->addItems(items);
  if (const int at = box->findText(text_of(current)); at >= 0) box->setCurrentIndex(at);
  table.setCellWidget(row, column, box);
  return box;
}

// Reads a cell whichever way it was filled: from its drop-down, which in an editable box gives
// typed text too, or else from its item. A cell never given an item has a null one and reads as
// empty.
QString cell_text(const QTableWidget& table, int row, int column) {
  if (const auto* box = qobject_cast<QComboBox*>(table.cellWidget(row, column))) return box->currentText();
  const QTableWidgetItem* item = table.item(row, column);
  return item != nullptr ? item->text().trimmed() : QString();
}

void prepare_table(QTableWidget& table) {
  table.horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  table.verticalHeader()->setVisible(false);
}

// A measured-data file read whole; the number of problems, each said in the window.
int read_measured_file(const std::string& path, model::MessageSink* window, graphics::MeasuredData& obs) {
  // No directory is set here, unlike in read_measured(), so the path must be usable as it stands;
  // callers resolve it first.
  graphics::ObsSource source;
  source.overlay_file = path;
  source.window = window;
  int nerror = 0;
  graphics::read_observations(obs, source, nerror);
  return nerror;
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
  // The settings are read before the derived constructors fill their forms from settings_. A
  // problem with them is only reported in the main window and the dialog still opens.
  std::string message;
  settings_ = read_settings(context_.deck, message);
  if (!message.empty() && context_.window != nullptr) context_.window->line(" ***** " + message);
}

AnalysisDialog::~AnalysisDialog() = default;

// Finds the buttons by object name, so a form must have push buttons called run, cancel_run and
// close. The derived constructors call this once their widgets exist; from the base constructor
// findChild() would find nothing.
void AnalysisDialog::wire() {
  connect(findChild<QPushButton*>("run"), &QPushButton::clicked, this, [this] { run(); });
  // The click only asks for the stop. The buttons go back to their idle state when the task
  // reports its end to on_finished().
  connect(findChild<QPushButton*>("cancel_run"), &QPushButton::clicked, this, [this] {
    task_.cancel();
    set_status(QStringLiteral("Cancelling..."));
  });
  connect(findChild<QPushButton*>("close"), &QPushButton::clicked, this, &QDialog::reject);
  connect(&task_, &AnalysisTask::progressed, this, &AnalysisDialog::on_progress);
  connect(&task_, &AnalysisTask::finished, this, &AnalysisDialog::on_finished);
  // Beside Run: shown while the checker's refusal stands, it opens the findings as a table.
  findings_button_ = new QPushButton(QStringLiteral("Show Findings"), this);
  findings_button_->setObjectName(QStringLiteral("show_findings"));
  findings_button_->setVisible(false);
  if (auto* buttons = findChild<QHBoxLayout*>("buttons")) buttons->insertWidget(1, findings_button_);
  connect(findings_button_, &QPushButton::clicked, this, &AnalysisDialog::show_findings);
  if (takes_study()) add_input_list();
  set_running(false);
}

// Above the form: the decks and networks of the study, the loaded one first and fixed.
void AnalysisDialog::add_input_list() {
  // A form without this layout gets no list. more_inputs() and set_more_inputs() therefore test
  // inputs_ before using it.
  auto* top = findChild<QVBoxLayout*>("main_layout");
  if (top == nullptr) return;
  auto* box = new QGroupBox(QStringLiteral("Decks and networks analysed together"), this);
  box->setObjectName(QStringLiteral("study"));
  auto* layout = new QHBoxLayout(box);
  inputs_ = new QListWidget(box);
  inputs_->setObjectName(QStringLiteral("inputs"));
  inputs_->setMaximumHeight(3 * inputs_->fontMetrics().height() + 8);  // three decks in view: the form keeps its room
  layout->setContentsMargins(6, 2, 6, 2);
  // Row 0 belongs to the loaded deck for as long as the dialog lives: removing, reading and
  // refilling the list all begin at row 1.
  inputs_->addItem(text_of(context_.deck));
  inputs_->item(0)->setToolTip(QStringLiteral("The loaded deck, always analysed"));
  auto* buttons = new QVBoxLayout;
  auto* add = new QPushButton(QStringLiteral("Add Deck..."), box);
  add->setObjectName(QStringLiteral("add_input"));
  auto* remove = new QPushButton(QStringLiteral("Remove"), box);
  remove->setObjectName(QStringLiteral("remove_input"));
  buttons->addWidget(add);
  buttons->addWidget(remove);
  buttons->addStretch(1);
  layout->addWidget(inputs_, 1);
  layout->addLayout(buttons);
  top->insertWidget(0, box);
  connect(add, &QPushButton::clicked, this, &AnalysisDialog::add_input);
  connect(remove, &QPushButton::clicked, this, [this] {
    // currentRow() is -1 with nothing selected and 0 on the loaded deck, and neither may go.
    // takeItem() hands over ownership, so the item has to be deleted here.
    if (inputs_->currentRow() > 0) delete inputs_->takeItem(inputs_->currentRow());
    clear_stale_status();
  });
  // Remembered decks pass through the same filter as newly added ones, so an entry that now equals
  // the loaded deck is dropped.
  set_more_inputs(settings_.values(kStudyKey));
}

void AnalysisDialog::add_input() {
  if (context_.desktop == nullptr) return;
  FileDialogBuffer buffer;
  buffer.name_of(kDeckFile) = context_.deck;
  const auto chosen = context_.desktop->choose_file(this, file_dialog_request(kDeckFile, 1, kOpenDialog, buffer));
  if (!chosen || chosen->empty()) return;
  // The list is read out, extended and set anew, because set_more_inputs() is what drops a file
  // already listed or the loaded deck chosen a second time.
  std::vector<std::string> more = more_inputs();
  more.push_back(*chosen);
  set_more_inputs(more);
  clear_stale_status();
}

// The decks added by the user, without the loaded one in row 0. Empty when the dialog has no list,
// which makes is_study() depend on the deck alone.
std::vector<std::string> AnalysisDialog::more_inputs() const {
  std::vector<std::string> more;
  for (int k = 1; inputs_ != nullptr && k < inputs_->count(); ++k) more.push_back(text_of(inputs_->item(k)->text()));
  return more;
}

void AnalysisDialog::set_more_inputs(const std::vector<std::string>& paths) {
  if (inputs_ == nullptr) return;
  while (inputs_->count() > 1) delete inputs_->takeItem(1);
  // Paths are compared as text once resolved: for a deck in /d both b.dat and /d/b.dat mean
  // /d/b.dat and are listed once. Blank entries and the loaded deck are passed over, since row 0
  // stands for the latter.
  for (const std::string& p : paths) {
    const std::string path = resolved(context_.deck, p);
    if (path.empty() || path == context_.deck) continue;
    bool listed = false;
    for (int k = 1; k < inputs_->count() && !listed; ++k) listed = text_of(inputs_->item(k)->text()) == path;
    if (!listed) inputs_->addItem(text_of(path));
  }
}

// A single deck is no study, but a network is one even with nothing added, as its reaches are
// analysed as separate units. The answer selects the gate's inputs and whether study_ is made.
bool AnalysisDialog::is_study() const {
  return takes_study() && (!more_inputs().empty() || engine::is_network_path(context_.deck));
}

// Names every input in the order of the list, for instance "Calibration of /d/a.dat, /d/b.dat".
std::string AnalysisDialog::report_title(const std::string& analysis) const {
  std::string title = analysis + " of " + context_.deck;
  for (const std::string& p : more_inputs()) title += ", " + p;
  return title;
}

// Never taller than the screen's room, so that Run and Close stay in view on a laptop: the
// lists and tables give up rows first.
void AnalysisDialog::showEvent(QShowEvent* event) {
  if (const QScreen* screen = this->screen()) {
    const int room = screen->availableGeometry().height() - 40;  // the title bar
    // The minimum height wins over the screen's room, so on a very low screen the dialog may still
    // be taller than it rather than squeeze its widgets below their minimum.
    if (height() > room) resize(width(), std::max(minimumSizeHint().height(), room));
  }
  QDialog::showEvent(event);
}

void AnalysisDialog::on_progress(std::size_t done, std::size_t total) {
  auto* bar = findChild<QProgressBar*>("progress");
  if (!task_.running() && !task_.cancelled()) return;  // the last report of a run already taken up
  // Busy until the first run has ended, so that the bar never moves over "0 runs made".
  const bool known = total > 0 && done > 0;
  // A maximum of 0 with a minimum of 0 is Qt's busy bar. The cap of 2^30 keeps a std::size_t total
  // within the int that the bar takes.
  bar->setMaximum(known ? static_cast<int>(std::min<std::size_t>(total, 1u << 30)) : 0);
  // `done` is first held to `total`, because QProgressBar ignores a value outside its range and
  // the bar would stop short of its end.
  if (known) bar->setValue(static_cast<int>(std::min<std::size_t>(std::min(done, total), 1u << 30)));
  // After a cancel the bar may still move, but the text "Cancelling..." must not be replaced by
  // run counts.
  if (task_.cancelled()) return;
  set_status(text_of(progress_text(done, total, task_.elapsed_seconds(), total_is_budget())));
}

// Escape and the window's own close button arrive here as well as Close, so this is the one place
// that can hold the dialog open during a run. Agreeing to cancel does not close it: it stays until
// a later request finds the task idle. Without a desktop to ask through, the request is ignored
// while the run lasts.
void AnalysisDialog::reject() {
  if (!task_.running()) {
    QDialog::reject();
    return;
  }
  if (context_.desktop != nullptr &&
      context_.desktop->confirm(this, "Cancel Run", "The analysis is still running. Cancel it? No file will be written.")) {
    task_.cancel();
    set_status(QStringLiteral("Cancelling..."));
  }
}

// Not busy: a run refused or ended leaves no moving bar behind.
void AnalysisDialog::idle_bar() {
  // One step with none taken draws an empty, still bar; a range of 0 to 0 would animate.
  // on_finished() fills this same range by setting the value to 1.
  auto* bar = findChild<QProgressBar*>("progress");
  bar->setRange(0, 1);
  bar->setValue(0);
}

QString AnalysisDialog::status() const { return findChild<QLabel*>("status")->text(); }
void AnalysisDialog::set_status(const QString& text) { findChild<QLabel*>("status")->setText(text); }

// Called when the inputs are edited, as a result or refusal that speaks of the earlier input no
// longer fits. During a run the line shows progress and is left alone. The button is tested
// because it exists only once wire() has made it.
void AnalysisDialog::clear_stale_status() {
  if (task_.running()) return;
  set_status(QString());
  if (findings_button_ != nullptr) findings_button_->setVisible(false);
}

// Run and Close are enabled exactly when Cancel Run is not. Disabling Close does not stop Escape,
// which reject() deals with.
void AnalysisDialog::set_running(bool running) {
  findChild<QPushButton*>("run")->setEnabled(!running);
  findChild<QPushButton*>("close")->setEnabled(!running);
  findChild<QPushButton*>("cancel_run")->setEnabled(running);
}

// Returns whether the analysis was started. The steps depend on each other: the earlier report
// goes first, the gate makes the study_ that prepare() works from, and prepare() sets the running_
// that store_fields() saves. A refused form is thus neither saved nor run, and the reason stands
// in the status line.
bool AnalysisDialog::run() {
  if (task_.running()) return false;
  completed_ = false;
  report_ = {};
  written_.clear();
  idle_bar();
  findings_button_->setVisible(false);
  if (!inputs_pass()) return false;
  std::string error;
  auto work = prepare(error);
  if (!work) {
    set_status(text_of(error));
    return false;
  }
  store_fields(settings_);
  if (takes_study()) settings_.set_all(kStudyKey, more_inputs());
  // Settings that cannot be saved do not stop the run; the failure is told in the main window and
  // the analysis goes on.
  if (!write_settings(context_.deck, settings_, error) && context_.window != nullptr) context_.window->line(" ***** " + error);
  // Busy from the start; on_progress() gives the bar a real range once a first run is done.
  findChild<QProgressBar*>("progress")->setRange(0, 0);
  set_status(QStringLiteral("Running..."));
  set_running(true);
  // Started after the bar, text and buttons are set, so that even a run that ends at once has its
  // on_finished() come later and undo the running state, not be overwritten by it.
  task_.start(std::move(work));
  return true;
}

engine::AnalysisInputs AnalysisDialog::gate_inputs() const {
  engine::AnalysisInputs inputs;
  inputs.deck_path = context_.deck;
  // For a single deck the list of further paths stays empty. The networks flag is set for any
  // study, also when its members are all plain decks.
  if (is_study()) {
    inputs.more_paths = more_inputs();
    inputs.networks = true;
  }
  return inputs;
}

// The checker's gate: errors in the deck or its measured data keep the run from starting and
// are listed in the status line, with a button to see them as a table; warnings go to the main
// window once per run.
bool AnalysisDialog::inputs_pass() {
  // Kept as a member because show_findings() checks exactly these inputs again, not what the form
  // holds by then.
  refused_inputs_ = gate_inputs();
  // Null unless this is a study. The dialogs' prepare() tests the study to choose between the path
  // for one deck and the path for several.
  study_ = is_study() ? std::make_shared<engine::Study>() : nullptr;
  const engine::InputCheck check = engine::check_analysis_inputs(refused_inputs_, study_.get());
  // Remembered for on_finished(), which adds the number to the closing message.
  warnings_ = check.warnings().size();
  refusal_.clear();
  if (!check.passed()) {
    // A study that was refused is let go, so nothing later can run on inputs that did not pass.
    study_.reset();
    refusal_ = check.errors();
    // The first errors only, so that the dialog keeps its size; the button shows them all.
    constexpr std::size_t kShown = 5;
    // std::min keeps the end iterator inside the list when there are fewer than five errors.
    const std::vector<engine::Finding> first(refusal_.begin(), refusal_.begin() + std::min(kShown, refusal_.size()));
    std::string text = engine::refusal_line(check) + ":\n" + engine::finding_lines(first);
    // With 8 errors the first 5 are written out and the text closes with "... and 3 more". The
    // findings' text already ends its last line, so no line break is added in front.
    if (refusal_.size() > kShown) text += "... and " + std::to_string(refusal_.size() - kShown) + " more: Show Findings lists them all";
    set_status(text_of(text).trimmed());
    // A check can fail without a single finding, and then the table would have nothing to show.
    findings_button_->setVisible(!check.findings.empty());
    return false;
  }
  if (context_.window != nullptr) {
    for (const engine::Finding& f : check.warnings()) {
      std::string line = engine::finding_lines({f});
      // The formatted finding ends in a line break, which is cut because line() is given one line
      // at a time.
      line.pop_back();
      context_.window->line(line);
    }
  }
  return true;
}

void AnalysisDialog::show_findings() {
  // Passing the refused inputs makes the dialog repeat the gate's check instead of the plain check
  // of the deck. The files are read again, so one corrected in the meantime shows fewer findings
  // than the refusal named.
  CheckDialog view(context_, refused_inputs_, this);
  view.exec();
}

// Takes up the end of a run, whether it succeeded, failed or was cancelled, and puts the buttons
// back first. completed_ was cleared by run() and becomes true only through finish().
void AnalysisDialog::on_finished() {
  set_running(false);
  idle_bar();
  // A cancelled run leaves before finish(), so its partial result is neither shown nor written.
  if (task_.cancelled()) {
    set_status(QStringLiteral("Cancelled: no file written"));
    emit run_finished(false);
    return;
  }
  std::string message;
  // finish() reads the result_ that the job filled and sets the message in both cases: the summary
  // of a good run or the reason of a failed one.
  completed_ = finish(message);
  if (completed_) findChild<QProgressBar*>("progress")->setValue(1);  // full: done, and not busy
  if (warnings_ > 0) {
    message += "\n" + std::to_string(warnings_) + (warnings_ == 1 ? " warning" : " warnings") +
               " of the checker on the inputs (see the main window)";
  }
  set_status(text_of(message));
  // Sent last, so a listener finds the report, the list of written files and the status line in
  // their final state.
  emit run_finished(completed_);
}

// The rule for one output path: blank passes, as nothing will be written; the deck and its
// settings file are refused; a name not in use passes; an existing file passes only if the
// settings list it as an output of these dialogs.
bool AnalysisDialog::may_write(const std::string& path, std::string& error) const {
  if (path.empty()) return true;
  // Comparing names would miss a second path to the same deck, so same_file() is asked as well.
  if (path == context_.deck || engine::same_file(path, context_.deck) || path == settings_path(context_.deck)) {
    error = "will not write over the deck's own files: " + path;
    return false;
  }
  std::error_code ec;
  // symlink_status() looks at the link and not at its target, so a link pointing nowhere still
  // counts as an existing name and needs to be on the list.
  if (!fs::exists(fs::symlink_status(path, ec))) return true;
  // The match is on the exact text, which works because write_outputs() records the same resolved
  // paths that are passed in here.
  for (const std::string& w : settings_.values(kWrittenKey))
    if (w == path) return true;
  error = path + " exists and was not written by this program: choose another name";
  return false;
}

bool AnalysisDialog::destinations_allowed(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs,
                                          std::string& error) const {
  // The loaded deck and the added ones are put in here, so a caller has to name only its further
  // inputs, such as measured data or a distributions file.
  std::vector<std::string> all_inputs = inputs;
  all_inputs.push_back(context_.deck);
  for (const std::string& more : more_inputs()) all_inputs.push_back(more);
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    const std::string& path = outputs[k];
    if (path.empty()) continue;
    if (!engine::destination_allowed(path, all_inputs, error) || !may_write(path, error)) return false;
    // Comparing with earlier outputs is enough, since each pair meets once, when the later of the
    // two is reached. A blank path never gets this far, so two outputs left blank do not clash.
    for (std::size_t j = 0; j < k; ++j) {
      if (outputs[j] == path) {
        error = "two outputs name the same file: " + path;
        return false;
      }
    }
  }
  return true;
}

// Gathers the texts first and commits them together at the end; a refusal on the way returns
// before the commit. Pairs with an empty path are skipped, which is how an unwanted output is
// passed.
bool AnalysisDialog::write_outputs(const std::vector<std::pair<std::string, std::string>>& outputs, std::string& error) {
  engine::OutputFiles files;
  for (const auto& [path, text] : outputs) {
    if (path.empty()) continue;
    // Checked again: a file of that name may have appeared while the analysis ran.
    if (!may_write(path, error) || !files.add_text(path, text, true, error)) return false;
  }
  if (!files.commit(error)) return false;
  // Names are recorded only after the commit succeeded. They are added to those of earlier runs,
  // each once, so that older outputs remain replaceable.
  std::vector<std::string> known = settings_.values(kWrittenKey);
  for (const auto& [path, text] : outputs) {
    if (path.empty()) continue;
    written_.push_back(path);
    if (std::find(known.begin(), known.end(), path) == known.end()) known.push_back(path);
  }
  settings_.set_all(kWrittenKey, known);
  std::string ignored;
  // The outputs stand whether or not this save works, so its error does not turn the run into a
  // failed one; settings_ keeps the names while the dialog is open.
  write_settings(context_.deck, settings_, ignored);
  return true;
}

namespace {

// Null for a code the model does not list. That includes a whole CODE@NAME, so the part from '@'
// on has to be cut off before asking.
const model::SensitivityCode* code_row(const std::string& code) {
  for (const model::SensitivityCode& c : model::kSensitivityCodes)
    if (c.code == code) return &c;
  return nullptr;
}

// A code's caption, unit and what it changes; CODE@NAME (one deck or reach of a study) says so.
std::string code_tooltip(const std::string& code) {
  // Without an '@' the position is npos and substr(0, npos) is the whole code. For AB@UPPER the
  // row of AB is looked up and the tip ends in ", in UPPER only".
  const std::size_t at = code.find('@');
  const model::SensitivityCode* c = code_row(code.substr(0, at));
  if (c == nullptr) return {};
  const char* unit = c->unit == model::SensitivityUnit::degrees ? "degrees added" : "per cent change";
  std::string tip = std::string(c->caption) + " (" + unit + "): " + std::string(c->acts_on);
  if (at != std::string::npos) tip += ", in " + code.substr(at + 1) + " only";
  return tip;
}

// Returns the first code that no row shows. When all are taken the first code comes back again, so
// the new row always has one. A row holding CODE@NAME does not use up CODE, as the whole text is
// compared.
std::string next_unused_code(const QTableWidget& table) {
  const QStringList codes = sensitivity_codes();
  for (const QString& code : codes) {
    bool used = false;
    for (int row = 0; row < table.rowCount() && !used; ++row) used = cell_text(table, row, 0) == code;
    if (!used) return text_of(code);
  }
  return text_of(codes.front());
}

}  // namespace

// Fills one row, adding rows up to it if the table is shorter. The code goes to column 0 and the
// values from column 1 on; values beyond the last column are dropped, and columns without a value
// are not touched.
void set_code_row(QTableWidget& table, int row, const std::string& code, const std::vector<std::string>& values) {
  if (table.rowCount() <= row) table.setRowCount(row + 1);
  QComboBox* box = combo_cell(table, row, 0, sensitivity_codes(), code);
  // Editable, so that a study's code may name one deck or reach: CODE@NAME.
  box->setEditable(true);
  // An editable box would otherwise add the typed text to its list when Enter is pressed.
  box->setInsertPolicy(QComboBox::NoInsert);
  // Each code's caption and unit, on the list's items and on the box for the code chosen (set
  // after the items' data, whose change would put the current item's text back).
  for (int k = 0; k < box->count(); ++k) box->setItemData(k, text_of(code_tooltip(text_of(box->itemText(k)))), Qt::ToolTipRole);
  // Sets the text itself: combo_cell() can select only listed codes, so CODE@NAME would have been
  // left showing the first one.
  box->setCurrentText(text_of(code));
  box->setToolTip(text_of(code_tooltip(text_of(box->currentText()))));
  // The box is also the context of the connection, so the lambda and the pointer it holds go away
  // with the box when the row is removed.
  QObject::connect(box, &QComboBox::currentTextChanged, box,
                   [box](const QString& chosen) { box->setToolTip(text_of(code_tooltip(text_of(chosen)))); });
  for (std::size_t k = 0; k < values.size() && static_cast<int>(k) + 1 < table.columnCount(); ++k)
    table.setItem(row, static_cast<int>(k) + 1, new QTableWidgetItem(text_of(values[k])));
}

// --- uncertainty ----------------------------------------------------------------------------

namespace {

// These words go into the lines that form() gives to distributions_of(), and add_uncertain_row()
// finds a shape by its distribution_name(). The spelling has to suit both; a name not found here
// would show as the first, normal.
const QStringList kDistributions = {"normal", "lognormal", "uniform", "triangular"};
// The position is the index in the method boxes of the uncertainty and allocation forms, so the
// entries there must keep this order.
const engine::UncertaintyMethod kMethods[] = {engine::UncertaintyMethod::lhs, engine::UncertaintyMethod::random,
                                              engine::UncertaintyMethod::foea};

// Appends a row laid out as form() reads it: code, distribution, three value columns and the
// bounds in column 5.
void add_uncertain_row(QTableWidget& table, const engine::UncertainParameter& p) {
  const int row = table.rowCount();
  table.setRowCount(row + 1);
  set_code_row(table, row, p.code, {});
  combo_cell(table, row, 1, kDistributions, std::string(engine::distribution_name(p.distribution.shape)));
  // A shape with two values fills columns 2 and 3 and leaves 4 as empty text, so the row always
  // has its items.
  const std::vector<double> values = engine::distribution_values(p.distribution.shape);
  for (std::size_t k = 0; k < 3; ++k)
    table.setItem(row, static_cast<int>(k) + 2, new QTableWidgetItem(k < values.size() ? text_of(number_text(values[k])) : QString()));
  const auto& t = p.distribution.truncation;
  // The bounds are shown as two numbers without brackets; form() puts the brackets back.
  table.setItem(row, 5, new QTableWidgetItem(t ? text_of(number_text(t->low) + " " + number_text(t->high)) : QString()));
}

}  // namespace

UncertaintyDialog::UncertaintyDialog(const AnalysisContext& context, QWidget* parent)
    : FormDialog(context, parent) {
  prepare_table(*ui_->parameters);
  connect(ui_->add_row, &QPushButton::clicked, this, [this] {
    engine::UncertainParameter p;
    p.code = next_unused_code(*ui_->parameters);
    const model::SensitivityCode* c = code_row(p.code);
    // The second number follows the code's unit: 1 for degrees added, 10 for a per cent change. A
    // code without a row in the model's list gets 10.
    p.distribution.shape = engine::Normal{0, c != nullptr && c->unit == model::SensitivityUnit::degrees ? 1.0 : 10.0};
    add_uncertain_row(*ui_->parameters, p);
    clear_stale_status();
  });
  connect(ui_->remove_row, &QPushButton::clicked, this, [this] {
    ui_->parameters->removeRow(ui_->parameters->currentRow());
    clear_stale_status();
  });
  connect(ui_->parameters, &QTableWidget::cellChanged, this, [this] { clear_stale_status(); });
  wire();
  UncertaintyForm initial;
  // The form starts from its defaults and load() lays the remembered values over them before the
  // widgets are set.
  load(settings_, initial);
  set_form(initial);
  // No parameters remembered: those of the distributions file beside the deck, when there is one.
  if (initial.request.distributions.parameters.empty()) read_deck_distributions();
}

void UncertaintyDialog::read_deck_distributions() {
  // The same folder and stem with another ending: /d/river.dat looks for /d/river.unc.
  const fs::path unc = fs::path(context_.deck).parent_path() / (fs::path(context_.deck).stem().string() + ".unc");
  std::error_code ec;
  // Having no such file is normal and leaves the table empty without a message.
  if (!fs::is_regular_file(unc, ec)) return;
  std::vector<std::string> problems;
  const auto distributions = engine::read_distributions(unc, problems);
  // An unusable file leaves the form open and empty, with the problems in the status line, so
  // parameters can still be entered by hand.
  if (!distributions) {
    set_status(text_of(unc.filename().string() + " beside the deck cannot be used:\n" + joined(problems)));
    return;
  }
  for (const engine::UncertainParameter& p : distributions->parameters) add_uncertain_row(*ui_->parameters, p);
  // Written after the rows are in, because filling cells raises cellChanged, whose handler clears
  // the status line.
  set_status(text_of("the parameters of " + unc.filename().string() + " beside the deck"));
}

UncertaintyDialog::~UncertaintyDialog() = default;

void UncertaintyDialog::set_form(const UncertaintyForm& form) {
  // The rows are appended one by one below, so the old ones have to go first.
  ui_->parameters->setRowCount(0);
  for (const engine::UncertainParameter& p : form.request.distributions.parameters) add_uncertain_row(*ui_->parameters, p);
  for (int k = 0; k < 3; ++k)
    if (kMethods[k] == form.request.method) ui_->method->setCurrentIndex(k);
  // The count is held to 1000000 before the cast, so a large remembered std::size_t cannot wrap
  // round in the int of the spin box.
  ui_->runs->setValue(static_cast<int>(std::min<std::size_t>(form.request.runs, 1000000)));
  ui_->seed->setText(QString::number(form.request.seed));
  ui_->csv->setText(text_of(form.csv));
  ui_->samples->setText(text_of(form.samples));
}

// Reads the widgets back and collects every problem instead of stopping at the first, so the user
// sees them all at once. A field in error is not assigned and keeps the value the form came with.
// Returns true only if `errors` is still empty, so it must be passed in empty.
bool UncertaintyDialog::form(UncertaintyForm& form, std::vector<std::string>& errors) const {
  std::vector<std::string> lines;
  const QTableWidget& t = *ui_->parameters;
  for (int row = 0; row < t.rowCount(); ++row) {
    // Each row becomes a line of text in the notation of a distributions file and is parsed by
    // distributions_of(). The cells AB, normal, 0, 10, blank and the bounds -20 20 give "AB normal
    // 0 10  [-20 20]"; the blank cell only adds a space.
    std::string line;
    for (int column = 0; column < 5; ++column) line += text_of(cell_text(t, row, column)) + " ";
    // The bounds column holds LO HI, the file's truncation [LO HI].
    if (const std::string bounds = text_of(cell_text(t, row, 5).trimmed()); !bounds.empty()) {
      // Bounds typed with their opening bracket are taken as they are, so they do not end up with
      // two.
      line += bounds.front() == '[' ? bounds : "[" + bounds + "]";
    }
    lines.push_back(line);
  }
  if (lines.empty()) errors.push_back("no uncertain parameter: add one");
  else if (auto distributions = distributions_of(lines, errors)) form.request.distributions = std::move(*distributions);
  // The index is -1 when nothing is selected; the clamp turns that into the first method and keeps
  // the array access in range.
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

// Saves the form that prepare() accepted, not the widgets, so run() may call this only after
// prepare().
void UncertaintyDialog::store_fields(AnalysisSettings& settings) const { store(running_, settings); }

// Checks everything that can be checked before the runs and returns the job as a function. An
// empty function means the run must not start, with the reason in `error`.
std::function<void(const engine::Progress&)> UncertaintyDialog::prepare(std::string& error) {
  std::vector<std::string> errors;
  UncertaintyForm f;
  if (!form(f, errors)) {
    error = joined(errors);
    return {};
  }
  // finish() names its files and distributions from this copy, so changing the form during the run
  // does not alter what is written.
  running_ = f;
  if (study()) return prepare_study(f, error);
  // Shared ownership lets the returned function keep the deck alive after this method has ended.
  auto deck = std::make_shared<engine::Deck>();
  if (auto read = engine::Deck::read(context_.deck, error)) *deck = std::move(*read);
  else return {};
  // Checked before the runs: results of many runs are not to be lost to a table that cannot be written.
  if (!destinations_allowed({resolved(context_.deck, f.csv), resolved(context_.deck, f.samples)},
                            {engine::measured_data_path(context_.deck, deck->text())}, error))
    return {};
  obs_ = std::make_shared<graphics::MeasuredData>();
  // The number of problems is not used: a deck without usable measured data can still be analysed,
  // with the standards that were read.
  read_measured(context_.deck, deck->text(), context_.window, *obs_);
  f.request.standards = engine::standards_of(*obs_);
  // Each run gets a new result, owned jointly by the function that fills it and the dialog that
  // reads it in finish().
  result_ = std::make_shared<engine::UncertaintyResult>();
  return [deck, request = f.request, result = result_](const engine::Progress& progress) {
    *result = engine::analyse_uncertainty(*deck, request, progress);
  };
}

// Several decks or a network: every unit's DO standards from its own measured data.
std::function<void(const engine::Progress&)> UncertaintyDialog::prepare_study(UncertaintyForm& f, std::string& error) {
  const std::shared_ptr<const engine::Study> s = study();
  // Member files and the units' measured data all count as inputs, so no output can be given the
  // name of one of them.
  std::vector<std::string> inputs;
  for (const engine::StudyMember& m : s->members()) inputs.push_back(m.path);
  for (const engine::StudyUnit& u : s->units()) inputs.push_back(u.measured_path);
  if (!destinations_allowed({resolved(context_.deck, f.csv), resolved(context_.deck, f.samples)}, inputs, error)) return {};
  // The list is rebuilt with one entry per unit, in the order of units(). A unit without measured
  // data gets an empty entry and is not skipped, or the standards of the units after it would move
  // up by one.
  f.request.unit_standards.clear();
  obs_.reset();
  for (const engine::StudyUnit& u : s->units()) {
    auto obs = std::make_shared<graphics::MeasuredData>();
    if (!u.measured_path.empty()) read_measured_file(u.measured_path, context_.window, *obs);
    f.request.unit_standards.push_back(u.measured_path.empty() ? std::vector<engine::Standard>{} : engine::standards_of(*obs));
    if (!obs_) obs_ = obs;  // the first unit's, drawn with its graph
  }
  result_ = std::make_shared<engine::UncertaintyResult>();
  return [s, request = f.request, result = result_](const engine::Progress& progress) {
    *result = engine::analyse_uncertainty(*s, request, progress);
  };
}

bool UncertaintyDialog::finish(std::string& message) {
  const engine::UncertaintyResult& r = *result_;
  // These two outcomes have no statistics worth showing. Other failures go on, so that their
  // report can still be looked at.
  if (r.status == engine::AnalysisStatus::bad_request || r.status == engine::AnalysisStatus::deck_fails) {
    message = r.message;
    return false;
  }
  const std::string csv = engine::statistics_csv(r);
  // Set before the test of ok(), since a run whose values do not stand is still shown with a
  // warning.
  report_ = {report_title("Uncertainty"), engine::summary_text(r, running_.request.distributions), {}, csv};
  message = std::to_string(r.runs_made) + " runs made, " + std::to_string(r.runs_failed) + " failed";
  if (!r.ok()) {
    // As the command line: values that do not stand are shown, not written.
    report_.warnings.push_back("warning: " + r.message);
    message += ": " + r.message + ": no file written";
    return false;
  }
  // The message doubles as the error text: if may_write() refuses a file, its reason replaces the
  // run counts.
  return write_outputs({{resolved(context_.deck, running_.csv), csv},
                        {resolved(context_.deck, running_.samples), engine::samples_csv(r, running_.request.distributions)}},
                       message);
}

// --- calibration ----------------------------------------------------------------------------

CalibrationDialog::CalibrationDialog(const AnalysisContext& context, QWidget* parent)
    : FormDialog(context, parent) {
  prepare_table(*ui_->parameters);
  connect(ui_->add_row, &QPushButton::clicked, this, [this] {
    engine::FitParameter p;
    // default_range() fills in p as a whole, the code included, which is why the row below is
    // built from p alone.
    engine::default_range(next_unused_code(*ui_->parameters), p);
    set_code_row(*ui_->parameters, ui_->parameters->rowCount(), p.code, {number_text(p.lower), number_text(p.upper)});
    clear_stale_status();
  });
  connect(ui_->remove_row, &QPushButton::clicked, this, [this] {
    ui_->parameters->removeRow(ui_->parameters->currentRow());
    clear_stale_status();
  });
  connect(ui_->parameters, &QTableWidget::cellChanged, this, [this] { clear_stale_status(); });
  connect(ui_->browse_obs, &QPushButton::clicked, this, &CalibrationDialog::choose_measured_data);
  // textEdited comes from typing only. Text set by the program does not raise it, so
  // choose_measured_data() clears the old status itself.
  connect(ui_->obs, &QLineEdit::textEdited, this, [this] { clear_stale_status(); });
  wire();
  CalibrationForm initial;
  load(settings_, initial);
  set_form(initial);
}

CalibrationDialog::~CalibrationDialog() = default;

void CalibrationDialog::choose_measured_data() {
  if (context_.desktop == nullptr) return;
  FileDialogBuffer buffer;
  buffer.name_of(kOverlayFile) = obs_path();
  platform::FileDialogRequest request = file_dialog_request(kOverlayFile, 1, kOpenDialog, buffer);
  request.title = "Choose Measured Data";
  if (const auto chosen = context_.desktop->choose_file(this, request); chosen && !chosen->empty()) {
    ui_->obs->setText(text_of(*chosen));
    clear_stale_status();
  }
}

// The file the calibration would use: the typed one, or else the one the deck names. A deck that
// cannot be read gives an empty path, and the file dialog then starts without a name.
std::string CalibrationDialog::obs_path() const {
  const std::string typed = text_of(ui_->obs->text());
  if (!typed.empty()) return resolved(context_.deck, typed);
  std::string error;
  const auto deck = engine::Deck::read(context_.deck, error);
  return deck ? engine::measured_data_path(context_.deck, deck->text()) : std::string();
}

engine::AnalysisInputs CalibrationDialog::gate_inputs() const {
  engine::AnalysisInputs inputs = AnalysisDialog::gate_inputs();
  // Taken from the box directly, because the gate runs before prepare() has copied the form to
  // running_. A blank box leaves the path empty.
  inputs.measured = resolved(context_.deck, text_of(ui_->obs->text()));
  return inputs;
}

void CalibrationDialog::set_form(const CalibrationForm& form) {
  ui_->parameters->setRowCount(0);
  for (const engine::FitParameter& p : form.request.parameters)
    set_code_row(*ui_->parameters, ui_->parameters->rowCount(), p.code, {number_text(p.lower), number_text(p.upper)});
  // Entry 1 of the box is the global fit and entry 0 the local one; form() reads the index back by
  // the same rule.
  ui_->method->setCurrentIndex(form.request.method == engine::FitMethod::global ? 1 : 0);
  ui_->seed->setText(QString::number(form.request.seed));
  ui_->obs->setText(text_of(form.obs));
  ui_->out->setText(text_of(form.out));
  ui_->csv->setText(text_of(form.csv));
}

bool CalibrationDialog::form(CalibrationForm& form, std::vector<std::string>& errors) const {
  const QTableWidget& t = *ui_->parameters;
  form.request.parameters.clear();
  for (int row = 0; row < t.rowCount(); ++row) {
    // A cell that is not a number gives no value, and the row is then left out and reported by its
    // number counted from 1.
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
  // Rows in error were not added to the request, so checking it while there are errors could add a
  // second complaint that only follows from the first.
  if (errors.empty() && !engine::check_request(form.request, error)) errors.push_back(error);
  form.obs = text_of(ui_->obs->text());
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
  if (study()) return prepare_study(f, error);
  auto deck = std::make_shared<engine::Deck>();
  if (auto read = engine::Deck::read(context_.deck, error)) *deck = std::move(*read);
  else return {};
  // Kept for finish(), which makes the calibrated deck from the very text that was fitted, even if
  // the file has changed since.
  deck_ = deck;
  // A typed name goes before the one in the deck. The result is kept, as finish() needs the file's
  // name for the calibrated deck and the report.
  obs_file_ = f.obs.empty() ? engine::measured_data_path(context_.deck, deck->text()) : resolved(context_.deck, f.obs);
  if (obs_file_.empty()) {
    error = "the deck names no measured-data file after HALT: choose the measured data to calibrate against";
    return {};
  }
  const std::string out = resolved(context_.deck, f.out);
  if (!destinations_allowed({out, resolved(context_.deck, f.csv)}, {obs_file_}, error)) return {};
  // Asked only when a calibrated deck is wanted: a fit whose changes cannot be put into the deck
  // may still run for its report. Asking now saves finding out after all the model runs.
  if (!out.empty() && !engine::can_write_changes(*deck, f.request.parameters, error)) return {};
  obs_ = std::make_shared<graphics::MeasuredData>();
  // Stricter than the uncertainty run, which goes on with what it could read: here any problem in
  // the survey stops the fit, since the data are what it is fitted to.
  if (read_measured_file(obs_file_, context_.window, *obs_) > 0) {
    error = "the measured-data file " + obs_file_ + " cannot be read (see the main window)";
    return {};
  }
  result_ = std::make_shared<engine::CalibrationResult>();
  return [deck, request = f.request, obs = obs_, result = result_](const engine::Progress& progress) {
    // A lambda that is not mutable sees its captures as const, so the progress callback is set on
    // a copy.
    engine::CalibrationRequest q = request;
    q.progress = progress;
    *result = engine::calibrate(*deck, *obs, q);
  };
}

// Several decks or networks: one fit to the survey of every deck and reach that has one.
std::function<void(const engine::Progress&)> CalibrationDialog::prepare_study(CalibrationForm& f, std::string& error) {
  const std::shared_ptr<const engine::Study> s = study();
  if (!f.obs.empty()) {
    error = "each deck of several is fitted to the file named after HALT in it: leave the measured data blank";
    return {};
  }
  if (!f.out.empty()) {
    error = "the calibrated deck is written for one deck only: leave its name blank for several";
    return {};
  }
  std::vector<std::string> inputs;
  for (const engine::StudyMember& m : s->members()) inputs.push_back(m.path);
  // The decks of the units are listed besides the members, because a network member names only the
  // network's file and the table must not land on the deck of one of its reaches.
  for (const engine::StudyUnit& u : s->units()) inputs.insert(inputs.end(), {u.deck_path, u.measured_path});
  if (!destinations_allowed({resolved(context_.deck, f.csv)}, inputs, error)) return {};
  // Sized once for all units. by_unit holds pointers to these elements, and growing the vector
  // later would leave them dangling.
  auto data = std::make_shared<std::vector<graphics::MeasuredData>>(static_cast<std::size_t>(s->size()));
  std::vector<const graphics::MeasuredData*> by_unit(data->size(), nullptr);
  for (int u = 0; u < s->size(); ++u) {
    const engine::StudyUnit& unit = s->unit(u);
    // The reach number is negative for a deck that stands by itself. Such a deck must have a
    // survey file, while a reach without one keeps its null pointer in by_unit and the loop moves
    // on.
    const bool given = !unit.measured_path.empty() && engine::is_regular_file(unit.measured_path);
    if (!given && unit.reach >= 0) continue;  // a reach without a survey of its own
    if (!given) {
      error = unit.measured_path.empty() ? "the deck " + unit.name + " names no measured-data file after HALT"
                                         : "cannot read the measured-data file " + unit.measured_path + " of " + unit.name;
      return {};
    }
    if (read_measured_file(unit.measured_path, context_.window, (*data)[static_cast<std::size_t>(u)]) > 0) {
      error = "the measured-data file " + unit.measured_path + " cannot be read (see the main window)";
      return {};
    }
    by_unit[static_cast<std::size_t>(u)] = &(*data)[static_cast<std::size_t>(u)];
  }
  // One flag per unit, by the same index as units, for calibration_report_of() to name a survey
  // only where one was used.
  unit_has_data_.clear();
  for (const graphics::MeasuredData* d : by_unit) unit_has_data_.push_back(d != nullptr);
  // The plot window draws the first unit with its survey.
  obs_ = std::shared_ptr<graphics::MeasuredData>(data, &data->front());
  result_ = std::make_shared<engine::CalibrationResult>();
  // `data` is not used by name in the function but must be captured: it owns the surveys that the
  // pointers in by_unit lead to.
  return [s, data, by_unit, request = f.request, result = result_](const engine::Progress& progress) {
    engine::CalibrationRequest q = request;
    q.progress = progress;
    *result = engine::calibrate(engine::calibration_members(*s, by_unit), q);
  };
}

// A file as the command line started in the deck's folder names it: relative there when inside it.
std::string CalibrationDialog::shown(const std::string& path) const {
  // For a deck in /d the file /d/run/a.dat is shown as run/a.dat. /e/a.dat would become
  // ../e/a.dat, and as that begins with ".." the full path is shown.
  const fs::path relative = fs::path(path).lexically_normal().lexically_proximate(fs::path(context_.deck).parent_path());
  return relative.empty() || relative.string().starts_with("..") ? path : relative.string();
}

// The command line's report for the same deck, measured data and request; the warnings and
// notes listed apart as well, the warnings first.
AnalysisReport CalibrationDialog::calibration_report_of(const engine::CalibrationResult& r) const {
  engine::CalibrationHeading heading;
  // A study lists every unit with its deck and survey; a single deck gives its own path and the
  // one survey file.
  if (const std::shared_ptr<const engine::Study> s = study()) {
    heading.deck = shown(context_.deck);
    for (const std::string& more : more_inputs()) heading.deck += ", " + shown(more);
    for (int u = 0; u < s->size(); ++u) {
      const engine::StudyUnit& unit = s->unit(u);
      heading.sources.push_back({unit.name, shown(unit.deck_path), unit_has_data_.at(static_cast<std::size_t>(u)) ? shown(unit.measured_path) : ""});
    }
  } else {
    heading.deck = context_.deck;
    heading.obs = obs_file_;
  }
  heading.method = running_.request.method;
  heading.seed = running_.request.seed;
  heading.jobs = running_.request.jobs;
  // The last index is included, as the labels are held by record number from 0 up to kPlotRecords
  // itself.
  for (int k = 0; k <= graphics::kPlotRecords; ++k)
    heading.labels[static_cast<std::size_t>(k)] = std::string(graphics::plot_record_row(k).caption);
  AnalysisReport report{report_title("Calibration"), engine::calibration_report(heading, r), {}, engine::calibration_csv(r)};
  for (const std::string& w : r.warnings) report.warnings.push_back("warning: " + w);
  for (const auto* lines : {&r.notes, &r.parameter_notes})
    for (const std::string& note : *lines) report.warnings.push_back("note: " + note);
  return report;
}

bool CalibrationDialog::finish(std::string& message) {
  const engine::CalibrationResult& r = *result_;
  if (!r.ok()) {
    message = r.message;
    return false;
  }
  // The report is set before any file is made, so the fit can still be looked at when writing is
  // refused.
  report_ = calibration_report_of(r);
  std::string deck_text;
  std::vector<std::string> notes;
  if (!running_.out.empty()) {
    // Made ahead of write_outputs(), so a deck that cannot be produced leaves the table unwritten
    // too. With no name for the deck the text stays empty and write_outputs() skips the pair.
    if (!engine::calibrated_deck(*deck_, r, fs::path(obs_file_).filename().string(), deck_text, notes, message)) return false;
    for (const std::string& note : notes) report_.warnings.push_back("note: " + note);
  }
  if (!write_outputs({{resolved(context_.deck, running_.out), deck_text}, {resolved(context_.deck, running_.csv), report_.csv}},
                     message))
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

std::vector<std::string> offered_loads(const std::string& path) {
  std::string error;
  if (!engine::is_network_path(path)) {
    const auto deck = engine::Deck::read(path, error);
    return deck ? load_labels(deck->text()) : std::vector<std::string>{};
  }
  // A network's loads by reach: LABEL@REACH, or LABEL@REACH:MILE where the label repeats.
  engine::Network network;
  std::vector<engine::Finding> findings;
  std::vector<std::string> labels;
  // A network that cannot be loaded simply offers no loads, and form() then reports that none is
  // chosen.
  if (!engine::Network::load(path, network, findings, error)) return labels;
  for (const engine::NetworkReach& reach : network.reaches()) {
    for (const std::string& label : load_labels(reach.deck_text)) {
      const std::size_t at = label.find('@');
      labels.push_back(at == std::string::npos ? label + "@" + reach.name
                                               : label.substr(0, at) + "@" + reach.name + ":" + label.substr(at + 1));
    }
  }
  return labels;
}

namespace {
// In the order of the entries of the rule box: set_form() and form() convert between index and
// rule by position.
const engine::AllocationRule kRules[] = {engine::AllocationRule::equal, engine::AllocationRule::each,
                                         engine::AllocationRule::concentration, engine::AllocationRule::removal};
}  // namespace

AllocationDialog::AllocationDialog(const AnalysisContext& context, QWidget* parent)
    : FormDialog(context, parent) {
  ui_->loads->setMaximumHeight(5 * ui_->loads->fontMetrics().height() + 8);  // five loads in view, the dialog within a laptop's screen
  // Only the loaded deck is asked for its loads; decks added to the study put no further entries
  // in the list.
  for (const std::string& label : offered_loads(context_.deck)) {
    auto* item = new QListWidgetItem(text_of(label), ui_->loads);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Setting a state, even unchecked, is what makes Qt draw the box; the flag alone only allows
    // ticking it.
    item->setCheckState(Qt::Unchecked);
  }
  connect(ui_->loads, &QListWidget::itemChanged, this, [this] { clear_stale_status(); });
  // Folded while off, so that the dialog fits a laptop's screen.
  const auto fold = [this](bool on) {
    // Only direct children are switched: what lies inside them is hidden along with them and keeps
    // its own state for when the group is opened again.
    for (QWidget* w : ui_->by_probability->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) w->setVisible(on);
  };
  connect(ui_->by_probability, &QGroupBox::toggled, this, [this, fold](bool on) {
    fold(on);
    clear_stale_status();
  });
  wire();
  AllocationForm initial;
  // These starting values come before load(), so a remembered form takes their place.
  initial.standard = 5.0f;
  initial.spec = fs::path(context_.deck).stem().string() + ".unc";  // the distributions file beside the deck
  load(settings_, initial);
  set_form(initial);
  // Needed once by hand, because toggled is raised only when set_form() really changes the tick; a
  // box that was already in the wanted state would keep the wrong fold.
  fold(ui_->by_probability->isChecked());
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
  // A rule that is not in the list gives index 4, and the remainder turns that into 0, the first
  // entry.
  ui_->rule->setCurrentIndex(static_cast<int>(std::find(std::begin(kRules), std::end(kRules), q.rule) - std::begin(kRules)) % 4);
  std::string raw;
  // Joined with single blanks, which is one of the separators form() splits on.
  for (const engine::RawConcentration& r : q.raw) raw += (raw.empty() ? "" : " ") + raw_text(r);
  ui_->raw->setText(text_of(raw));
  ui_->tmdl->setText(text_of(form.tmdl));
  ui_->mos->setText(text_of(number_text(q.mos_percent)));
  ui_->min_factor->setText(text_of(number_text(q.min_factor)));
  ui_->max_factor->setText(text_of(number_text(q.max_factor)));
  ui_->by_probability->setChecked(form.by_probability);
  ui_->spec->setText(text_of(form.spec));
  const engine::ProbabilityCriterion& c = form.criterion;
  ui_->probability->setText(text_of(number_text(c.probability)));
  for (int k = 0; k < 3; ++k)
    if (kMethods[k] == c.method) ui_->sample_method->setCurrentIndex(k);
  ui_->samples->setValue(static_cast<int>(std::min<std::size_t>(c.runs, 1000000)));
  ui_->sample_seed->setText(QString::number(c.seed));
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
  // Left empty when the standards come from file, and prepare() takes that emptiness as the sign
  // to use the measured data's own.
  form.standard.reset();
  if (!form.file_standards) {
    if (const auto v = number_of(text_of(ui_->standard->text())); v && *v > 0) form.standard = static_cast<float>(*v);
    else errors.push_back("the DO standard is a number of mg/L above 0");
  }
  q.rule = kRules[std::clamp(ui_->rule->currentIndex(), 0, 3)];
  q.raw.clear();
  // Blanks and commas in any number separate the entries: "A=20, B=30" gives the two words A=20
  // and B=30, and blanks at the ends give none.
  for (const QString& word : ui_->raw->text().split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts)) {
    if (const auto r = raw_of(text_of(word))) q.raw.push_back(*r);
    else errors.push_back("'" + text_of(word) + "' is not a raw concentration LABEL=MG_L or LABEL=GROUP:MG_L");
  }
  if (q.rule == engine::AllocationRule::removal && q.raw.empty())
    errors.push_back("the removal rule needs each load's raw concentration");
  form.tmdl = text_of(ui_->tmdl->text());
  // Each box is paired with the address of its field inside form.request, so the loop writes
  // straight into the form. A box that is not a number leaves its field as it was and adds an
  // error.
  const std::pair<QLineEdit*, double*> numbers[] = {
      {ui_->mos, &q.mos_percent}, {ui_->min_factor, &q.min_factor}, {ui_->max_factor, &q.max_factor}};
  for (const auto& [box, field] : numbers) {
    if (const auto v = number_of(text_of(box->text()))) *field = *v;
    else errors.push_back("'" + text_of(box->text()) + "' is not a number");
  }
  probability_fields(form, errors);
  form.out = text_of(ui_->out->text());
  form.csv = text_of(ui_->csv->text());
  return errors.empty();
}

void AllocationDialog::probability_fields(AllocationForm& form, std::vector<std::string>& errors) const {
  form.by_probability = ui_->by_probability->isChecked();
  form.spec = text_of(ui_->spec->text());
  engine::ProbabilityCriterion& c = form.criterion;
  c.method = kMethods[std::clamp(ui_->sample_method->currentIndex(), 0, 2)];
  // File, method and number of samples are taken over even while the group is off; only the
  // probability and the seed wait for the return below.
  c.runs = static_cast<std::size_t>(ui_->samples->value());
  if (!form.by_probability) return;  // the other fields are kept, not checked
  if (form.spec.empty()) errors.push_back("name the file of parameter distributions");
  if (const auto p = number_of(text_of(ui_->probability->text())); p && *p > 0 && *p < 1) c.probability = *p;
  else errors.push_back("the probability of falling below the standard is a number between 0 and 1");
  bool ok = false;
  const qulonglong seed = ui_->sample_seed->text().trimmed().toULongLong(&ok);
  if (ok) c.seed = seed;
  else errors.push_back("the seed is a whole number of 0 or more");
  if (form.request.rule != engine::AllocationRule::equal)
    errors.push_back("an allocation held to a probability takes the equal rule");
}

engine::AnalysisInputs AllocationDialog::gate_inputs() const {
  engine::AnalysisInputs inputs = AnalysisDialog::gate_inputs();
  // The distributions file joins the gate's check only when the group is on. A blank name is not
  // passed on, as form() reports it later.
  if (ui_->by_probability->isChecked() && !text_of(ui_->spec->text()).empty())
    inputs.distributions = resolved(context_.deck, text_of(ui_->spec->text()));
  return inputs;
}

void AllocationDialog::store_fields(AnalysisSettings& settings) const { store(running_, settings); }

std::function<void(const engine::Progress&)> AllocationDialog::prepare(std::string& error) {
  std::vector<std::string> errors;
  AllocationForm f;
  // form() does not read the groups from a widget, so they are carried over from the form accepted
  // last; running_ is replaced further down.
  f.request.groups = running_.request.groups;
  if (!form(f, errors)) {
    error = joined(errors);
    return {};
  }
  // Done before the branch for a study, since both ways of running need the criterion in the
  // request.
  if (f.by_probability && !read_criterion(f, error)) return {};
  if (study()) return prepare_study(f, error);
  auto deck = std::make_shared<engine::Deck>();
  if (auto read = engine::Deck::read(context_.deck, error)) *deck = std::move(*read);
  else return {};
  const std::string spec = f.by_probability ? resolved(context_.deck, f.spec) : std::string();
  if (!destinations_allowed({resolved(context_.deck, f.out), resolved(context_.deck, f.csv), resolved(context_.deck, f.tmdl)},
                            {engine::measured_data_path(context_.deck, deck->text()), spec}, error))
    return {};
  auto obs = std::make_shared<graphics::MeasuredData>();
  const int problems = read_measured(context_.deck, deck->text(), context_.window, *obs);
  // Problems in the file matter only when the standards are to come from it. With a typed standard
  // the run goes on.
  if (f.file_standards && (problems > 0 || obs->n_standards == 0)) {
    error = "the deck's measured-data file gives no DO standard to allocate against";
    return {};
  }
  f.request.measured = obs;
  f.request.standards = f.standard ? std::vector<engine::Standard>{engine::whole_river_standard(graphics::record::dissolved_oxygen, *f.standard)}
                                   : engine::standards_of(*obs);
  // Set when no check is left that could refuse the run, so a refused form leaves the earlier one
  // in place. By now it also holds the standards and the distributions that finish() reports on.
  running_ = f;
  result_ = std::make_shared<engine::AllocationResult>();
  return [deck, request = f.request, result = result_](const engine::Progress& progress) {
    engine::AllocationRequest q = request;
    q.progress = progress;
    *result = engine::allocate(*deck, q);
  };
}

bool AllocationDialog::read_criterion(AllocationForm& f, std::string& error) const {
  const std::string spec = resolved(context_.deck, f.spec);
  std::vector<std::string> problems;
  auto distributions = engine::read_distributions(spec, problems);
  if (!distributions) {
    // A reader that fails without naming a problem still has to leave the user a reason.
    error = problems.empty() ? "cannot read " + spec : joined(problems);
    return false;
  }
  f.criterion.distributions = std::move(*distributions);
  f.criterion.distributions_name = fs::path(spec).filename().string();
  // The request receives a copy, so this has to follow the two assignments above; anything set in
  // the criterion later would not reach the allocation.
  f.request.probability = f.criterion;
  return true;
}

// Several decks or networks: the factor that meets the standard in every deck and reach, each
// held to its own measured data's standards (or the one value given).
std::function<void(const engine::Progress&)> AllocationDialog::prepare_study(AllocationForm& f, std::string& error) {
  const std::shared_ptr<const engine::Study> s = study();
  if (!f.out.empty()) {
    error = "the allocated deck is written for one deck only: leave its name blank for several";
    return {};
  }
  std::vector<std::string> inputs = {f.by_probability ? resolved(context_.deck, f.spec) : std::string()};
  for (const engine::StudyMember& m : s->members()) inputs.push_back(m.path);
  for (const engine::StudyUnit& u : s->units()) inputs.push_back(u.measured_path);
  if (!destinations_allowed({resolved(context_.deck, f.csv), resolved(context_.deck, f.tmdl)}, inputs, error)) return {};
  std::vector<engine::AllocationMember> members;
  for (const engine::StudyMember& m : s->members()) {
    engine::AllocationMember member;
    member.name = s->several_members() ? m.name : std::string();
    // The pointer leads into the study and not to a copy. The returned function captures s, which
    // keeps the study alive for the length of the run.
    if (m.is_network) member.network = &m.network;
    else member.deck = &m.deck;
    // One slot for each reach of a network, or a single one for a deck. The loop over the units
    // fills slot u.reach, and slot 0 for a deck, whose reach number is negative.
    const std::size_t decks = m.is_network ? static_cast<std::size_t>(m.network.size()) : 1;
    member.standards.resize(decks);
    member.measured.resize(decks);
    members.push_back(std::move(member));
  }
  bool any_standard = false;
  for (const engine::StudyUnit& u : s->units()) {
    auto obs = std::make_shared<graphics::MeasuredData>();
    if (!u.measured_path.empty()) read_measured_file(u.measured_path, context_.window, *obs);
    const std::size_t at = u.reach < 0 ? 0 : static_cast<std::size_t>(u.reach);
    engine::AllocationMember& member = members[static_cast<std::size_t>(u.member)];
    member.measured[at] = obs;
    // With one typed value the members' own lists stay empty and the request carries the standard
    // for all of them.
    if (f.file_standards) member.standards[at] = engine::standards_of(*obs);
    // One unit with a standard is enough to run; units without any simply hold nothing to be met.
    any_standard = any_standard || !member.standards[at].empty();
    if (!f.request.measured) f.request.measured = obs;  // drawn with the graph
  }
  if (f.file_standards && !any_standard) {
    error = "no measured-data file of the decks gives a DO standard to allocate against";
    return {};
  }
  if (f.standard) f.request.standards = {engine::whole_river_standard(graphics::record::dissolved_oxygen, *f.standard)};
  running_ = f;
  result_ = std::make_shared<engine::AllocationResult>();
  return [s, members, request = f.request, result = result_](const engine::Progress& progress) {
    engine::AllocationRequest q = request;
    q.progress = progress;
    *result = engine::allocate(members, q);
  };
}

bool AllocationDialog::finish(std::string& message) {
  const engine::AllocationResult& r = *result_;
  if (!r.ok()) {
    message = r.message;
    return false;
  }
  // The permit's load table is shown whether or not it is written.
  report_ = {report_title("Allocation"), engine::allocation_report(r, running_.request) + engine::load_table_report(r), {},
             engine::allocation_csv(r)};
  // In a study r.deck_text has no destination, because prepare_study() insists on a blank name and
  // write_outputs() skips it.
  if (!write_outputs({{resolved(context_.deck, running_.out), r.deck_text},
                      {resolved(context_.deck, running_.csv), report_.csv},
                      {resolved(context_.deck, running_.tmdl), engine::load_table_csv(r)}},
                     message))
    return false;
  message = "allocated in " + std::to_string(r.runs_made) + " model runs";
  return true;
}

// --- check deck -----------------------------------------------------------------------------

EditorLaunch editor_at_line(const std::string& editor, const std::string& path, int line) {
  EditorLaunch launch = editor_launch(editor, path);
  // Only the program's file name counts, in lower case, so /usr/bin/Vim is treated as vim.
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

namespace {

const char* severity_name(engine::Severity s) {
  return s == engine::Severity::error ? "error" : s == engine::Severity::warning ? "warning" : "note";
}

// Errors red, warnings amber, notes grey: the severity is seen before it is read.
QColor severity_colour(engine::Severity s) {
  return s == engine::Severity::error ? QColor(190, 0, 0) : s == engine::Severity::warning ? QColor(176, 96, 0) : QColor(96, 96, 96);
}

// A cell that sorts as a number.
QTableWidgetItem* number_item(int value) {
  auto* item = new QTableWidgetItem;
  // Stored as an int, so the table compares numbers when sorting; as text, 10 would come before 9.
  item->setData(Qt::DisplayRole, value);
  return item;
}

// The window's lines kept besides being passed on, so that the dialog can say them too.
class TeeSink : public model::MessageSink {
 public:
  explicit TeeSink(model::MessageSink* next) : next_(next) {}
  void line(std::string_view text) override {
    // Copied, because the view need not outlive the call while the lines are read afterwards.
    lines.emplace_back(text);
    if (next_ != nullptr) next_->line(text);
  }
  std::vector<std::string> lines;

 private:
  model::MessageSink* next_;
};

}  // namespace

// With no inputs given, check() looks at the deck or network itself. The next constructor makes it
// repeat an analysis's gate instead, and both end in the third, which also makes the first check.
CheckDialog::CheckDialog(const AnalysisContext& context, QWidget* parent) : CheckDialog(context, std::nullopt, parent) {}

CheckDialog::CheckDialog(const AnalysisContext& context, const engine::AnalysisInputs& inputs, QWidget* parent)
    : CheckDialog(context, std::optional<engine::AnalysisInputs>(inputs), parent) {}

CheckDialog::CheckDialog(const AnalysisContext& context, std::optional<engine::AnalysisInputs> inputs, QWidget* parent)
    : QDialog(parent), context_(context), inputs_(std::move(inputs)), ui_(std::make_unique<Ui::CheckDialog>()) {
  ui_->setupUi(this);
  QTableWidget& table = *ui_->findings;
  table.verticalHeader()->setVisible(false);
  table.horizontalHeader()->setStretchLastSection(true);
  table.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  connect(ui_->recheck, &QPushButton::clicked, this, &CheckDialog::check);
  connect(ui_->close, &QPushButton::clicked, this, &QDialog::accept);
  connect(&table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { open_finding(row); });
  check();
}

CheckDialog::~CheckDialog() = default;

QString CheckDialog::summary() const { return ui_->summary->text(); }

// Runs one of three checks and rebuilds the table, on opening and at every press of the button, so
// findings follow the files as they are on disk. `checked` says whether the check could be made at
// all, not whether it found something.
void CheckDialog::check() {
  findings_.clear();
  std::string error;
  bool checked = true;
  if (inputs_) {
    engine::InputCheck gate = engine::check_analysis_inputs(*inputs_);
    findings_ = std::move(gate.findings);
    error = gate.error;
    // For the gate an empty error text means that the check was carried out, however many errors
    // it found.
    checked = error.empty();
  } else if (engine::is_network_path(context_.deck)) {
    // A network: its file and every deck it names, each finding in its own file.
    checked = engine::check_network(context_.deck, findings_, error);
  } else {
    engine::CheckFiles files;
    files.deck = context_.deck;
    checked = engine::check_files(files, findings_, error);
  }
  // Filled even when the check could not be made, so that the rows of an earlier check do not stay
  // beside the error.
  fill_table();
  if (!checked) {
    ui_->summary->setText(text_of(error));
    return;
  }
  const int errors = engine::count(findings_, engine::Severity::error);
  const int warnings = engine::count(findings_, engine::Severity::warning);
  // Notes count as findings, so a deck with notes alone is described as having 0 errors and 0
  // warnings and not as having no problems.
  ui_->summary->setText(findings_.empty() ? QStringLiteral("No problems found in %1").arg(text_of(context_.deck))
                                          : QStringLiteral("%1 errors and %2 warnings in %3")
                                                .arg(errors).arg(warnings).arg(text_of(context_.deck)));
}

void CheckDialog::fill_table() {
  QTableWidget& table = *ui_->findings;
  table.setSortingEnabled(false);  // rows filled in the checker's order, then sorted as the user chose
  table.setRowCount(static_cast<int>(findings_.size()));
  for (std::size_t k = 0; k < findings_.size(); ++k) {
    const engine::Finding& f = findings_[k];
    const int row = static_cast<int>(k);
    auto* severity = new QTableWidgetItem(QString::fromLatin1(severity_name(f.severity)));
    severity->setData(Qt::UserRole, row);  // the finding behind the row, wherever sorting puts it
    severity->setForeground(severity_colour(f.severity));
    QFont bold = severity->font();
    bold.setBold(f.severity == engine::Severity::error);
    severity->setFont(bold);
    table.setItem(row, 0, severity);
    auto* file = new QTableWidgetItem(text_of(fs::path(f.file).filename().string()));
    file->setToolTip(text_of(f.file));
    table.setItem(row, 1, file);
    table.setItem(row, 2, number_item(f.line));
    table.setItem(row, 3, number_item(f.column));
    auto* message = new QTableWidgetItem(text_of(f.message));
    message->setToolTip(text_of(f.message + (f.card.empty() ? "" : "\n" + f.card)));
    table.setItem(row, 4, message);
  }
  table.setSortingEnabled(true);
  table.resizeColumnsToContents();
}

void CheckDialog::open_finding(int row) {
  const QTableWidgetItem* item = ui_->findings->item(row, 0);
  if (item == nullptr || context_.desktop == nullptr) return;
  const engine::Finding& f = findings_.at(static_cast<std::size_t>(item->data(Qt::UserRole).toInt()));
  const std::string path = resolved(context_.deck, f.file);
  const EditorLaunch launch = editor_at_line(context_.editor, path, f.line);
  // A start that reports failure, or an empty program name, falls through to the second attempt
  // below.
  if (!launch.program.empty() && context_.desktop->run_and_wait(launch.program, launch.arguments)) return;
  // Without the line, then the desktop's application; the message names the editor tried, here
  // and in the main window.
  TeeSink said(context_.window);
  open_in_editor(*context_.desktop, said, context_.editor, path);
  // The hint changes only if something was reported; a quiet success leaves its text as it is.
  if (!said.lines.empty()) ui_->hint->setText(text_of(joined(said.lines)).trimmed());
}

}  // namespace halveron::shell
