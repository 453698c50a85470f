/*
 * Shows one graph with its button bar, optional table and status line, and handles zooming,
 * printing, capture and export. The PlotSource supplies the drawing and read-out callbacks, while
 * the window keeps the record, the sensitivity set, the reach and the value range. Changes to
 * these end in redraw(), which renders picture_ and notes geometry_; painting, printing and
 * capture use that picture, and the mouse handlers turn pixels into kilometres with that geometry.
 * Export calls the source again at the chosen size instead. show_plot_window runs the window in
 * its own event loop until it emits closed().
 */
#include "shell/plot_window.h"

#include <QBuffer>
#include <QButtonGroup>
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
#include <filesystem>
#include <QPushButton>
#include <QTableWidget>

#include "engine/files/files.h"
#include "graphics/image_output.h"
#include "shell/plot_export.h"
#include "shell/plot_toolbar.h"
#include "platform/painter_surface.h"
#include "shell/desktop_main_window.h"
#include "shell/written_files.h"
#include "ui_button_bar.h"

namespace halveron::shell {

namespace {

// These numbers must match the resource's object names: the button named "id1027" is the one
// press_button receives as 1027.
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

// Null for a number that is not a quantity; press_button relies on this to go on to the tool and
// sensitivity buttons.
const QuantityButton* quantity(int id) {
  for (const QuantityButton& q : kQuantities)
    if (q.id == id) return &q;
  return nullptr;
}

}  // namespace

namespace {

// The controls of the bar's resource from `first` to `last` (by their x), placed as the
// resource places them, relative to the first one.
std::vector<PlotToolbar::Item> group_of(QWidget& bar, int first_x, int last_x) {
  std::vector<PlotToolbar::Item> items;
  for (QPushButton* b : bar.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
    const QRect r = b->geometry();
    // Places become relative to the group's start: a button at x 140 in a group from 133 lands at
    // 7.
    if (r.x() >= first_x && r.x() <= last_x) items.push_back({b, r.translated(-first_x, 0)});
  }
  // Row first, then column. The order matters, because the toolbar hides what follows the first
  // control that does not fit and lists the hidden ones in this order.
  std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    return a.place.y() != b.place.y() ? a.place.y() < b.place.y() : a.place.x() < b.place.x();
  });
  return items;
}

// A push button of the bar beside the resource's, in its font, that Enter does not press.
QPushButton* tool_button(const QString& text, const QString& name, const QFont& font) {
  // Created without a parent; PlotToolbar::add_group gives it one and with that an owner.
  auto* b = new QPushButton(text);
  b->setObjectName(name);
  b->setFont(font);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

PlotWindow::PlotWindow(platform::DesktopServices& desktop, PlotSource source, QWidget* parent)
    : QWidget(parent), desktop_(desktop), source_(std::move(source)), bar_(std::make_unique<Ui::ButtonBar>()),
      toolbar_(new PlotToolbar(this)) {
  // The bar comes first: the last two calls below look their buttons up in toolbar_ and use the
  // result without a null test.
  make_bar();
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);
  make_table();
  make_status();
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);  // Escape reaches the window
  enable_quantity_buttons();
  show_record_chosen();
}

// The resource's buttons in groups: the tools with Export and Fit beside Capture, the
// quantities (the one shown pressed), the sensitivity sets, then a network's graphs.
void PlotWindow::make_bar() {
  // A temporary host for the resource's buttons. Those passed to add_group move to toolbar_ and
  // outlive it; one left behind would be destroyed with it at the end of this method.
  QWidget resource;
  bar_->setupUi(&resource);
  const QFont font = resource.font();
  toolbar_->setFont(font);
  const int bar_height = resource.height();
  for (QPushButton* b : resource.findChildren<QPushButton*>()) {
    // Drops the leading "id" of the object name, so "id1010" becomes 1010; button() builds the
    // same name to find it again.
    const int id = b->objectName().mid(2).toInt();
    connect(b, &QPushButton::clicked, this, [this, id] { press_button(id); });
  }
  std::vector<PlotToolbar::Item> tools = group_of(resource, 0, 128);
  export_ = tool_button(QStringLiteral("Export..."), QStringLiteral("export"), font);
  tools.push_back({export_, QRect(133, 0, export_->sizeHint().width(), bar_height)});
  connect(export_, &QPushButton::clicked, this, &PlotWindow::export_chosen);
  fit_ = tool_button(QStringLiteral("Fit"), QStringLiteral("fit"), font);
  fit_->setCheckable(true);
  // Set before toggled is connected below: set_fitted redraws, and the status line that redraw()
  // measures does not exist yet.
  fit_->setChecked(fitted_);
  // Only draw_view takes a GraphView, so a source with plain draw alone cannot follow this switch.
  fit_->setEnabled(static_cast<bool>(source_.draw_view));
  fit_->setToolTip(QStringLiteral("The value axis fitted to the values shown; off: from zero, as printed"));
  const int fit_width = fit_->fontMetrics().horizontalAdvance(fit_->text()) + 16;
  // QRect::right() is the last pixel inside, so + 5 leaves four free: Export from 133, 75 wide,
  // ends at 207 and Fit starts at 212.
  tools.push_back({fit_, QRect(tools.back().place.right() + 5, 0, fit_width, bar_height)});
  connect(fit_, &QPushButton::toggled, this, &PlotWindow::set_fitted);
  toolbar_->add_group(tools);
  std::vector<PlotToolbar::Item> quantities = group_of(resource, 133, 749);
  records_ = new QButtonGroup(this);
  // Exclusive, so checking one quantity releases the one checked before.
  records_->setExclusive(true);
  for (const PlotToolbar::Item& item : quantities) {
    auto* b = static_cast<QPushButton*>(item.control);
    b->setCheckable(true);
    records_->addButton(b);
  }
  toolbar_->add_group(quantities);
  toolbar_->add_group(group_of(resource, 750, 900));
  if (!source_.views.empty()) make_views(bar_height);
  toolbar_->setGeometry(0, 0, width(), bar_height);
  toolbar_->setStyleSheet(QStringLiteral("QPushButton:checked { font-weight: bold; background: #c8dcf0; }"));
}

// A network's graphs to choose from, each loading its data and the groups it modelled.
void PlotWindow::make_views(int bar_height) {
  views_ = new QComboBox;
  views_->setObjectName(QStringLiteral("views"));
  views_->setToolTip(QStringLiteral("Graph"));
  for (const std::string& v : source_.views) views_->addItem(QString::fromStdString(v));
  // Chosen before the signal is connected, so that building the bar neither calls select_view nor
  // redraws a window still under construction.
  views_->setCurrentIndex(source_.view);
  const QSize size = views_->sizeHint();
  toolbar_->add_group({{views_, QRect(0, (bar_height - size.height()) / 2, size.width(), size.height())}});
  connect(views_, &QComboBox::currentIndexChanged, this, [this](int view) {
    // The index is -1 when a combo box has no current entry.
    if (view < 0 || !source_.select_view) return;
    source_.modelled = source_.select_view(view);
    // The reach and value range belonged to the previous graph, so the new one starts whole. Both
    // go before redraw(), which hands them to the source.
    zoom_.reset();
    values_.reset();
    enable_quantity_buttons();
    redraw();
  });
}

// The status line under the graph: the read-out and the window's messages, selectable.
void PlotWindow::make_status() {
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("readout"));
  status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Wrapping makes the label's height depend on its width, which status_height() asks for through
  // heightForWidth.
  status_->setWordWrap(true);
  status_->setFrameShape(QFrame::Panel);
  status_->setFrameShadow(QFrame::Sunken);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Without tracking, the label would get mouse moves only while a button is held.
  status_->setMouseTracking(true);
}

bool PlotWindow::export_graph(const std::string& path, int width, int height, std::string& error) const {
  // The suffix is compared in lower case, so "river.PNG" is accepted. An unknown one is refused
  // before anything is drawn or written.
  const QString suffix = QFileInfo(QString::fromStdString(path)).suffix().toLower();
  if (suffix != "png" && suffix != "svg" && suffix != "pdf") {
    error = "unknown image format of " + path + " (use .png, .svg or .pdf)";
    return false;
  }
  // The export shows the record, reach and value axis now on screen, whatever its size in pixels.
  const int record = plotpar_;
  const GraphView shown = view();
  const auto draw = [&](graphics::DrawingSurface& s) {
    if (source_.draw_view) source_.draw_view(s, record, shown);
    else if (source_.draw) source_.draw(s, record);
  };
  // The image writer replaces the file only with a complete picture; Export asked before
  // replacing a file this program did not write.
  return graphics::write_image(path, width, height, draw, error);
}

void PlotWindow::export_chosen() {
  platform::FileDialogRequest request;
  request.title = "Export Graph";
  request.filters = {{"PNG pictures", "*.png"}, {"SVG drawings", "*.svg"}, {"PDF documents", "*.pdf"}};
  request.initial_name = "graph.png";
  request.save = true;
  const std::optional<std::string> path = desktop_.choose_file(this, request);
  // An empty result means that no file was chosen, and the export ends without a message. The
  // replace question follows at once, before a size is asked for.
  if (!path) return;
  if (!may_replace(*path)) return;
  ExportSizeDialog size(graph_area().size(), this);
  if (size.exec() != QDialog::Accepted) return;
  std::string error;
  // The path is noted only after a successful write, since written files are the ones may_replace
  // lets through without a question.
  if (export_graph(*path, size.chosen().width(), size.chosen().height(), error)) note_written(*path);
  else say(" ***** " + error);
}

bool PlotWindow::may_replace(const std::string& path) {
  // The deck is refused outright, before any question, so no answer can overwrite it. Identical
  // text is settled first; same_file is asked about names that differ.
  if (!source_.deck.empty() && (path == source_.deck || engine::same_file(path, source_.deck))) {
    say(" ***** WILL NOT WRITE OVER THE DECK " + path + ": CHOOSE ANOTHER NAME");
    return false;
  }
  // With an error code these calls return false on failure instead of throwing. Only an existing
  // path that is neither a folder nor written by the program leads to the question.
  std::error_code ec;
  // A folder of that name cannot be replaced: the writer refuses it and says so.
  if (std::filesystem::is_directory(path, ec) || !std::filesystem::exists(path, ec) || written_by_program(path)) return true;
  if (desktop_.confirm(this, "Replace File", path + " exists and was not written by this program.\nReplace it?")) return true;
  say(" ***** NOT REPLACED: " + path);
  return false;
}

void PlotWindow::say(const std::string& line) {
  // The message callback gets the line as it is, the status line without its surrounding blanks.
  if (source_.message) source_.message(line);
  show_status(QString::fromStdString(line).trimmed());
}

void PlotWindow::make_table() {
  const PlotSource::Table& t = source_.table;
  // Without rows table_ stays null, which the layout code tests before it calls table_height().
  if (t.rows.empty()) return;
  table_ = new QTableWidget(static_cast<int>(t.rows.size()), static_cast<int>(t.header.size()), this);
  QStringList header;
  for (const std::string& h : t.header) header << QString::fromStdString(h);
  table_->setHorizontalHeaderLabels(header);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Cells beyond the header are dropped, and a short row leaves its last cells empty.
  for (std::size_t r = 0; r < t.rows.size(); ++r)
    for (std::size_t c = 0; c < t.rows[r].size() && c < t.header.size(); ++c)
      table_->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(QString::fromStdString(t.rows[r][c])));
}

// Defined here because bar_ is a unique_ptr, whose deleter needs the complete Ui::ButtonBar from
// ui_button_bar.h.
PlotWindow::~PlotWindow() = default;

QPushButton* PlotWindow::button(int id) const {
  return toolbar_->findChild<QPushButton*>(QStringLiteral("id%1").arg(id));
}

// Enables the buttons by what the run solved and by the sensitivity sets.
void PlotWindow::enable_quantity_buttons() {
  // Stepping forward needs sensitivity results and at least two sets; with one set there is
  // nowhere to go.
  button(kPlusSen)->setEnabled(source_.sensflag && source_.sets != 1 && source_.sets > 0);
  button(kMinusSen)->setEnabled(false);
  for (const QuantityButton& q : kQuantities) {
    if (q.flag == 0) continue;
    bool on = source_.modelled[static_cast<std::size_t>(q.flag)];
    // Record 11 needs both flags 9 and 10, more than the single flag its table row can hold.
    if (q.id == kTotalN) on = source_.modelled[9] && source_.modelled[10];
    button(q.id)->setEnabled(on);
  }
}

// The button of the record shown stays pressed, so the bar says what the graph is.
void PlotWindow::show_record_chosen() {
  // setChecked does not emit clicked, so this does not run press_button again.
  for (const QuantityButton& q : kQuantities)
    if (q.record == plotpar_) button(q.id)->setChecked(true);
}

void PlotWindow::press_button(int id) {
  if (const QuantityButton* q = quantity(id)) {
    plotpar_ = q->record;
    show_record_chosen();
    redraw();
  } else if (id == kPlusSen || id == kMinusSen) {
    // The number stays within 1 and sets: with three sets, plus at 3 stays at 3 and minus at 1
    // stays at 1. The buttons are then disabled at the ends.
    senscurv_ = id == kPlusSen ? std::min(senscurv_ + 1, source_.sets) : std::max(senscurv_ - 1, 1);
    button(kMinusSen)->setEnabled(senscurv_ > 1);
    button(kPlusSen)->setEnabled(senscurv_ < source_.sets);
    // The source switches its set before redraw() calls it to draw.
    if (source_.select_set) source_.select_set(senscurv_);
    redraw();
  } else if (id == kPrint) {
    desktop_.print(this, picture_);
  } else if (id == kCapture) {
    capture();
  } else if (id == kExit) {
    // The window does not close itself; closed() ends the event loop in show_plot_window, which
    // then removes it from the frame.
    plotopen_ = false;
    emit closed();
  }
}

// The graph as "image.bmp" in the deck's folder, replaced as a whole, so a full disk or
// a directory that refuses the file leaves the old picture and says so.
void PlotWindow::capture() {
  if (!may_replace(source_.capture_path)) return;
  // The picture is encoded in memory first, so a failed encoding never touches the file. The view
  // below points into bytes, which must stay unchanged until the file is written.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  const bool encoded = picture_.save(&buffer, "BMP");
  const std::string_view data(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  if (encoded && engine::replace_file(source_.capture_path, data)) note_written(source_.capture_path);
  else say(" ***** CANNOT WRITE FILE " + source_.capture_path);
}

// The graph takes the window between the bar and the status line (and the table), so
// neither hides a part of it.
QRect PlotWindow::graph_area() const {
  const int top = toolbar_->height();
  const int below = (table_ != nullptr ? table_height() : 0) + status_height();
  // At least one pixel each way, since a QImage of zero size is null and cannot be painted on. In
  // a window 700 high, a bar of 30 and a status line of 40 leave 630.
  return QRect(0, top, std::max(width(), 1), std::max(height() - top - below, 1));
}

// Two lines of the read-out, or as many as its text needs at the window's width.
int PlotWindow::status_height() const {
  // With a line spacing of 15 and a frame of 1 this is 30 + 2 + 4 = 36 pixels. Keeping that
  // minimum stops the graph from changing size between an empty and a short read-out.
  const int lines = 2 * status_->fontMetrics().lineSpacing() + 2 * status_->frameWidth() + 4;
  return std::max(lines, status_->heightForWidth(std::max(width(), 1)));
}

void PlotWindow::place_status() {
  const int h = status_height();
  const int below = table_ != nullptr ? table_height() : 0;
  status_->setGeometry(0, height() - below - h, width(), h);
}

void PlotWindow::show_status(const QString& text) {
  // Heights are compared around setText because a redraw is costly and hovering comes here on each
  // mouse move.
  const int before = status_height();
  status_->setText(text);
  if (status_height() != before) {  // a text of more lines than the line holds: the graph makes room
    place_status();
    redraw();
  }
}

int PlotWindow::table_height() const {
  // The header counts as one more row. Four rows at 30 pixels need 5 * 30 + 4 = 154, but a window
  // 300 high grants only 100.
  const int rows = table_->rowCount() + 1;
  return std::min(height() / 3, rows * table_->verticalHeader()->defaultSectionSize() + 4);
}

void PlotWindow::redraw() {
  const QRect area = graph_area();
  // The picture has exactly the size of graph_area(), so a mouse position less the area's corner
  // is a pixel of the picture.
  picture_ = QImage(area.size(), QImage::Format_RGB32);
  picture_.fill(Qt::white);
  if (source_.draw || source_.draw_view) {
    // The painter lives only in this block, so it has finished with picture_ before anything else
    // reads or replaces it.
    QPainter painter(&picture_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    platform::PainterSurface surface(painter, picture_.width(), picture_.height());
    // The tap stands between source and surface and learns the frame from the drawing itself, so
    // geometry_ always belongs to the picture just drawn.
    GeometryTap tap(surface);
    if (source_.draw_view) source_.draw_view(tap, plotpar_, view());
    else source_.draw(tap, plotpar_);
    geometry_ = tap.geometry();
    // Only an unzoomed graph shows the whole river, so only then is full_ renewed. Kilometres are
    // minus world u: a frame from -50 to 0 gives the reach 0 to 50.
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
    // The tolerance is six pixels in kilometres, so it shrinks as the graph is zoomed: at 0.1 km
    // per pixel a station within 0.6 km is reported.
    const double per_pixel = std::fabs(geometry_.km_of(p.x() + 1) - km);
    text = QString::fromStdString(source_.readout(plotpar_, km, 6 * per_pixel));
  }
  // Outside the frame the text is empty, which clears the old read-out and tool tip.
  show_status(text);
  setToolTip(text);
  return text;
}

QString PlotWindow::status_text() const { return status_->text(); }

void PlotWindow::mouseMoveEvent(QMouseEvent* event) {
  if (drag_from_ && band_ != nullptr) band_->setGeometry(QRect(*drag_from_, event->position().toPoint()).normalized());
  readout_at(event->position().toPoint());
  QWidget::mouseMoveEvent(event);
}

void PlotWindow::zoom_to(double km_low, double km_high) {
  // Written as a negated comparison so that NaN is refused along with a reach of no length.
  if (!source_.draw_view || !(std::fabs(km_high - km_low) > 0)) return;
  zoom_ = std::make_pair(std::min(km_low, km_high), std::max(km_low, km_high));
  // Without a value range given, the value axis goes back to fitted or from zero, as the Fit
  // button has it.
  values_.reset();
  redraw();
}

void PlotWindow::zoom_to(double km_low, double km_high, double value_low, double value_high) {
  if (!source_.draw_view || !(std::fabs(km_high - km_low) > 0) || !(std::fabs(value_high - value_low) > 0)) return;
  zoom_ = std::make_pair(std::min(km_low, km_high), std::max(km_low, km_high));
  values_ = std::make_pair(std::min(value_low, value_high), std::max(value_low, value_high));
  redraw();
}

void PlotWindow::zoom_out() {
  if (!zoomed()) return;
  zoom_.reset();
  values_.reset();
  redraw();
}

void PlotWindow::set_fitted(bool fitted) {
  fitted_ = fitted;
  // setChecked emits toggled, which enters this method once more; there the button already agrees,
  // so it goes no deeper.
  if (fit_->isChecked() != fitted) fit_->setChecked(fitted);
  values_.reset();
  redraw();
}

GraphView PlotWindow::view() const {
  GraphView v;
  v.km = zoom_;
  // A range dragged by the user takes precedence over the Fit switch, which counts only while
  // values_ is empty.
  if (values_) {
    v.axis = graphics::ValueAxis::given;
    v.low = static_cast<float>(values_->first);
    v.high = static_cast<float>(values_->second);
  } else {
    v.axis = fitted_ ? graphics::ValueAxis::fitted : graphics::ValueAxis::from_zero;
  }
  return v;
}

void PlotWindow::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint() - graph_area().topLeft();
  if (event->button() == Qt::LeftButton && source_.draw_view && geometry_.inside_frame(p.x(), p.y())) {
    // Kept in window coordinates, because the rubber band is a child of the window; the release
    // handler subtracts the graph's corner.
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
    const QPoint from = *drag_from_ - origin, to = event->position().toPoint() - origin;
    // Cleared whatever the drag's size, so that later mouse moves no longer stretch the band.
    drag_from_.reset();
    if (std::abs(to.x() - from.x()) < 5) {
      // a click, or a drag too narrow to be a reach: nothing to zoom to
    } else if (std::abs(to.y() - from.y()) < 5) {
      // A nearly level drag chooses a reach only. Both kilometres are worked out before zoom_to
      // redraws and replaces geometry_, and zoom_to sorts them, so the drag may run either way.
      zoom_to(geometry_.km_of(from.x()), geometry_.km_of(to.x()));
    } else {
      // A drag of five pixels or more both ways chooses the value range too, from its upper and
      // lower edges.
      zoom_to(geometry_.km_of(from.x()), geometry_.km_of(to.x()), geometry_.v_of(from.y()), geometry_.v_of(to.y()));
    }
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
  if (!source_.draw_view || !geometry_.inside_frame(p.x(), p.y()) || event->angleDelta().y() == 0) return;
  // Starts from the frame as drawn, so it works the same with or without a zoom.
  const double a = -geometry_.frame_u1, b = -geometry_.frame_u2;
  const double low = std::min(a, b), high = std::max(a, b), at = geometry_.km_of(p.x());
  const double factor = event->angleDelta().y() > 0 ? 0.8 : 1.25;
  // The whole river is already shown, so there is nothing wider to go to.
  if (factor > 1 && !zoom_) return;
  // For a reach of 0 to 100 with the cursor at 25, a step in gives 25 - 25 * 0.8 = 5 to 25 + 75 *
  // 0.8 = 85. The cursor is still a quarter of the way along.
  zoom_to(at - (at - low) * factor, at + (high - at) * factor);
  // zoom_ can be read here because a step outward got past the test above only with a zoom set.
  if (factor > 1 && full_ && zoom_->first <= full_->first && zoom_->second >= full_->second) zoom_out();
  event->accept();
}

void PlotWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    zoom_out();
    // Escape ends here and is not passed on to the base class, zoomed or not.
    return;
  }
  QWidget::keyPressEvent(event);
}

void PlotWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Only copies the finished picture, so uncovering the window does not call the source.
  painter.drawImage(graph_area().topLeft(), picture_);
}

void PlotWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The new width makes the toolbar rearrange its controls; its height stays, and graph_area()
  // starts below it.
  toolbar_->setGeometry(0, 0, width(), toolbar_->height());
  if (table_ != nullptr) table_->setGeometry(0, height() - table_height(), width(), table_height());
  // The label's height depends on the new width, so it is placed anew before the graph takes the
  // rest.
  place_status();
  redraw();
}

void show_plot_window(FrameWindow& frame, platform::DesktopServices& desktop, PlotSource source, const QString& filetitl) {
  PlotWindow plot(desktop, std::move(source));
  QEventLoop loop;
  // Connected before the loop starts, so that a press of the exit button finds something to end.
  QObject::connect(&plot, &PlotWindow::closed, &loop, &QEventLoop::quit);
  frame.show_plot(&plot, filetitl);
  plot.redraw();
  loop.exec();
  // The plot is a local object, so the frame has to let go of it before it is destroyed on return.
  frame.hide_plot(&plot);
}

}  // namespace halveron::shell
