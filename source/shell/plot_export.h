#pragma once
// Export of the plot window's graph: a picture of a chosen size in PNG, SVG or PDF, drawn
// afresh at that size (not scaled from the window), written as a whole.

#include <QDialog>
#include <QSize>
#include <optional>
#include <string>

class QSpinBox;

namespace halveron::shell {

// The width and height of the exported picture, 100 to 20000 pixels each.
class ExportSizeDialog : public QDialog {
  Q_OBJECT
 public:
  ExportSizeDialog(QSize initial, QWidget* parent = nullptr);
  QSize chosen() const;
  QSpinBox* width_box() const { return width_; }
  QSpinBox* height_box() const { return height_; }

 private:
  QSpinBox* width_;
  QSpinBox* height_;
};

}  // namespace halveron::shell
