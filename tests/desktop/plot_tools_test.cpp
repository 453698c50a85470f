// The plot window's tools over a graph of a real run: the hover read-out and Export.

#include <QFile>
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QSpinBox>
#include <QLabel>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "desktop_test_registry.h"
#include "desktop_test_support.h"
#include "engine/model_run.h"
#include "engine/uncertainty_report.h"
#include "graphics/graph_renderer.h"
#include "graphics/measured_data.h"
#include "shell/plot_readout.h"
#include "shell/plot_window.h"

using namespace halveron;

namespace {

// The example deck's run as the plot window shows it, with its measured data.
struct ExampleGraph {
  std::shared_ptr<graphics::GraphicsState> g = std::make_shared<graphics::GraphicsState>();
  std::shared_ptr<graphics::MeasuredData> obs = std::make_shared<graphics::MeasuredData>();
  ExampleGraph() {
    std::string error;
    const auto deck = engine::Deck::read(HALVERON_SOURCE_DIR "/examples/cobb_river.dat", error);
    engine::fill_graph(engine::run(*deck, {}), *g);
    graphics::ObsSource source;
    source.overlay_file = "cobb_river.ovl";
    source.directory = HALVERON_SOURCE_DIR "/examples";
    int nerror = 0;
    graphics::RDOBS(*obs, source, nerror);
  }
  shell::PlotSource source() const {
    shell::PlotSource s;
    s.modelled.fill(true);
    s.draw = [g = g, obs = obs](graphics::DrawingSurface& surface, int plotpar) {
      graphics::WINDRAW(plotpar, *g, *obs, graphics::GraphOptions{}, surface);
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
  const double y = (geo.v_top - v) * (geo.height - 1) / (geo.v_top - geo.v_bottom);
  return plot.graph_rect().topLeft() + QPoint(static_cast<int>(std::lround(geo.x_of(-km))), static_cast<int>(y));
}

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

    for (int junction : {1, 10, example.g->plot_npoints}) {
      const double km = example.g->plot_data(0, junction);
      const std::string text = plot.readout_at(point_at_km(plot, km)).toStdString();
      char expected[96];
      std::snprintf(expected, sizeof expected, "Junction %d  mile %s  km %s", junction, g4(km / 1.609).c_str(),
                    g4(km).c_str());
      QVERIFY2(text.starts_with(expected), (text + " / " + expected).c_str());
      QVERIFY2(text.find(std::string(" ").append(g4(example.g->plot_data(5, junction)))) != std::string::npos, text.c_str());
    }
    QCOMPARE(plot.status_text(), plot.toolTip());

    // Station C04 at mile 15.5: its DO minimum, mean and maximum over its marker.
    const std::string over_station = plot.readout_at(point_at_km(plot, 15.5 * 1.609)).toStdString();
    QVERIFY2(over_station.find("| station C04: min 5.3 mean 5.7 max 6.1") != std::string::npos, over_station.c_str());
    // Above the bar, or beside the frame, there is nothing to read.
    QVERIFY(plot.readout_at(QPoint(2, plot.graph_rect().top() + 2)).isEmpty());
    QVERIFY(plot.status_text().isEmpty());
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
    QVERIFY2(plot.export_graph(png, 900, 600, error), error.c_str());
    const QImage picture(QString::fromStdString(png));
    QCOMPARE(picture.size(), QSize(900, 600));
    QVERIFY(picture.pixelColor(0, 0) == Qt::white && !picture.allGray());  // a white page with the coloured curves

    const QString svg = dir.filePath("graph.svg");
    QVERIFY2(plot.export_graph(svg.toStdString(), 900, 600, error), error.c_str());
    QSvgRenderer drawing(svg);
    QVERIFY(drawing.isValid());

    const QString pdf = dir.filePath("graph.pdf");
    QVERIFY2(plot.export_graph(pdf.toStdString(), 900, 600, error), error.c_str());
    const std::string bytes = testing::read_file(pdf);
    QVERIFY(bytes.starts_with("%PDF-") && bytes.find("%%EOF") != std::string::npos);

    QVERIFY(!plot.export_graph(dir.filePath("graph.gif").toStdString(), 900, 600, error));
    QVERIFY(error.find("unknown image format") != std::string::npos);
    QVERIFY(!QFile::exists(dir.filePath("graph.gif")));

    // The button asks for the file, then the size.
    desktop.answers.push_back(dir.filePath("chosen.png").toStdString());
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
};

HALVERON_DESKTOP_TEST(PlotToolsTest)
#include "plot_tools_test.moc"
