// The plot window's tools over a graph of a real run: the hover read-out and Export.

#include <QDir>
#include <QFile>
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QRubberBand>
#include <QSpinBox>
#include <QLabel>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <cstdio>

#include "desktop_test_registry.h"
#include "desktop_test_support.h"
#include "engine/run/model_run.h"
#include "engine/analysis/uncertainty_report.h"
#include "graphics/graph_renderer.h"
#include "graphics/measured_data.h"
#include "graphics/recording_surface.h"
#include "shell/plot_readout.h"
#include "shell/plot_window.h"
#include "shell/plot_zoom.h"

using namespace halveron;

namespace {

// The example deck's run as the plot window shows it, with its measured data.
struct ExampleGraph {
  // Held by shared pointers because the callbacks made in source() keep copies of them: a plot
  // window may go on drawing after this object is gone.
  std::shared_ptr<graphics::GraphicsState> g = std::make_shared<graphics::GraphicsState>();
  std::shared_ptr<graphics::MeasuredData> obs = std::make_shared<graphics::MeasuredData>();
  // The order matters: the deck is read and run, the results fill the graph state, and the
  // measured data are then read from the overlay beside the deck.
  ExampleGraph() {
    std::string error;
    const auto deck = engine::Deck::read(HALVERON_SOURCE_DIR "/examples/cobb_river.dat", error);
    engine::fill_graph(engine::run(*deck, {}), *g);
    graphics::ObsSource source;
    source.overlay_file = "cobb_river.ovl";
    source.directory = HALVERON_SOURCE_DIR "/examples";
    int nerror = 0;
    graphics::read_observations(*obs, source, nerror);
  }
  // Each call gives a new source over the same run. The window gets three ways into the data: the
  // whole graph, a zoomed view of it, and the text for a river kilometre within a tolerance.
  shell::PlotSource source() const {
    shell::PlotSource s;
    s.modelled.fill(true);
    s.draw = [g = g, obs = obs](graphics::DrawingSurface& surface, int plotpar) {
      graphics::draw_graph(plotpar, *g, *obs, graphics::GraphOptions{}, surface);
    };
    s.draw_view = [g = g, obs = obs](graphics::DrawingSurface& surface, int plotpar, const shell::GraphView& view) {
      shell::draw_view(surface, plotpar, view, *g, *obs, graphics::GraphOptions{});
    };
    s.readout = [g = g, obs = obs](int plotpar, double km, double tolerance) {
      return shell::readout_text(*g, plotpar, *obs, {}, km, tolerance);
    };
    return s;
  }
};

// The window point over river kilometre `km`, half-way up the frame.
QPoint point_at_km(const shell::PlotWindow& plot, double km) {
  const shell::PlotGeometry& geo = plot.geometry();
  const double v = (geo.frame_v1 + geo.frame_v2) / 2;
  // The middle of the frame in value units. Any height inside the frame would do for the read-out,
  // which is looked up by kilometre.
  const double y = (geo.v_top - v) * (geo.height - 1) / (geo.v_top - geo.v_bottom);
  // The horizontal axis holds the river kilometre with its sign changed, hence -km. The result is
  // in window coordinates, so the corner of the graph's rectangle is added.
  return plot.graph_rect().topLeft() + QPoint(static_cast<int>(std::lround(geo.x_of(-km))), static_cast<int>(y));
}

// The window point over river kilometre `km` and value `v`.
QPoint point_at(const shell::PlotWindow& plot, double km, double v) {
  const shell::PlotGeometry& geo = plot.geometry();
  // Linear from v_top at pixel row 0 to v_bottom at row height - 1. With a top of 10, a bottom of
  // 0 and a height of 101, the value 7.5 lies at 2.5 * 100 / 10 = row 25.
  const double y = (geo.v_top - v) * (geo.height - 1) / (geo.v_top - geo.v_bottom);
  return plot.graph_rect().topLeft() + QPoint(static_cast<int>(std::lround(geo.x_of(-km))), static_cast<int>(std::lround(y)));
}

// The lower and the upper value of the frame, whichever of its two corners holds which.
std::pair<double, double> value_range(const shell::PlotGeometry& g) {
  return {std::min(g.frame_v1, g.frame_v2), std::max(g.frame_v1, g.frame_v2)};
}

// Four significant digits, as the read-out prints its numbers: 24.9395 becomes "24.94".
std::string g4(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", v);
  return text;
}

}  // namespace

class PlotToolsTest : public QObject {
  Q_OBJECT
 private slots:
  void hover_reads_out_the_junction_its_values_and_a_station() {
    const ExampleGraph example;
    testing::ScriptedDesktop desktop;
    shell::PlotWindow plot(desktop, example.source());
    plot.resize(1300, 900);
    plot.redraw();
    QVERIFY(plot.geometry().valid);

    // The first junction, one inside and the last: junctions count from 1, and the two ends are
    // where a search for the nearest one goes wrong most easily.
    for (int junction : {1, 10, example.g->plot_npoints}) {
      const double km = example.g->plot_data(0, junction);
      const std::string text = plot.readout_at(point_at_km(plot, km)).toStdString();
      char expected[96];
      // Just the start of the read-out is fixed here. Miles are kilometres divided by 1.609, the
      // factor the read-out has to share for the texts to agree.
      std::snprintf(expected, sizeof expected, "Junction %d  mile %s  km %s", junction, g4(km / 1.609).c_str(),
                    g4(km).c_str());
      QVERIFY2(text.starts_with(expected), (text + " / " + expected).c_str());
      // The blank before the number keeps it from matching the tail of a longer one, such as 5.7
      // inside 15.7.
      QVERIFY2(text.find(std::string(" ").append(g4(example.g->plot_data(5, junction)))) != std::string::npos, text.c_str());
    }
    // readout_at() also puts its text into the status line and the tool tip, so both still hold
    // the text for the last junction.
    QCOMPARE(plot.status_text(), plot.toolTip());

    // Station C04 at mile 15.5: its DO minimum, mean and maximum over its marker.
    const std::string over_station = plot.readout_at(point_at_km(plot, 15.5 * 1.609)).toStdString();
    QVERIFY2(over_station.find("| station C04: min 5.3 mean 5.7 max 6.1") != std::string::npos, over_station.c_str());
    // Above the bar, or beside the frame, there is nothing to read.
    QVERIFY(plot.readout_at(QPoint(2, plot.graph_rect().top() + 2)).isEmpty());
    // An empty read-out clears the status line as well, so no old values stay under a cursor that
    // has left the graph.
    QVERIFY(plot.status_text().isEmpty());
  }

  void zoom_by_drag_wheel_and_back_with_escape_or_double_click() {
    const ExampleGraph example;
    testing::ScriptedDesktop desktop;
    shell::PlotWindow plot(desktop, example.source());
    plot.resize(1300, 900);
    plot.redraw();
    // A copy, not a reference, since the window's geometry changes with each zoom below.
    const shell::PlotGeometry whole = plot.geometry();
    const QImage whole_picture = plot.picture();
    // The kilometres now on the axis, lowest first. The frame holds negated kilometres, so the
    // signs are turned back and the two ends put in order.
    const auto reach = [&plot] {
      const shell::PlotGeometry& g = plot.geometry();
      return std::make_pair(std::min(-g.frame_u1, -g.frame_u2), std::max(-g.frame_u1, -g.frame_u2));
    };
    const auto [low0, high0] = reach();

    // Dragged from the higher kilometre to the lower at one height. The limits below leave some
    // room on both sides because the axis ends need not fall exactly where the mouse did.
    QTest::mousePress(&plot, Qt::LeftButton, {}, point_at_km(plot, 40));
    QTest::mouseMove(&plot, point_at_km(plot, 20));
    QTest::mouseRelease(&plot, Qt::LeftButton, {}, point_at_km(plot, 20));
    QVERIFY(plot.zoomed());
    const auto [low, high] = reach();  // the axes of the junctions between km 20 and 40
    QVERIFY2(low >= 19.5 && low <= 21 && high >= 39 && high <= 40.5, qPrintable(QString("%1 %2").arg(low).arg(high)));
    QVERIFY(plot.picture() != whole_picture);
    int nearest = 1;  // the read-out follows the zoomed axes
    for (int i = 2; i <= example.g->plot_npoints; ++i)
      if (std::fabs(example.g->plot_data(0, i) - 30) < std::fabs(example.g->plot_data(0, nearest) - 30)) nearest = i;
    const QString zoomed_text = plot.readout_at(point_at_km(plot, 30));
    // The blank after the number keeps junction 3 from passing for junction 30.
    QVERIFY2(zoomed_text.startsWith(QString("Junction %1 ").arg(nearest)), qPrintable(zoomed_text));

    QTest::keyClick(&plot, Qt::Key_Escape);
    QVERIFY(!plot.zoomed());
    QCOMPARE(reach(), std::make_pair(low0, high0));
    QCOMPARE(plot.geometry().v_top, whole.v_top);
    // Equal pixel for pixel: leaving the zoom has to bring back the same drawing, not just similar
    // axes.
    QVERIFY(plot.picture() == whole_picture);

    const QPointF centre = point_at_km(plot, 24);
    // Builds the event by hand and delivers it at once. Qt gives wheel turns in eighths of a
    // degree, so 120 is one notch of a common mouse: positive zooms in, negative zooms out.
    const auto wheel = [&](int delta) {
      QWheelEvent event(centre, plot.mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(&plot, &event);
    };
    wheel(120);
    QVERIFY(plot.zoomed());
    // One notch has to take away more than 15 percent of the reach.
    QVERIFY(reach().second - reach().first < 0.85 * (high0 - low0));
    QVERIFY(reach().first < 24 && reach().second > 24);  // about the cursor
    wheel(120);
    // Two notches deep by now, and a single double click has to leave the zoom altogether.
    QTest::mouseDClick(&plot, Qt::LeftButton, {}, point_at_km(plot, 24));
    QVERIFY(!plot.zoomed());
    wheel(120);
    wheel(-120);
    wheel(-120);  // wider than the river: the whole river again
    QVERIFY(!plot.zoomed());
    QVERIFY(plot.picture() == whole_picture);
  }

  // A rectangle dragged over the graph: the axes span the reach and the values it covered,
  // and every line and point of the profiles and the measured data lies inside the frame.
  void a_dragged_rectangle_zooms_both_axes_and_the_drawing_stays_in_the_frame() {
    const ExampleGraph example;
    testing::ScriptedDesktop desktop;
    shell::PlotSource source = example.source();
    // Copied before the source is moved into the window, because the test calls it again below on
    // a surface of its own.
    const auto draw_view = source.draw_view;
    shell::PlotWindow plot(desktop, std::move(source));
    plot.resize(1280, 720);
    // The window has to be on screen here: a child widget such as the rubber band reports itself
    // visible only when its parents are shown.
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    plot.redraw();
    const QPoint from = point_at(plot, 40, 7.5), to = point_at(plot, 20, 6.0);
    QTest::mousePress(&plot, Qt::LeftButton, {}, from);
    QTest::mouseMove(&plot, to);
    auto* band = plot.findChild<QRubberBand*>();
    // Checked while the button is still down. The rectangle is normalized because a drag may run
    // in any direction.
    QVERIFY(band != nullptr && band->isVisible() && band->geometry() == QRect(from, to).normalized());
    QTest::mouseRelease(&plot, Qt::LeftButton, {}, to);
    QVERIFY(!band->isVisible() && plot.zoomed());
    const auto [low, high] = value_range(plot.geometry());
    // The corners were rounded to whole pixels, so the axis can miss 6.0 and 7.5 by a small part
    // of the value scale.
    QVERIFY2(std::fabs(low - 6.0) < 0.02 && std::fabs(high - 7.5) < 0.02, qPrintable(QString("%1 %2").arg(low).arg(high)));

    graphics::RecordingSurface drawing(1280, 600);
    // Draws the window's current view again on a recording surface, where the coordinates of each
    // line can be read. They are in axis units, so the different size of the surface does not
    // matter.
    draw_view(drawing, 5, plot.view());
    // Takes the first rectangle drawn as the frame. A view that drew another rectangle before it
    // would break this check.
    const graphics::DrawCall frame = drawing.of(graphics::DrawOp::rectangle).front();
    const double u0 = std::min(frame.a, frame.c), u1 = std::max(frame.a, frame.c);
    // The small margins take up rounding where a line is cut exactly at the frame.
    const auto inside = [&](double u, double v) {
      return u >= u0 - 1e-6 && u <= u1 + 1e-6 && v >= low - 1e-4 && v <= high + 1e-4;
    };
    int lines = 0;
    for (const graphics::DrawCall& c : drawing.calls()) {
      // Lines in black and in this light grey are left out, so what is counted and checked are the
      // lines in other colours, each at both of its ends.
      if (c.op == graphics::DrawOp::line_to && c.colour != 0 && c.colour != graphics::rgb(192, 192, 192)) {
        ++lines;
        QVERIFY2(inside(c.a, c.b) && inside(c.c, c.d), qPrintable(QString("%1,%2 %3,%4").arg(c.a).arg(c.b).arg(c.c).arg(c.d)));
      }
      // The centre of the marker is what has to lie inside: its edge may reach over the frame by
      // its radius.
      if (c.op == graphics::DrawOp::filled_ellipse) QVERIFY(inside((c.a + c.c) / 2, (c.b + c.d) / 2));
    }
    // Without a least number the loop would also pass on an empty drawing.
    QVERIFY(lines > 20);  // the profiles are there, cut at the frame
    QTest::keyClick(&plot, Qt::Key_Escape);
    QVERIFY(!plot.zoomed());
  }

  // Fit on (the window's default), the value axis holds the values closely; off, it runs from
  // zero to the printed graph's top.
  void the_value_axis_fits_the_values_or_runs_from_zero() {
    const ExampleGraph example;
    testing::ScriptedDesktop desktop;
    shell::PlotWindow plot(desktop, example.source());
    plot.resize(1280, 720);
    plot.redraw();
    QVERIFY(plot.findChild<QPushButton*>("fit")->isChecked());
    // Each pair is a button to press and the record of plot data whose values its graph shows.
    for (const auto& [button, record] : {std::pair{1053, 31}, std::pair{1010, 5}, std::pair{1004, 1}}) {
      plot.press_button(button);
      // Starting from plus and minus infinity, the first junction sets both limits.
      float lo = INFINITY, hi = -INFINITY;
      for (int i = 1; i <= example.g->plot_npoints; ++i) {
        lo = std::min(lo, example.g->plot_data(record, i));
        hi = std::max(hi, example.g->plot_data(record, i));
      }
      // Set again on each pass, because the pass before left the fit switched off.
      plot.set_fitted(true);
      const auto [bottom, top] = value_range(plot.geometry());
      // All values must be inside, and the axis may be no longer than 2.5 times their spread plus
      // 1. Values from 6 to 8 allow 2.5 * 2 + 1 = 6 units; the 1 leaves room for a profile that is
      // flat.
      QVERIFY2(bottom <= lo && top >= hi && top - bottom <= 2.5 * (hi - lo) + 1, qPrintable(QString("%1: %2 to %3 for %4 to %5").arg(record).arg(bottom).arg(top).arg(lo).arg(hi)));
      // Without the fit the lower end has to be exactly zero, and the top still has to hold the
      // largest value. The button must follow the setting although it was not clicked.
      plot.set_fitted(false);
      QCOMPARE(value_range(plot.geometry()).first, 0.0);
      QVERIFY(value_range(plot.geometry()).second >= hi);
      QVERIFY(!plot.findChild<QPushButton*>("fit")->isChecked());
    }
  }

  void export_writes_a_readable_file_of_each_kind() {
    const ExampleGraph example;
    testing::ScriptedDesktop desktop;
    shell::PlotWindow plot(desktop, example.source());
    plot.resize(1000, 700);
    plot.redraw();
    QTemporaryDir dir;
    std::string error;
    const std::string png = dir.filePath("graph.png").toStdString();
    // The size asked for differs from the window's 1000 by 700, so the file has to be drawn at its
    // own size and not copied from the screen.
    QVERIFY2(plot.export_graph(png, 900, 600, error), error.c_str());
    const QImage picture(QString::fromStdString(png));
    QCOMPARE(picture.size(), QSize(900, 600));
    QVERIFY(picture.pixelColor(0, 0) == Qt::white && !picture.allGray());  // a white page with the coloured curves

    const QString svg = dir.filePath("graph.svg");
    QVERIFY2(plot.export_graph(svg.toStdString(), 900, 600, error), error.c_str());
    QSvgRenderer drawing(svg);
    // The file is read back by Qt's SVG renderer, which shows that it can be parsed.
    QVERIFY(drawing.isValid());

    const QString pdf = dir.filePath("graph.pdf");
    QVERIFY2(plot.export_graph(pdf.toStdString(), 900, 600, error), error.c_str());
    const std::string bytes = testing::read_file(pdf);
    // The marks at the two ends of a PDF file; an export that broke off would lack the second.
    QVERIFY(bytes.starts_with("%PDF-") && bytes.find("%%EOF") != std::string::npos);

    // The format is chosen by the extension. An unknown one has to be refused before a file is
    // created.
    QVERIFY(!plot.export_graph(dir.filePath("graph.gif").toStdString(), 900, 600, error));
    QVERIFY(error.find("unknown image format") != std::string::npos);
    QVERIFY(!QFile::exists(dir.filePath("graph.gif")));
    // A folder that does not exist: refused, nothing left behind.
    QVERIFY(!plot.export_graph(dir.filePath("no/graph.png").toStdString(), 900, 600, error));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);  // png, svg, pdf

    // The button asks for the file, then the size.
    desktop.answers.push_back(dir.filePath("chosen.png").toStdString());
    // Set up before the click, because the size dialog is modal and is answered from inside the
    // click. The first spin box is the width and the second the height, as the 640 by 480 picture
    // below confirms.
    testing::when_modal([](QWidget& size) {
      const auto boxes = size.findChildren<QSpinBox*>();
      boxes.at(0)->setValue(640);
      boxes.at(1)->setValue(480);
      static_cast<QDialog&>(size).accept();
    });
    plot.findChild<QPushButton*>("export")->click();
    QCOMPARE(desktop.requests.back().save, true);
    QCOMPARE(QImage(dir.filePath("chosen.png")).size(), QSize(640, 480));
  }

  void capture_and_export_ask_before_replacing_a_file_of_the_user() {
    const ExampleGraph example;
    testing::ScriptedDesktop desktop;
    QTemporaryDir dir;
    shell::PlotSource source = example.source();
    // Capture writes to a fixed path without asking for a name, while Export asks for one. Both
    // are pointed into the scratch folder.
    source.capture_path = dir.filePath("image.bmp").toStdString();
    source.deck = dir.filePath("river.dat").toStdString();
    std::vector<std::string> lines;
    // Collects the lines sent to the main window. The vector is held by reference and is declared
    // before the plot window, so it outlives it.
    source.message = [&lines](std::string_view line) { lines.emplace_back(line); };
    testing::write_file(dir.filePath("river.dat"), "the deck\n");
    shell::PlotWindow plot(desktop, std::move(source));
    plot.resize(800, 600);
    plot.redraw();
    const auto capture = [&plot] { plot.button(1062)->click(); };

    // Capture over the user's image.bmp: asked; No keeps it and says so, Yes replaces it.
    testing::write_file(dir.filePath("image.bmp"), "my notes\n");
    // The scripted answer to the next question: false for No, true for Yes. The count of questions
    // below shows whether one was asked at all.
    desktop.confirmations = {false};
    capture();
    QCOMPARE(desktop.questions.size(), std::size_t{1});
    QVERIFY(desktop.questions.back().find("image.bmp exists and was not written by this program") != std::string::npos);
    QCOMPARE(testing::read_file(dir.filePath("image.bmp")), std::string("my notes\n"));
    // The refusal has to appear in two places: the plot window's own status line and the message
    // callback.
    QVERIFY(plot.status_text().contains("NOT REPLACED"));
    QVERIFY(!lines.empty() && lines.back().find("NOT REPLACED") != std::string::npos);
    desktop.confirmations = {true};
    capture();
    // BMP files begin with the letters "BM", so the text file has been replaced by a picture.
    QVERIFY(testing::read_file(dir.filePath("image.bmp")).starts_with("BM"));
    // Now the program's own picture: replaced without a question.
    capture();
    // Still two: a file that the program wrote itself may be written over without asking.
    QCOMPARE(desktop.questions.size(), std::size_t{2});

    // Export over the user's picture: asked first, and No writes nothing.
    testing::write_file(dir.filePath("site_photo.png"), "a photo\n");
    desktop.answers.push_back(dir.filePath("site_photo.png").toStdString());
    desktop.confirmations = {false};
    // No answer is prepared for the size dialog, so the No has to end the export before a size is
    // asked for.
    plot.findChild<QPushButton*>("export")->click();
    QCOMPARE(desktop.questions.size(), std::size_t{3});
    QCOMPARE(testing::read_file(dir.filePath("site_photo.png")), std::string("a photo\n"));
    // Export named as the deck: refused in the window without a question, the deck untouched.
    desktop.answers.push_back(dir.filePath("river.dat").toStdString());
    plot.findChild<QPushButton*>("export")->click();
    // The count stays at three: for the deck there is no question that a Yes could answer.
    QCOMPARE(desktop.questions.size(), std::size_t{3});
    QCOMPARE(testing::read_file(dir.filePath("river.dat")), std::string("the deck\n"));
    QVERIFY2(plot.status_text().contains("WILL NOT WRITE OVER THE DECK"), qPrintable(plot.status_text()));
  }
};

HALVERON_DESKTOP_TEST(PlotToolsTest)
#include "plot_tools_test.moc"
