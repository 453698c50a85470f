#pragma once
// The plot window: one graph under a bar of 26 buttons that choose the quantity,
// step through the sensitivity sets, print, capture "image.bmp" and leave, with the hover
// read-out in a status line below the graph. At any width every control is reachable: what
// the bar cannot show is in its More menu.

#include <QImage>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop_services.h"
#include "graphics/drawing_surface.h"
#include "shell/plot_readout.h"
#include "shell/plot_zoom.h"

namespace Ui {
class ButtonBar;
}
class QPushButton;
class QLabel;
class QRubberBand;
class QTableWidget;

class QComboBox;
class QButtonGroup;

namespace halveron::shell {

class FrameWindow;
class PlotToolbar;

// What the window draws from, and what decides which buttons it offers.
struct PlotSource {
  // Draws record `plotpar` onto the surface (the graph renderer).
  std::function<void(graphics::DrawingSurface&, int plotpar)> draw;
  // Makes set `senscurv` current: reads its sensitivity curves and the measured data again.
  std::function<void(int senscurv)> select_set;
  // Writes one line to the main window (a capture that could not be written).
  std::function<void(std::string_view line)> message;
  std::array<bool, 14> modelled{};  // 1..13, the constituents the run solved
  std::string capture_path = "image.bmp";  // where Capture writes the picture (the deck's folder)
  std::string deck;  // the input deck, which neither Capture nor Export writes over
  bool sensflag = false;
  int sets = 0;  // the sensitivity sets of the analysis
  // Draws record `plotpar` as `view` shows it (a reach as a graph of its own, a value axis
  // fitted or dragged over); none: the window shows `draw`'s graph and does not zoom.
  std::function<void(graphics::DrawingSurface&, int plotpar, const GraphView& view)> draw_view;
  // The hover read-out of record `plotpar` at `km`, a station counted within `tolerance_km`;
  // none: no read-out.
  std::function<std::string(int plotpar, double km, double tolerance_km)> readout;
  // A small table shown under the graph (an analysis's fitted values); none when no rows.
  struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
  } table;
  // A network's graphs (each reach, each path to the outlet) and the choice of one, which loads
  // its data and gives the groups it modelled; none: the window shows one graph.
  std::vector<std::string> views;
  int view = 0;  // the one shown first
  std::function<std::array<bool, 14>(int view)> select_view;
};

class PlotWindow : public QWidget {
  Q_OBJECT
 public:
  PlotWindow(platform::DesktopServices& desktop, PlotSource source, QWidget* parent = nullptr);
  ~PlotWindow() override;

  int plotpar() const { return plotpar_; }
  int senscurv() const { return senscurv_; }
  bool open() const { return plotopen_; }
  QPushButton* button(int id) const;  // by the control id of the bar
  const QImage& picture() const { return picture_; }
  QTableWidget* table() const { return table_; }
  PlotToolbar* toolbar() const { return toolbar_; }

  // Called with the control id of every pressed button.
  void press_button(int id);
  // Draws the current record again at the window's present size.
  void redraw();
  // The graph shown, drawn at width x height into `path` (.png, .svg or .pdf). False, with
  // the reason, for another extension or a file that cannot be written.
  bool export_graph(const std::string& path, int width, int height, std::string& error) const;
  // The Export button: the file from a save dialog, then the size.
  void export_chosen();
  // The read-out at a point of the window (the mouse over it): empty outside the frame.
  QString readout_at(QPoint at);
  const PlotGeometry& geometry() const { return geometry_; }  // of the graph below the bar
  QRect graph_rect() const { return graph_area(); }

  // Zoom: to the reach between two distances, and to the values between two; back to the
  // whole river. A drag of the left button over the graph zooms to the reach and the values
  // its rectangle spans (a flat one: the reach only), the wheel zooms about the cursor, a
  // double click or Escape returns to the whole river. The Fit button fits the value axis of
  // the graph shown to its values (on by default); off, it runs from zero as printed.
  void zoom_to(double km_low, double km_high);
  void zoom_to(double km_low, double km_high, double value_low, double value_high);
  void zoom_out();
  bool zoomed() const { return zoom_.has_value() || values_.has_value(); }
  void set_fitted(bool fitted);
  GraphView view() const;  // of the graph shown
  QString status_text() const;

 signals:
  void closed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void make_bar();
  void make_views(int bar_height);
  void make_status();
  void enable_quantity_buttons();
  void capture();
  // Whether a picture may be written to `path`: not over the deck, and over a file this
  // program did not write only when the user says so; a refusal is said in the window.
  bool may_replace(const std::string& path);
  void say(const std::string& line);
  QRect graph_area() const;
  void make_table();
  int table_height() const;
  int status_height() const;
  void place_status();
  void show_status(const QString& text);
  void show_record_chosen();

  platform::DesktopServices& desktop_;
  PlotSource source_;
  std::unique_ptr<Ui::ButtonBar> bar_;
  PlotToolbar* toolbar_;
  QButtonGroup* records_ = nullptr;  // the quantity buttons, the one shown pressed
  QTableWidget* table_ = nullptr;
  QPushButton* export_ = nullptr;
  QComboBox* views_ = nullptr;  // a network's graphs, at the bar's end
  QLabel* status_ = nullptr;  // the read-out and the window's messages, below the graph
  PlotGeometry geometry_;
  std::optional<std::pair<double, double>> zoom_;  // the reach shown, km
  std::optional<std::pair<double, double>> values_;  // the values dragged over
  bool fitted_ = true;
  QPushButton* fit_ = nullptr;
  std::optional<std::pair<double, double>> full_;  // the whole river, km, as last drawn
  std::optional<QPoint> drag_from_;
  QRubberBand* band_ = nullptr;  // the rectangle of a drag
  QImage picture_;
  int plotpar_ = 5;
  int senscurv_ = 1;
  bool plotopen_ = true;
};

// Shows the plot window in the frame, titled `filetitl`, and returns when "Exit" is pressed.
void show_plot_window(FrameWindow& frame, platform::DesktopServices& desktop, PlotSource source, const QString& filetitl);

}  // namespace halveron::shell
