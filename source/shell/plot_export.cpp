/*
 * Asks for a picture size in pixels through two spin boxes and an OK/Cancel pair. The boxes hold
 * the only copy of the size, so chosen() reads what they show at that moment, and the caller has
 * to look at the result of exec() to tell OK from Cancel.
 */
#include "shell/plot_export.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

namespace halveron::shell {

namespace {
QSpinBox* size_box(int value, QWidget* parent) {
  auto* box = new QSpinBox(parent);
  // The range comes before the value because a spin box clamps to the range in force. A new box
  // stops at 99, so 800 would be cut down; a start value of 60 becomes 100.
  box->setRange(100, 20000);
  box->setSuffix(QStringLiteral(" pixels"));
  box->setValue(value);
  return box;
}
}  // namespace

ExportSizeDialog::ExportSizeDialog(QSize initial, QWidget* parent)
    : QDialog(parent), width_(size_box(initial.width(), this)), height_(size_box(initial.height(), this)) {
  setWindowTitle(QStringLiteral("Export Size"));
  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("Width"), width_);
  form->addRow(QStringLiteral("Height"), height_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QSize ExportSizeDialog::chosen() const { return {width_->value(), height_->value()}; }

}  // namespace halveron::shell
