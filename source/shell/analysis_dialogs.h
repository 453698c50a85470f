#pragma once
// The dialogs of the "Analyses" menu. Each edits one form (the engine's request and the
// output files), remembers it in the deck's settings file, and runs the analysis on a worker
// thread with a progress bar and Cancel Run. Outputs are written only after a run that was
// not cancelled, each as a whole, so a cancelled run leaves none behind.

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "engine/check/deck_check.h"
#include "graphics/measured_data.h"
#include "model/run.h"
#include "platform/desktop_services.h"
#include "shell/analysis_forms.h"
#include "shell/analysis_task.h"
#include "shell/editor_commands.h"

namespace Ui {
class UncertaintyDialog;
class CalibrationDialog;
class AllocationDialog;
class CheckDialog;
}  // namespace Ui
class QTableWidget;

namespace halveron::shell {

struct AnalysisContext {
  platform::DesktopServices* desktop = nullptr;
  model::MessageSink* window = nullptr;
  std::string deck;    // the loaded deck's path
  std::string editor;  // the editor preference
};

// What every analysis dialog shares: the run controls and the settings file.
class AnalysisDialog : public QDialog {
  Q_OBJECT
 public:
  ~AnalysisDialog() override;
  AnalysisTask& task() { return task_; }
  QString status() const;
  bool completed() const { return completed_; }  // the last run ended and its outputs were written

  // The Run button: checks the fields, remembers them, and starts the run. False, with the
  // reason in the status line, when a field is wrong or the deck cannot be read.
  bool run();

 signals:
  void run_finished(bool completed);

 protected:
  AnalysisDialog(const AnalysisContext& context, QWidget* parent);
  void wire();  // after setupUi
  void set_status(const QString& text);

  // The work of a run from the fields; empty, with the reason, when they are wrong.
  virtual std::function<void(const engine::Progress&)> prepare(std::string& error) = 0;
  // After a run that was not cancelled: the outputs written; false, with the reason.
  virtual bool finish(std::string& message) = 0;
  virtual void store_fields(AnalysisSettings& settings) const = 0;

  // An output may be written when it is not the deck, and is new or one this dialog wrote.
  bool may_write(const std::string& path, std::string& error) const;
  bool write_output(const std::string& path, const std::string& text, std::string& error);

  AnalysisContext context_;
  AnalysisSettings settings_;
  AnalysisTask task_;

 private:
  bool inputs_pass();
  void on_finished();
  void set_running(bool running);
  bool completed_ = false;
  std::size_t warnings_ = 0;  // of the checker, on the inputs of the last run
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

 private:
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

 private:
  std::shared_ptr<const engine::Deck> deck_;
  std::string deck_text_;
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

 private:
};

// The labels of the deck's wasteload cards, each once, in deck order.
std::vector<std::string> load_labels(const std::string& deck_text);

// Opening `path` at `line` in the editor: "+LINE" before the path for the editors known to
// take it, "--line LINE" for those of KDE; other editors get only the path.
EditorLaunch editor_at_line(const std::string& editor, const std::string& path, int line);

class CheckDialog : public QDialog {
  Q_OBJECT
 public:
  CheckDialog(const AnalysisContext& context, QWidget* parent = nullptr);
  ~CheckDialog() override;
  Ui::CheckDialog& ui() { return *ui_; }
  const std::vector<engine::Finding>& findings() const { return findings_; }

  void check();              // "Check Again"
  void open_finding(int row);  // a double click on the row

 private:
  AnalysisContext context_;
  std::unique_ptr<Ui::CheckDialog> ui_;
  std::vector<engine::Finding> findings_;
};

}  // namespace halveron::shell
