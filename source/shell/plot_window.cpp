#include "shell/plot_window.h"

#include <QBuffer>
#include <QComboBox>
#include <QFileInfo>
#include <QEventLoop>
#include <QPainter>
#include <QHeaderView>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWheelEvent>
#include <cmath>
#include <QPushButton>
#include <QTableWidget>

#include "engine/files/files.h"
#include "graphics/image_output.h"
#include "shell/plot_export.h"
#include "platform/painter_surface.h"
#include "shell/desktop_main_window.h"
#include "ui_button_bar.h"

namespace halveron::shell {

namespace {

constexpr int kExit = 1027, kPrint = 1052, kCapture = 1062, kMinusSen = 1063, kPlusSen = 1051, kTotalN = 1036;

struct QuantityButton {
  int id;
  int record;  // the plotted record
  int flag;    // the modelled flag that enables it; 0 when always enabled
};

// The twelve constituents (enabled by what the run solved) and the nine hydraulic quantities.
constexpr QuantityButton kQuantities[] = {
    {1010, 5, 5},   {1035, 6, 6},   {1005, 8, 8},   {1004, 1, 1},   {1040, 9, 9},   {1037, 10, 10},
    {kTotalN, 11, 9}, {1007, 2, 2}, {1008, 3, 3},   {1009, 12, 12}, {1011, 13, 13}, {1006, 4, 4},
    {1053, 31, 0},  {1054, 33, 0},  {1055, 34, 0},  {1056, 35, 0},  {1057, 36, 0},  {1059, 38, 0},
    {1058, 32, 0},  {1060, 21, 0},  {1061, 24, 0}};

const QuantityButton* quantity(int id) {
  for (const QuantityButton& q : kQuantities)
    if (q.id == id) return &q;
  return nullptr;
}

}  // namespace

PlotWindow::PlotWindow(platform::DesktopServices& desktop, PlotSource source, QWidget* parent)
    : QWidget(parent), desktop_(desktop), source_(std::move(source)), bar_(std::make_unique<Ui::ButtonBar>()),
      bar_widget_(new QWidget(this)) {
  bar_->setupUi(bar_widget_);
  bar_widget_->setFixedSize(bar_widget_->size());
  bar_widget_->move(0, 0);
  for (QPushButton* b : bar_widget_->findChildren<QPushButton*>()) {
    const int id = b->objectName().mid(2).toInt();
    connect(b, &QPushButton::clicked, this, [this, id] { press_button(id); });
  }
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);
  make_table();
  export_ = new QPushButton(QStringLiteral("Export..."), this);
  export_->setObjectName(QStringLiteral("export"));
  export_->move(bar_widget_->width() + 4, 2);
  connect(export_, &QPushButton::clicked, this, &PlotWindow::export_chosen);
  int left = bar_widget_->width() + export_->sizeHint().width() + 12;
  if (!source_.views.empty()) {
    views_ = new QComboBox(this);
    views_->setObjectName(QStringLiteral("views"));
    for (const std::string& v : source_.views) views_->addItem(QString::fromStdString(v));
    views_->setCurrentIndex(source_.view);
    views_->move(left, 2);
    views_->resize(views_->sizeHint());
    left += views_->sizeHint().width() + 8;
    connect(views_, &QComboBox::currentIndexChanged, this, [this](int view) {
      if (view < 0 || !source_.select_view) return;
      source_.modelled = source_.select_view(view);
      zoom_.reset();
      enable_quantity_buttons();
      redraw();
    });
  }
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("readout"));
  status_->move(left, 0);
  status_->resize(400, bar_widget_->height());
  status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  status_->setWordWrap(true);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);  // Escape reaches the window
  enable_quantity_buttons();
}

bool PlotWindow::export_graph(const std::string& path, int width, int height, std::string& error) const {
  const QString suffix = QFileInfo(QString::fromStdString(path)).suffix().toLower();
  if (suffix != "png" && suffix != "svg" && suffix != "pdf") {
    error = "unknown image format of " + path + " (use .png, .svg or .pdf)";
    return false;
  }
  const int record = plotpar_;
  const auto draw = [&](graphics::DrawingSurface& s) {
    if (zoom_ && source_.draw_reach) source_.draw_reach(s, record, zoom_->first, zoom_->second);
    else if (source_.draw) source_.draw(s, record);
  };
  // The image writer replaces the file only with a complete picture; the save dialog asked
  // before an existing one is replaced.
  return graphics::write_image(path, width, height, draw, error);
}

void PlotWindow::export_chosen() {
  platform::FileDialogRequest request;
  request.title = "Export Graph";
  request.filters = {{"PNG pictures", "*.png"}, {"SVG drawings", "*.svg"}, {"PDF documents", "*.pdf"}};
  request.initial_name = "graph.png";
  request.save = true;
  const std::optional<std::string> path = desktop_.choose_file(this, request);
  if (!path) return;
  ExportSizeDialog size(graph_area().size(), this);
  if (size.exec() != QDialog::Accepted) return;
  std::string error;
  if (!export_graph(*path, size.chosen().width(), size.chosen().height(), error) && source_.message) {
    source_.message(" ***** " + error);
  }
}

void PlotWindow::make_table() {
  const PlotSource::Table& t = source_.table;
  if (t.rows.empty()) return;
  table_ = new QTableWidget(static_cast<int>(t.rows.size()), static_cast<int>(t.header.size()), this);
  QStringList header;
  for (const std::string& h : t.header) header << QString::fromStdString(h);
  table_->setHorizontalHeaderLabels(header);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (std::size_t r = 0; r < t.rows.size(); ++r)
    for (std::size_t c = 0; c < t.rows[r].size() && c < t.header.size(); ++c)
      table_->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(QString::fromStdString(t.rows[r][c])));
}

PlotWindow::~PlotWindow() = default;

QPushButton* PlotWindow::button(int id) const {
  return bar_widget_->findChild<QPushButton*>(QStringLiteral("id%1").arg(id));
}

// Enables the buttons by what the run solved and by the sensitivity sets.
void PlotWindow::enable_quantity_buttons() {
  button(kPlusSen)->setEnabled(source_.sensflag && source_.sets != 1 && source_.sets > 0);
  button(kMinusSen)->setEnabled(false);
  for (const QuantityButton& q : kQuantities) {
    if (q.flag == 0) continue;
    bool on = source_.modelled[static_cast<std::size_t>(q.flag)];
    if (q.id == kTotalN) on = source_.modelled[9] && source_.modelled[10];
    button(q.id)->setEnabled(on);
  }
}

void PlotWindow::press_button(int id) {
  if (const QuantityButton* q = quantity(id)) {
    plotpar_ = q->record;
    redraw();
  } else if (id == kPlusSen || id == kMinusSen) {
    senscurv_ = id == kPlusSen ? std::min(senscurv_ + 1, source_.sets) : std::max(senscurv_ - 1, 1);
    button(kMinusSen)->setEnabled(senscurv_ > 1);
    button(kPlusSen)->setEnabled(senscurv_ < source_.sets);
    if (source_.select_set) source_.select_set(senscurv_);
    redraw();
  } else if (id == kPrint) {
    desktop_.print(this, picture_);
  } else if (id == kCapture) {
    capture();
  } else if (id == kExit) {
    plotopen_ = false;
    emit closed();
  }
}

// The graph as "image.bmp" in the deck's folder, replaced as a whole, so a full disk or
// a directory that refuses the file leaves the old picture and says so.
void PlotWindow::capture() {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  const bool encoded = picture_.save(&buffer, "BMP");
  const std::string_view data(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  if ((!encoded || !engine::replace_file(source_.capture_path, data)) && source_.message) {
    source_.message(" ***** CANNOT WRITE FILE " + source_.capture_path);
  }
}

// The graph takes the window below the bar, so the bar never hides its header.
QRect PlotWindow::graph_area() const {
  const int top = bar_widget_->height();
  const int below = table_ != nullptr ? table_height() : 0;
  return QRect(0, top, std::max(width(), 1), std::max(height() - top - below, 1));
}

int PlotWindow::table_height() const {
  const int rows = table_->rowCount() + 1;
  return std::min(height() / 3, rows * table_->verticalHeader()->defaultSectionSize() + 4);
}

void PlotWindow::redraw() {
  const QRect area = graph_area();
  picture_ = QImage(area.size(), QImage::Format_RGB32);
  picture_.fill(Qt::white);
  if (source_.draw) {
    QPainter painter(&picture_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    platform::PainterSurface surface(painter, picture_.width(), picture_.height());
    GeometryTap tap(surface);
    if (zoom_ && source_.draw_reach) source_.draw_reach(tap, plotpar_, zoom_->first, zoom_->second);
    else source_.draw(tap, plotpar_);
    geometry_ = tap.geometry();
    if (!zoom_ && geometry_.valid) {
      const double a = -geometry_.frame_u1, b = -geometry_.frame_u2;
      full_ = std::make_pair(std::min(a, b), std::max(a, b));
    }
  }
  update();
}

QString PlotWindow::readout_at(QPoint at) {
  const QPoint p = at - graph_area().topLeft();
  QString text;
  if (source_.readout && geometry_.inside_frame(p.x(), p.y())) {
    const double km = geometry_.km_of(p.x());
    const double per_pixel = std::fabs(geometry_.km_of(p.x() + 1) - km);
    text = QString::fromStdString(source_.readout(plotpar_, km, 6 * per_pixel));
  }
  status_->setText(text);
  setToolTip(text);
  return text;
}

QString PlotWindow::status_text() const { return status_->text(); }

void PlotWindow::mouseMoveEvent(QMouseEvent* event) {
  readout_at(event->position().toPoint());
  QWidget::mouseMoveEvent(event);
}

void PlotWindow::zoom_to(double km_low, double km_high) {
  if (!source_.draw_reach || !(std::fabs(km_high - km_low) > 0)) return;
  zoom_ = std::make_pair(std::min(km_low, km_high), std::max(km_low, km_high));
  redraw();
}

void PlotWindow::zoom_out() {
  if (!zoom_) return;
  zoom_.reset();
  redraw();
}

void PlotWindow::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint() - graph_area().topLeft();
  if (event->button() == Qt::LeftButton && source_.draw_reach && geometry_.inside_frame(p.x(), p.y())) {
    drag_from_ = event->position().toPoint();
    if (band_ == nullptr) band_ = new QRubberBand(QRubberBand::Rectangle, this);
    band_->setGeometry(QRect(*drag_from_, QSize()));
    band_->show();
  }
  QWidget::mousePressEvent(event);
}

void PlotWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (drag_from_ && event->button() == Qt::LeftButton) {
    band_->hide();
    const QPoint origin = graph_area().topLeft();
    const int x1 = drag_from_->x() - origin.x(), x2 = event->position().toPoint().x() - origin.x();
    drag_from_.reset();
    if (std::abs(x2 - x1) >= 5) zoom_to(geometry_.km_of(x1), geometry_.km_of(x2));
  }
  QWidget::mouseReleaseEvent(event);
}

void PlotWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) zoom_out();
  QWidget::mouseDoubleClickEvent(event);
}

// Each step of the wheel shows 80 % (or 125 %) of the reach, the cursor's distance staying
// under it; a reach wider than the river is the whole river again.
void PlotWindow::wheelEvent(QWheelEvent* event) {
  const QPoint p = event->position().toPoint() - graph_area().topLeft();
  if (!source_.draw_reach || !geometry_.inside_frame(p.x(), p.y()) || event->angleDelta().y() == 0) return;
  const double a = -geometry_.frame_u1, b = -geometry_.frame_u2;
  const double low = std::min(a, b), high = std::max(a, b), at = geometry_.km_of(p.x());
  const double factor = event->angleDelta().y() > 0 ? 0.8 : 1.25;
  if (factor > 1 && !zoom_) return;
  zoom_to(at - (at - low) * factor, at + (high - at) * factor);
  if (factor > 1 && full_ && zoom_->first <= full_->first && zoom_->second >= full_->second) zoom_out();
  event->accept();
}

void PlotWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    zoom_out();
    return;
  }
  QWidget::keyPressEvent(event);
}

void PlotWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(graph_area().topLeft(), picture_);
}

void PlotWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  status_->resize(std::max(width() - status_->x() - 4, 100), status_->height());
  if (table_ != nullptr) table_->setGeometry(0, height() - table_height(), width(), table_height());
  redraw();
}

void show_plot_window(FrameWindow& frame, platform::DesktopServices& desktop, PlotSource source, const QString& filetitl) {
  PlotWindow plot(desktop, std::move(source));
  QEventLoop loop;
  QObject::connect(&plot, &PlotWindow::closed, &loop, &QEventLoop::quit);
  frame.show_plot(&plot, filetitl);
  plot.redraw();
  loop.exec();
  frame.hide_plot(&plot);
}

}  // namespace halveron::shell
