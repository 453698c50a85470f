/*
 * Edits the sensitivity sets in a grid of 21 rows, each with a code and two values, and reads or
 * writes them as parameter files. The sets belong to the caller's context, which the dialog holds
 * by reference, so the context must outlive it. show_set copies the sets into the boxes, and
 * shown_rows builds new sets from the boxes on top of the stored ones. The functions that write
 * files report failures in the message window instead of returning them.
 */
#include "shell/sensitivity_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QValidator>

#include "graphics/units.h"
#include "model/messages.h"
#include "model/sensitivity_table.h"
#include "engine/files/files.h"
#include "records/record.h"
#include "ui_sensitivity_dialog.h"

namespace halveron::shell {

namespace {

// Code, value 1 and value 2 boxes of the 21 rows, top to bottom.
constexpr int kRowIds[kMaxSets][3] = {
    {1073, 1064, 1065}, {1074, 1066, 1067}, {1075, 1068, 1072}, {1078, 1076, 1077}, {1081, 1079, 1080},
    {1084, 1082, 1083}, {1087, 1085, 1086}, {1089, 1069, 1090}, {1091, 1092, 1093}, {1094, 1095, 1096},
    {1097, 1098, 1099}, {1100, 1101, 1103}, {1104, 1105, 1106}, {1107, 1108, 1109}, {1110, 1111, 1112},
    {1113, 1114, 1115}, {1116, 1117, 1118}, {1119, 1120, 1121}, {1122, 1123, 1124}, {1125, 1126, 1127},
    {1128, 1129, 1130}};

constexpr int kClear = 1088, kRead = 1071, kSave = 1070, kEnable = 1102;

// Turns typed letters into capitals as they are typed.
class CapitalsValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // Qt takes the changed input back into the box. Nothing is refused here, not even a long code;
  // shown_rows cuts it to eight characters.
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

std::string text_of(const QLineEdit* box) { return box->text().toStdString(); }

}  // namespace

bool may_write_parameter_file(const std::string& path, const SensitivityContext& context) {
  if (context.datafile.empty() || !engine::same_file(path, context.datafile)) return true;
  const auto& L = model::messages::input_would_be_overwritten();
  // The record's width grows with the path, so that a long file name still has room beside the
  // message.
  context.window.line(records::trimmed(records::write_internal(L, {std::string_view(path)}, 260 + int(path.size()))));
  return false;
}

void write_parameter_file(const std::string& path, const std::string& text, model::MessageSink& window) {
  int nerror = 0;
  if (!engine::replace_file(path, text)) model::cannot_write(&window, path, nerror);
}

void save_preferences(const Preferences& preferences, const std::string& inifile, model::MessageSink& window) {
  int nerror = 0;
  if (!write_preferences(preferences, inifile)) model::cannot_write(&window, inifile, nerror);
}

SensitivityDialog::SensitivityDialog(SensitivityContext& context, bool sensflag, QWidget* parent)
    : QDialog(parent), context_(context), ui_(std::make_unique<Ui::SensitivityDialog>()) {
  ui_->setupUi(this);
  connect(ui_->id1, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->id2, &QPushButton::clicked, this, &QDialog::reject);
  // Values that fit eight columns with one decimal, so every saved value reads back.
  auto* numbers = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,5}(\\.[0-9]?)?")), this);
  auto* capitals = new CapitalsValidator(this);
  for (int row = 1; row <= kMaxSets; ++row) {
    box(row, 0)->setValidator(capitals);
    // The longest entry accepted, such as -12345.6, is eight characters, while 123456 is refused.
    // An empty box or a lone minus sign also passes, so shown_rows must cope with text that is no
    // number.
    box(row, 1)->setValidator(numbers);
    box(row, 2)->setValidator(numbers);
  }
  ui_->id1102->setChecked(sensflag);
  for (int id : {kClear, kRead, kSave}) {
    QPushButton* button = findChild<QPushButton*>(QStringLiteral("id%1").arg(id));
    connect(button, &QPushButton::clicked, this, [this, id] { press_button(id); });
  }
  show_set();
}

SensitivityDialog::~SensitivityDialog() = default;

// Rows count from 1 as in the loops that call this, columns from 0: the code, then value 1 and
// value 2.
QLineEdit* SensitivityDialog::box(int row, int column) const {
  return findChild<QLineEdit*>(QStringLiteral("id%1").arg(kRowIds[row - 1][column]));
}

bool SensitivityDialog::sensflag() const { return ui_->id1102->isChecked(); }

void SensitivityDialog::show_set() {
  const std::vector<SensitivitySet>& sets = context_.set.sets;
  for (int k = 1; k <= std::min(static_cast<int>(sets.size()), kMaxSets); ++k) {
    const SensitivitySet& set = sets[static_cast<std::size_t>(k - 1)];
    box(k, 0)->setText(QString::fromStdString(std::string(records::trimmed(set.code))));
    // A set with a single run leaves its second box blank, so that no unused value is shown as if
    // it belonged to the set.
    for (int j = 1; j <= 2; ++j)
      box(k, j)->setText(j <= set.runs() ? QString::fromStdString(shown_value(set.values[static_cast<std::size_t>(j - 1)]))
                                         : QString());
  }
}

SensitivitySets SensitivityDialog::shown_rows(bool report_unknown) const {
  // Every row of the dialog; the values of columns it does not show stay as read.
  std::vector<SensitivitySet> rows = context_.set.sets;
  // Taken before the resize, since afterwards the number of sets read can no longer be told from
  // the padding.
  const std::size_t kept = rows.size();
  rows.resize(kMaxSets);
  std::size_t last = 0;  // rows after the last code typed are no set
  for (int k = 1; k <= kMaxSets; ++k) {
    SensitivitySet& row = rows[static_cast<std::size_t>(k - 1)];
    const std::string code = text_of(box(k, 0)).substr(0, 8);
    row.code = records::fixed(code, 8);
    // A row without a code gets a blank code but keeps its stored values, and does not count
    // towards the last row used.
    if (records::trimmed(code).empty()) continue;
    last = static_cast<std::size_t>(k);
    row.code_index = graphics::sensitivity_code_index(context_.codes, row.code);
    // An index above kSensCodes marks a code that was not found. Only OK asks for this message;
    // saving to a file passes false.
    if (report_unknown && row.code_index > graphics::kSensCodes) context_.window.line(unknown_code_message(row.code));
    for (int j = 1; j <= 2; ++j) {
      float value = 0;
      // A box that does not hold a number (a value too wide for its columns, from a file) keeps the value.
      if (box_value(text_of(box(k, j)), value)) row.values[static_cast<std::size_t>(j - 1)] = value;
    }
  }
  // Rows read earlier are kept even if their codes were cleared. With 3 sets read and the last
  // code typed in row 5, 5 rows remain, row 4 among them even if blank; with 5 read and the last
  // code in row 2, there are still 5.
  rows.resize(std::max(kept, last));
  return {rows};
}

void SensitivityDialog::press_button(int id) {
  // Clear empties the boxes only; the sets in the context stay until a file is read or OK is
  // pressed.
  if (id == kClear) {
    for (int row = 1; row <= kMaxSets; ++row)
      for (int column = 0; column < 3; ++column) box(row, column)->clear();
    return;
  }
  if (id != kRead && id != kSave) return;
  int kind = kSensitivityFile;
  std::string name;
  open_file_dialog(context_.desktop, this, context_.buffer, kind, name, 1,
           id == kRead ? kOpenDialog : kSaveDialog);
  if (kind == 0) return;
  if (id == kRead) {
    // Read changes the caller's sets at once, without waiting for OK, and the boxes are then
    // refilled from them. Save writes what the boxes show and leaves the sets alone.
    read_parameter_file(context_.set, name, nullptr);
    show_set();
  } else if (may_write_parameter_file(name, context_)) {
    write_parameter_file(name, parameter_file_text(shown_rows(false), false), context_.window);
  }
}

bool edit_sensitivity_sets(QWidget* owner, SensitivityContext& context, Preferences& preferences, const std::string& inifile,
             const std::string& senfile) {
  read_parameter_file(context.set, senfile, nullptr);
  SensitivityDialog dialog(context, preferences.sensflag, owner);
  if (dialog.exec() != QDialog::Accepted) return false;
  // The window is cleared before anything is saved or checked, so that messages about a failed
  // write or an unknown code stay visible.
  context.window.clear();
  preferences.sensflag = dialog.sensflag();
  save_preferences(preferences, inifile, context.window);
  const SensitivitySets rows = dialog.shown_rows(true);
  if (senfile.empty()) {
    context.window.line("NO FILE HAS BEEN LOADED");  // no deck, so no parameter file to write
  } else if (may_write_parameter_file(senfile, context)) {
    // The sets change only when the parameter file may be written, but before the write itself, so
    // a failed write still leaves the new sets in use. The preferences have been saved by then in
    // either case, and true means only that OK was pressed.
    context.set = rows;
    write_parameter_file(senfile, parameter_file_text(rows, true), context.window);
  }
  return true;
}

}  // namespace halveron::shell
