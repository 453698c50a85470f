#pragma once
// The plot window's bar of controls at any width: the controls laid out in groups from left
// to right; those that do not fit are hidden and offered in the menu of a "More" button at
// the bar's right end, with the enabled and checked states of the hidden controls.

#include <QRect>
#include <QWidget>
#include <vector>

class QMenu;
class QToolButton;

namespace halveron::shell {

class PlotToolbar : public QWidget {
  Q_OBJECT
 public:
  explicit PlotToolbar(QWidget* parent = nullptr);

  // A group of controls placed at `place` (relative to the group's top-left corner), after
  // the groups added before it.
  struct Item {
    QWidget* control;
    QRect place;
  };
  void add_group(const std::vector<Item>& items);
  // Lays the controls out for the bar's present width.
  void arrange();

  QToolButton* more() const { return more_; }
  // The controls the bar could not show, in the bar's order.
  const std::vector<QWidget*>& hidden() const { return hidden_; }
  // The width that shows every control.
  int full_width() const;
  // Fills the More button's menu with the hidden controls (done each time it opens).
  void fill_menu();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:

  struct Placed {
    QWidget* control;
    QRect place;  // in the bar when every control is shown
  };
  std::vector<Placed> items_;
  std::vector<QWidget*> hidden_;
  QToolButton* more_;
  QMenu* menu_;
  int next_x_ = 0;
};

}  // namespace halveron::shell
