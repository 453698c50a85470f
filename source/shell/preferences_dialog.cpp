/*
 * Moves a set of preferences into the controls of a form and back again, with small tables that
 * pair a control's number with a member of Preferences. The constructor fills the controls and the
 * reading method walks the same tables, so a new check box or colour needs just a table row and a
 * widget in the form. The dialog keeps no copy of the preferences: until it is accepted, changes
 * live in the widgets alone. Running the dialog, taking over its values and saving them are done
 * together by one free function at the end.
 */
#include "shell/preferences_dialog.h"

#include <QCheckBox>
#include <QAbstractItemModel>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "shell/sensitivity_dialog.h"
#include "ui_preferences_dialog.h"

namespace halveron::shell {

namespace {

struct CheckBox {
  int id;
  bool Preferences::*flag;
};

constexpr CheckBox kCheckBoxes[] = {
    {1074, &Preferences::warnflag}, {1102, &Preferences::sensflag}, {1077, &Preferences::viewflag},
    {1097, &Preferences::listflag}, {1107, &Preferences::rptiflag}, {1108, &Preferences::rptlflag},
    {1099, &Preferences::rptfflag}, {1101, &Preferences::rptcflag}, {1079, &Preferences::titlflag},
    {1094, &Preferences::dateflag}, {1103, &Preferences::fileflag}, {1078, &Preferences::overflag},
    {1075, &Preferences::lablflag}, {1096, &Preferences::cbarflag}, {1083, &Preferences::markflag},
    {1088, &Preferences::sgmtflag}, {1085, &Preferences::stndflag}, {1086, &Preferences::dsatflag},
    {1076, &Preferences::plotflag}};

struct ColourList {
  int id;
  std::string Preferences::*colour;
};

const ColourList kColourLists[] = {{1090, &Preferences::predcolr}, {1095, &Preferences::meascolr},
                                   {1087, &Preferences::markcolr}, {1089, &Preferences::stndcolr},
                                   {1091, &Preferences::dsatcolr}, {1093, &Preferences::sgmtcolr}};

constexpr int kRunSensitivity = 1102, kDisplay = 1077, kGraphics = 1132, kReports = 1133, kTable = 1134;
constexpr int kDecimal = 1106, kExtension[] = {1080, 1081, 1082};

// Finds a widget by its object name, "id" followed by the number. The callers use the result
// without testing it, so each number in the tables above must name a widget of the requested type
// in the form.
template <class Widget>
Widget* control(const QDialog& dialog, int id) {
  return dialog.findChild<Widget*>(QStringLiteral("id%1").arg(id));
}

}  // namespace

// Sorting moves the names away from their order in kColourNames, so entries must be selected and
// read by text, not by index.
void fill_colour_list(QComboBox& list) {
  list.clear();
  for (const char* name : kColourNames) list.addItem(QString::fromLatin1(name));
  list.model()->sort(0);  // a colour list keeps its entries in alphabetical order
}

PreferencesDialog::PreferencesDialog(const Preferences& p, const std::string& inifile, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::PreferencesDialog>()) {
  ui_->setupUi(this);
  connect(control<QPushButton>(*this, 1), &QPushButton::clicked, this, &QDialog::accept);
  connect(control<QPushButton>(*this, 2), &QPushButton::clicked, this, &QDialog::reject);
  control<QLabel>(*this, 1135)->setText(QString::fromStdString(inifile));

  for (const CheckBox& c : kCheckBoxes) control<QCheckBox>(*this, c.id)->setChecked(p.*c.flag);
  control<QRadioButton>(*this, p.deciflag ? kDecimal : 1105)->setChecked(true);
  // The first flag set wins, in the order graphics, reports, table; with none set the choice is
  // graphics.
  const int display = p.grafflag ? kGraphics : p.voutflag ? kReports : p.vsenflag ? kTable : kGraphics;
  control<QRadioButton>(*this, display)->setChecked(true);

  for (const ColourList& c : kColourLists) {
    QComboBox* list = control<QComboBox>(*this, c.id);
    fill_colour_list(*list);
    list->setCurrentText(QString::fromStdString(p.*c.colour));
  }
  ui_->id1098->setText(QString::fromStdString(p.editor));
  // A value outside 1..3 counts as 1, which keeps the index into kExtension within 0..2.
  const int extension = p.extnflag >= 1 && p.extnflag <= 3 ? p.extnflag : 1;
  control<QRadioButton>(*this, kExtension[extension - 1])->setChecked(true);

  // The clicked signal comes from the user's clicks and not from setChecked, so the two direct
  // calls below are needed to set the greying at the start.
  for (int id : {kRunSensitivity, kDisplay})
    connect(control<QCheckBox>(*this, id), &QCheckBox::clicked, this, [this, id] { set_enabled_boxes(id); });
  connect(control<QPushButton>(*this, 1137), &QPushButton::clicked, this, &PreferencesDialog::set_default_colours);
  set_enabled_boxes(kRunSensitivity);
  set_enabled_boxes(kDisplay);
}

PreferencesDialog::~PreferencesDialog() = default;

// The table choice needs both boxes ticked, the other two only the display box. If sensitivity is
// unticked while display is on and the table is chosen, the choice moves to graphics, so a greyed
// button is not left selected. With display off, all three are greyed but the choice stays.
void PreferencesDialog::set_enabled_boxes(int id) {
  if (id != kRunSensitivity && id != kDisplay) return;
  const bool run = control<QCheckBox>(*this, kRunSensitivity)->isChecked();
  const bool view = control<QCheckBox>(*this, kDisplay)->isChecked();
  for (int choice : {kGraphics, kReports, kTable}) control<QRadioButton>(*this, choice)->setEnabled(view);
  QRadioButton* table = control<QRadioButton>(*this, kTable);
  if (view) table->setEnabled(run);
  if (table->isChecked() && view && !run) control<QRadioButton>(*this, kGraphics)->setChecked(true);
}

// The colours a first start has, so measured data and markers keep their own.
void PreferencesDialog::set_default_colours() {
  const Preferences defaults;
  for (const ColourList& c : kColourLists) {
    control<QComboBox>(*this, c.id)->setCurrentText(QString::fromStdString(defaults.*c.colour));
  }
}

// Greyed radio buttons still report whether they are checked, so the display choice is kept even
// when immediate display is off. If no extension button is checked, extnflag keeps the value from
// base.
Preferences PreferencesDialog::preferences(const Preferences& base) const {
  Preferences p = base;
  for (const CheckBox& c : kCheckBoxes) p.*c.flag = control<QCheckBox>(*this, c.id)->isChecked();
  p.deciflag = control<QRadioButton>(*this, kDecimal)->isChecked();
  p.grafflag = control<QRadioButton>(*this, kGraphics)->isChecked();
  p.voutflag = control<QRadioButton>(*this, kReports)->isChecked();
  p.vsenflag = control<QRadioButton>(*this, kTable)->isChecked();
  for (const ColourList& c : kColourLists)
    p.*c.colour = control<QComboBox>(*this, c.id)->currentText().left(16).toStdString();
  p.editor = ui_->id1098->text().left(200).toStdString();
  for (int k = 0; k < 3; ++k)
    if (control<QRadioButton>(*this, kExtension[k])->isChecked()) p.extnflag = k + 1;
  return p;
}

// Cancel leaves the preferences untouched. On OK they are replaced before the file is written, so
// a failed write is reported in the window while the new values stay in force and the result is
// still true.
bool edit_preferences(QWidget* owner, Preferences& preferences, const std::string& inifile, model::MessageSink& window) {
  PreferencesDialog dialog(preferences, inifile, owner);
  if (dialog.exec() != QDialog::Accepted) return false;
  preferences = dialog.preferences(preferences);
  save_preferences(preferences, inifile, window);
  return true;
}

}  // namespace halveron::shell
