#pragma once
// The Preferences dialog: copies the preferences into its controls and, on OK, back.

#include <QDialog>
#include <memory>
#include <string>

#include "model/run.h"
#include "shell/preferences.h"

namespace Ui {
class PreferencesDialog;
}
class QComboBox;

namespace halveron::shell {

class PreferencesDialog : public QDialog {
  Q_OBJECT
 public:
  PreferencesDialog(const Preferences& shown, const std::string& inifile, QWidget* parent = nullptr);
  ~PreferencesDialog() override;

  // The preferences as the controls hold them, on top of `base` (keys without a control).
  Preferences preferences(const Preferences& base) const;

  // Greys or enables the display choices by "Run Sensitivity" and "Immediately Display".
  void set_enabled_boxes(int id);
  // Puts the reset colours into the colour lists (stored only by OK).
  void set_default_colours();

 private:
  std::unique_ptr<Ui::PreferencesDialog> ui_;
};

// The "Preferences" command: on OK the preferences take the dialog's values and the INI
// file is written. Returns whether OK was chosen.
bool edit_preferences(QWidget* owner, Preferences& preferences, const std::string& inifile, model::MessageSink& window);

// Fills one colour list with the 15 colour names.
void fill_colour_list(QComboBox& list);

}  // namespace halveron::shell
