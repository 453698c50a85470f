#pragma once
// The Sensitivity dialog: 21 rows of parameter code and two values over the deck's
// parameter file, the switch of the analysis, and Clear, Read and Save buttons.

#include <QDialog>
#include <memory>
#include <string>

#include "graphics/graphics_state.h"
#include "model/run.h"
#include "platform/desktop_services.h"
#include "shell/file_selection.h"
#include "shell/preferences.h"
#include "shell/sensitivity_parameters.h"

namespace Ui {
class SensitivityDialog;
}
class QLineEdit;

namespace halveron::shell {

// Everything the dialog reads and writes besides its boxes.
struct SensitivityContext {
  platform::DesktopServices& desktop;
  FileDialogBuffer& buffer;
  SensitivitySets& set;                  // the sets in memory
  const graphics::GraphicsState& codes;  // the parameter code table
  model::MessageSink& window;
  std::string datafile;                  // the loaded deck, never written over
};

class SensitivityDialog : public QDialog {
  Q_OBJECT
 public:
  SensitivityDialog(SensitivityContext& context, bool sensflag, QWidget* parent = nullptr);
  ~SensitivityDialog() override;

  QLineEdit* box(int row, int column) const;  // column 0 the code, 1 and 2 the values
  bool sensflag() const;

  // Shows the sets in memory, one per row; boxes of other rows keep their text.
  void show_set();
  // The click routine of "Clear All Values" (1088), "Read Values from File" (1071)
  // and "Save Values to File" (1070).
  void press_button(int id);
  // The rows as the boxes show them, values 3 to 8 from memory; unknown codes are
  // written to the main window when `report_unknown`.
  SensitivitySets shown_rows(bool report_unknown) const;

 private:
  SensitivityContext& context_;
  std::unique_ptr<Ui::SensitivityDialog> ui_;
};

// The "Sensitivity" command. On OK: `sensflag` from the check box, the INI file written,
// and `senfile` rewritten from the rows, unless it is the loaded deck itself.
bool edit_sensitivity_sets(QWidget* owner, SensitivityContext& context, Preferences& preferences, const std::string& inifile,
             const std::string& senfile);

// Writes the INI file; says so in the main window when it cannot be written.
void save_preferences(const Preferences& preferences, const std::string& inifile, model::MessageSink& window);

// Replaces a parameter file; says so in the main window when it cannot be written.
void write_parameter_file(const std::string& path, const std::string& text, model::MessageSink& window);

// False, with a line in the main window, when `path` is the loaded deck.
bool may_write_parameter_file(const std::string& path, const SensitivityContext& context);

}  // namespace halveron::shell
