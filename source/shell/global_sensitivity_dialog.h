#pragma once
// The Analyses menu's global sensitivity: its form (the file of parameter distributions, the
// method and its numbers, the CSV), the dialog that edits and runs it like the other analysis
// dialogs, and the plot window's source that shows its chart and table of indices.

#include <memory>
#include <string>
#include <vector>

#include "engine/analysis/global_sensitivity.h"
#include "shell/analysis_dialogs.h"
#include "shell/plot_window.h"

namespace Ui {
class GlobalSensitivityDialog;
}

namespace halveron::shell {

struct GlobalSensitivityForm {
  std::string spec;  // the distributions file; relative: in the deck's folder
  engine::SensitivityRequest request;  // method, N, levels, spread, bootstrap, second order, seed, quantity
  std::string csv;   // the indices table; empty: not written
};

void store(const GlobalSensitivityForm& form, AnalysisSettings& s);
void load(const AnalysisSettings& s, GlobalSensitivityForm& form);

class GlobalSensitivityDialog : public FormDialog<Ui::GlobalSensitivityDialog, GlobalSensitivityForm, engine::SensitivityResult> {
  Q_OBJECT
 public:
  GlobalSensitivityDialog(const AnalysisContext& context, QWidget* parent = nullptr);
  ~GlobalSensitivityDialog() override;

  void set_form(const GlobalSensitivityForm& form);
  GlobalSensitivityForm form() const;

 protected:
  std::function<void(const engine::Progress&)> prepare(std::string& error) override;
  bool finish(std::string& message) override;
  void store_fields(AnalysisSettings& settings) const override;
  engine::AnalysisInputs gate_inputs() const override;  // the distributions file too
  bool takes_study() const override { return true; }
};

// The chart of the indices (bars, scatter or areas along the river) and, under it, the
// headline output's indices as a table.
PlotSource global_sensitivity_plot(std::shared_ptr<const engine::SensitivityResult> result);

}  // namespace halveron::shell
