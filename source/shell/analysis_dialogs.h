#pragma once
// The dialogs of the "Analyses" menu. Each edits one form (the engine's request and the
// output files), remembers it in the deck's settings file, and runs the analysis on a worker
// thread with a progress bar and Cancel Run. Outputs are written only after a run that was
// not cancelled, each as a whole, so a cancelled run leaves none behind.

#include <QDialog>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/check/analysis_gate.h"
#include "engine/check/deck_check.h"
#include "engine/study/study.h"
#include "graphics/measured_data.h"
#include "model/run.h"
#include "platform/desktop_services.h"
#include "shell/analysis_forms.h"
#include "shell/analysis_task.h"
#include "shell/results_pane.h"
#include "shell/editor_commands.h"

namespace Ui {
class UncertaintyDialog;
class CalibrationDialog;
class AllocationDialog;
class CheckDialog;
}  // namespace Ui
class QListWidget;
class QPushButton;
class QTableWidget;

namespace halveron::shell {

struct AnalysisContext {
  platform::DesktopServices* desktop = nullptr;
  model::MessageSink* window = nullptr;
  std::string deck;    // the loaded deck's path
  std::string editor;  // the editor preference
};

// What every analysis dialog shares: the run controls, the checker's gate, the outputs and the
// settings file.
class AnalysisDialog : public QDialog {
  Q_OBJECT
 public:
  ~AnalysisDialog() override;
  AnalysisTask& task() { return task_; }
  QString status() const;
  bool completed() const { return completed_; }  // the last run ended and its outputs were written
  // The results of the last run that ended as the command line prints them, for the results
  // pane; kept even when its outputs could not be written. Empty before a run has ended.
  const AnalysisReport& report() const { return report_; }
  // The files the last completed run wrote, in the order of the form.
  const std::vector<std::string>& written() const { return written_; }
  // The findings of the checker's last refusal (empty when the inputs passed).
  const std::vector<engine::Finding>& refusal() const { return refusal_; }

  // The decks and networks the analysis varies together, for the analyses that take several:
  // the loaded one first, then those added in the dialog's list (remembered with the deck).
  std::vector<std::string> more_inputs() const;
  void set_more_inputs(const std::vector<std::string>& paths);
  // Several inputs, or a network: the analysis runs on a study.
  bool is_study() const;
  // The study the gate read from the inputs of the last run (none for a single deck).
  std::shared_ptr<const engine::Study> study() const { return study_; }

  // The Run button: checks the fields, remembers them, and starts the run. False, with the
  // reason in the status line, when a field is wrong or the deck cannot be read.
  bool run();
  // Escape and closing the window (QDialog's close calls it): while a run goes on, asks before
  // cancelling it.
  void reject() override;
  // "Show Findings": the checker's refusal in the Check Deck view.
  void show_findings();

 signals:
  void run_finished(bool completed);

 protected:
  AnalysisDialog(const AnalysisContext& context, QWidget* parent);
  void showEvent(QShowEvent* event) override;
  void wire();  // after setupUi
  void set_status(const QString& text);
  // Clears a message that no longer holds, when the user edits what it was about.
  void clear_stale_status();

  // The work of a run from the fields; empty, with the reason, when they are wrong.
  virtual std::function<void(const engine::Progress&)> prepare(std::string& error) = 0;
  // After a run that was not cancelled: the report made and the outputs written; false, with
  // the reason.
  virtual bool finish(std::string& message) = 0;
  virtual void store_fields(AnalysisSettings& settings) const = 0;
  // The inputs the checker looks at before a run: the deck and the measured data it names.
  virtual engine::AnalysisInputs gate_inputs() const;
  // The progress hook's total is the most runs the analysis may make, not their number.
  virtual bool total_is_budget() const { return false; }
  // The analysis takes a study (several decks and networks): the dialog shows the list of them.
  virtual bool takes_study() const { return false; }
  // The title of a report: the analysis, on the loaded deck and any others.
  std::string report_title(const std::string& analysis) const;

  // The destinations of a run, checked before it starts: each a file in a folder that can be
  // written, not an input (the deck, its settings file, `inputs`), new or one this program
  // wrote, and no two the same. Empty paths are outputs not asked for.
  bool destinations_allowed(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs,
                            std::string& error) const;
  // Writes every output (path, text) or none; false, with the reason.
  bool write_outputs(const std::vector<std::pair<std::string, std::string>>& outputs, std::string& error);

  AnalysisContext context_;
  AnalysisSettings settings_;
  AnalysisTask task_;
  AnalysisReport report_;

 private:
  bool may_write(const std::string& path, std::string& error) const;
  bool inputs_pass();
  void on_finished();
  void on_progress(std::size_t done, std::size_t total);
  void set_running(bool running);
  void idle_bar();
  bool completed_ = false;
  std::size_t warnings_ = 0;  // of the checker, on the inputs of the last run
  void add_input_list();
  void add_input();  // "Add Deck..."
  std::vector<std::string> written_;
  std::shared_ptr<engine::Study> study_;
  QListWidget* inputs_ = nullptr;  // the study's decks, when the analysis takes one
  engine::AnalysisInputs refused_inputs_;
  std::vector<engine::Finding> refusal_;
  QPushButton* findings_button_ = nullptr;
};

// The part of an analysis dialog that only its types tell apart: its generated form, the
// fields of the run under way and the result of the last run. Each dialog derives from it and
// adds what its analysis does (prepare, finish, store_fields and its form's fields).
template <class Form, class Fields, class Result>
class FormDialog : public AnalysisDialog {
 public:
  Form& ui() { return *ui_; }
  std::shared_ptr<const Result> result() const { return result_; }

 protected:
  FormDialog(const AnalysisContext& context, QWidget* parent)
      : AnalysisDialog(context, parent), ui_(std::make_unique<Form>()) {
    ui_->setupUi(this);
  }

  std::unique_ptr<Form> ui_;
  Fields running_;
  std::shared_ptr<Result> result_;
};

// A table row's code box, offering the sensitivity codes.
void set_code_row(QTableWidget& table, int row, const std::string& code, const std::vector<std::string>& values);

class UncertaintyDialog : public FormDialog<Ui::UncertaintyDialog, UncertaintyForm, engine::UncertaintyResult> {
  Q_OBJECT
 public:
  UncertaintyDialog(const AnalysisContext& context, QWidget* parent = nullptr);
  ~UncertaintyDialog() override;

  void set_form(const UncertaintyForm& form);
  // The fields as a form; false, with the reasons, when a row or field is wrong.
  bool form(UncertaintyForm& form, std::vector<std::string>& errors) const;

  std::shared_ptr<const graphics::MeasuredData> measured() const { return obs_; }

 protected:
  std::function<void(const engine::Progress&)> prepare(std::string& error) override;
  bool finish(std::string& message) override;
  void store_fields(AnalysisSettings& settings) const override;

  bool takes_study() const override { return true; }

 private:
  std::function<void(const engine::Progress&)> prepare_study(UncertaintyForm& form, std::string& error);
  void read_deck_distributions();
  std::shared_ptr<graphics::MeasuredData> obs_;
};

class CalibrationDialog : public FormDialog<Ui::CalibrationDialog, CalibrationForm, engine::CalibrationResult> {
  Q_OBJECT
 public:
  CalibrationDialog(const AnalysisContext& context, QWidget* parent = nullptr);
  ~CalibrationDialog() override;

  void set_form(const CalibrationForm& form);
  bool form(CalibrationForm& form, std::vector<std::string>& errors) const;

  std::shared_ptr<const graphics::MeasuredData> measured() const { return obs_; }

 protected:
  std::function<void(const engine::Progress&)> prepare(std::string& error) override;
  bool finish(std::string& message) override;
  void store_fields(AnalysisSettings& settings) const override;
  engine::AnalysisInputs gate_inputs() const override;
  bool total_is_budget() const override { return true; }
  bool takes_study() const override { return true; }

 private:
  std::function<void(const engine::Progress&)> prepare_study(CalibrationForm& form, std::string& error);
  std::string shown(const std::string& path) const;
  std::vector<bool> unit_has_data_;  // of the study under way, by unit
  void choose_measured_data();   // "Browse..." beside the measured-data field
  std::string obs_path() const;  // the file typed, else the one the deck names after HALT
  AnalysisReport calibration_report_of(const engine::CalibrationResult& r) const;
  std::shared_ptr<const engine::Deck> deck_;
  std::string obs_file_;  // the measured data of the run under way
  std::shared_ptr<graphics::MeasuredData> obs_;
};

class AllocationDialog : public FormDialog<Ui::AllocationDialog, AllocationForm, engine::AllocationResult> {
  Q_OBJECT
 public:
  AllocationDialog(const AnalysisContext& context, QWidget* parent = nullptr);
  ~AllocationDialog() override;

  void set_form(const AllocationForm& form);
  bool form(AllocationForm& form, std::vector<std::string>& errors) const;

  const engine::AllocationRequest& request() const { return running_.request; }

 protected:
  std::function<void(const engine::Progress&)> prepare(std::string& error) override;
  bool finish(std::string& message) override;
  void store_fields(AnalysisSettings& settings) const override;
  engine::AnalysisInputs gate_inputs() const override;  // the distributions file too, when held to a probability
  bool takes_study() const override { return true; }

 private:
  void probability_fields(AllocationForm& form, std::vector<std::string>& errors) const;
  bool read_criterion(AllocationForm& form, std::string& error) const;  // the distributions file into the request
  std::function<void(const engine::Progress&)> prepare_study(AllocationForm& form, std::string& error);
};

// The labels of the deck's wasteload cards, each once, in deck order.
std::vector<std::string> load_labels(const std::string& deck_text);
// The loads the Allocation dialog offers: a deck's labels, or a network's by reach.
std::vector<std::string> offered_loads(const std::string& path);

// Opening `path` at `line` in the editor: "+LINE" before the path for the editors known to
// take it, "--line LINE" for those of KDE; other editors get only the path.
EditorLaunch editor_at_line(const std::string& editor, const std::string& path, int line);

// Check Deck: the findings of the deck and its files (of every file of a network) as a table
// of severity, file, line, column and message, sortable by any column; a double click opens
// the finding's file in the editor at its line.
class CheckDialog : public QDialog {
  Q_OBJECT
 public:
  CheckDialog(const AnalysisContext& context, QWidget* parent = nullptr);
  // The check an analysis makes before its runs, on exactly those inputs.
  CheckDialog(const AnalysisContext& context, const engine::AnalysisInputs& inputs, QWidget* parent = nullptr);
  ~CheckDialog() override;
  Ui::CheckDialog& ui() { return *ui_; }
  const std::vector<engine::Finding>& findings() const { return findings_; }
  QString summary() const;

  void check();                // "Check Again"
  void open_finding(int row);  // a double click on the row (as the table shows it, sorted or not)

 private:
  CheckDialog(const AnalysisContext& context, std::optional<engine::AnalysisInputs> inputs, QWidget* parent);
  void fill_table();
  AnalysisContext context_;
  std::optional<engine::AnalysisInputs> inputs_;
  std::unique_ptr<Ui::CheckDialog> ui_;
  std::vector<engine::Finding> findings_;
};

}  // namespace halveron::shell
