#include "shell/plot_toolbar.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QMenu>
#include <QToolButton>
#include <algorithm>

namespace halveron::shell {

namespace {
constexpr int kGroupGap = 6;  // pixels between two groups
constexpr int kEdge = 2;      // pixels kept free at the bar's right end
}  // namespace

PlotToolbar::PlotToolbar(QWidget* parent) : QWidget(parent), more_(new QToolButton(this)), menu_(new QMenu(this)) {
  more_->setObjectName(QStringLiteral("more"));
  more_->setText(QStringLiteral("More"));
  more_->setToolTip(QStringLiteral("The controls the window is too narrow to show"));
  more_->setPopupMode(QToolButton::InstantPopup);
  more_->setMenu(menu_);
  more_->hide();
  connect(menu_, &QMenu::aboutToShow, this, &PlotToolbar::fill_menu);
}

void PlotToolbar::add_group(const std::vector<Item>& items) {
  int right = 0;
  for (const Item& item : items) {
    item.control->setParent(this);
    items_.push_back({item.control, item.place.translated(next_x_, 0)});
    right = std::max(right, item.place.right() + 1);
  }
  next_x_ += right + kGroupGap;
  arrange();
}

int PlotToolbar::full_width() const { return std::max(next_x_ - kGroupGap, 0) + kEdge; }

void PlotToolbar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

// Every control whose right edge fits; once one does not, the later groups go to the menu
// too, so the order of the bar is kept.
void PlotToolbar::arrange() {
  hidden_.clear();
  const bool all_fit = full_width() <= width();
  const int limit = all_fit ? width() : width() - more_->sizeHint().width() - kGroupGap - kEdge;
  bool cut = false;
  for (const Placed& p : items_) {
    const bool shown = !cut && p.place.right() < limit;
    if (!shown && p.place.x() < limit) cut = true;  // a control cut in half: nothing after it
    if (shown) {
      p.control->setGeometry(p.place);
      p.control->show();
    } else {
      p.control->hide();
      hidden_.push_back(p.control);
    }
  }
  more_->setVisible(!hidden_.empty());
  if (!hidden_.empty()) {
    const QSize size = more_->sizeHint();
    more_->setGeometry(width() - size.width() - kEdge, 0, size.width(), std::max(size.height(), height()));
  }
}

// The hidden controls as menu entries: a button as an entry that presses it, a list of
// choices as a submenu of them.
void PlotToolbar::fill_menu() {
  menu_->clear();
  for (QWidget* control : hidden_) {
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      QAction* action = menu_->addAction(button->text().simplified());
      action->setObjectName(button->objectName());
      action->setEnabled(button->isEnabled());
      action->setCheckable(button->isCheckable());
      action->setChecked(button->isChecked());
      connect(action, &QAction::triggered, button, [button] { button->click(); });
    } else if (auto* list = qobject_cast<QComboBox*>(control)) {
      QMenu* choices = menu_->addMenu(list->toolTip().isEmpty() ? QStringLiteral("View") : list->toolTip());
      choices->setObjectName(list->objectName());
      for (int k = 0; k < list->count(); ++k) {
        QAction* action = choices->addAction(list->itemText(k));
        action->setCheckable(true);
        action->setChecked(k == list->currentIndex());
        connect(action, &QAction::triggered, list, [list, k] { list->setCurrentIndex(k); });
      }
    }
  }
}

}  // namespace halveron::shell
