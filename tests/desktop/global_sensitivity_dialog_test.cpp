// The Global Sensitivity dialog: a run on the worker thread that writes the command line's
// CSV and shows its chart in the plot window, its values remembered, and the refusals that
// start no run.

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "desktop_test_registry.h"
#include "desktop_test_support.h"
#include "graphics/recording_surface.h"
#include "shell/global_sensitivity_dialog.h"

using namespace halveron;
using testing::read_file;
using testing::write_file;

namespace {

// A scratch folder holding the example deck, its overlay and a parameter file. The folder is
// deleted with this object, so it has to outlive each dialog and child program that works in it.
struct Example {
  QTemporaryDir dir;
  std::string deck;
  Example() {
    for (const char* name : {"cobb_river.dat", "cobb_river.ovl"}) {
      QFile::copy(QStringLiteral(HALVERON_SOURCE_DIR "/examples/") + name, dir.filePath(name));
    }
    deck = dir.filePath("cobb_river.dat").toStdString();
    // Three uncertain parameters. The number matters further down: the count of runs and the three
    // rows of the result table both follow from it.
    write_file(path("rates.unc"), "COXY lognormal 0 1.25\nSEDI lognormal 0 1.4\nREAER triangular -30 0 20\n");
  }
  QString path(const char* name) const { return dir.filePath(name); }
};

// Draws the chart into a recording surface instead of a picture and keeps the text of the text
// calls, in drawing order. Labels can then be checked without comparing pixels.
std::vector<std::string> texts_drawn(const shell::PlotSource& source) {
  graphics::RecordingSurface surface(1200, 800);
  source.draw(surface, 5);
  std::vector<std::string> texts;
  for (const graphics::DrawCall& c : surface.calls())
    if (c.op == graphics::DrawOp::draw_text) texts.push_back(c.text);
  return texts;
}

bool drawn(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The spec and CSV names carry no folder. The test finds the CSV beside the deck without changing
// its own working directory, so the dialog has to resolve such names against the deck's folder.
shell::GlobalSensitivityForm sobol_form(std::size_t samples) {
  shell::GlobalSensitivityForm f;
  f.spec = "rates.unc";
  f.request.method = engine::SensitivityMethod::sobol;
  f.request.runs = samples;
  f.csv = "indices.csv";
  return f;
}

}  // namespace

class GlobalSensitivityDialogTest : public QObject {
  Q_OBJECT
 private slots:
  void run_writes_the_command_lines_csv_and_shows_the_chart() {
    Example example;
    const shell::AnalysisContext context{nullptr, nullptr, example.deck, ""};
    {
      // The inner block destroys this dialog before the next one is built, so what the second form
      // starts with cannot come from a dialog that is still open.
      shell::GlobalSensitivityDialog dialog(context);
      dialog.set_form(sobol_form(64));
      QVERIFY(dialog.run());
      // run() returns while the work is still going on. Attaching the spy after it works as long
      // as the finish arrives through the event loop that wait() turns, and not from inside run()
      // itself.
      QSignalSpy spy(&dialog, &shell::AnalysisDialog::run_finished);
      QVERIFY(spy.wait(60000));
      QVERIFY2(dialog.completed(), qPrintable(dialog.status()));
      // A Sobol run over k parameters costs k + 2 model runs per sample, plus one more run here:
      // with k = 3 and 64 samples, 1 + 64 * 5 = 321.
      QCOMPARE(dialog.result()->runs_made, std::size_t{1 + 64 * 5});

      QProcess program;
      program.setWorkingDirectory(example.dir.path());
      // The same spec, method and sample count as the form, started in the deck's folder. The
      // output has another name so that the two CSV files can be compared byte for byte.
      program.start(HALVERON_BINARY, {"sensitivity", "cobb_river.dat", "--spec", "rates.unc", "--method", "sobol", "--runs",
                                      "64", "--csv", "command.csv"});
      QVERIFY(program.waitForFinished(60000) && program.exitCode() == 0);
      QCOMPARE(read_file(example.path("indices.csv")), read_file(example.path("command.csv")));
      // The results pane: the table the command line prints, and its CSV to copy.
      const std::string printed = program.readAllStandardOutput().toStdString();
      QVERIFY(!dialog.report().text.empty());
      // A search and not an equality, because the command may print more than the table.
      QVERIFY2(printed.find(dialog.report().text) != std::string::npos, qPrintable(QString::fromStdString(dialog.report().text)));
      QCOMPARE(dialog.report().csv, read_file(example.path("command.csv")));

      const shell::PlotSource source = shell::global_sensitivity_plot(dialog.result());
      const std::vector<std::string> texts = texts_drawn(source);
      QVERIFY(drawn(texts, "S1 first order") && drawn(texts, "SEDI") && drawn(texts, "REAER"));
      QCOMPARE(source.table.rows.size(), std::size_t{3});
      QCOMPARE(source.table.rows[0][0], std::string("SEDI"));  // the most important first
    }
    // The next dialog on the deck starts from the values of the last run, and may write the
    // table it wrote again.
    shell::GlobalSensitivityDialog again(context);
    // Read before any set_form(), so these are the values the dialog itself came up with.
    const shell::GlobalSensitivityForm back = again.form();
    QCOMPARE(back.spec, std::string("rates.unc"));
    QCOMPARE(back.request.runs, std::size_t{64});
    QCOMPARE(back.csv, std::string("indices.csv"));
    // indices.csv exists by now. This run must accept it, whereas the refusals below include a CSV
    // that the program did not write.
    QVERIFY(again.run());
    QSignalSpy spy(&again, &shell::AnalysisDialog::run_finished);
    QVERIFY(spy.wait(60000));
    QVERIFY2(again.completed(), qPrintable(again.status()));
  }

  void refusals_start_no_run() {
    Example example;
    write_file(example.path("correlated.unc"), "COXY normal 0 10\nTEMP normal 0 1\ncorrelation COXY TEMP 0.4\n");
    write_file(example.path("mine.csv"), "keep\n");
    std::string text = read_file(example.path("cobb_river.dat"));
    // Old and new text are both 20 characters long, so no column moves and the bad number still
    // ends in column 20, as the expected message says. If the example deck loses this text, find()
    // returns npos and replace() throws.
    text.replace(text.find("DEPTH D          4.0"), 20, "DEPTH D          4.x");
    write_file(example.path("broken.dat"), text);
    struct Case {
      std::string deck, spec, csv, status;
    } cases[] = {
        {"cobb_river.dat", "correlated.unc", "", "the indices assume independent parameters"},
        {"cobb_river.dat", "missing.unc", "", "missing.unc"},
        {"cobb_river.dat", "rates.unc", "mine.csv", "exists and was not written by this program"},
        {"broken.dat", "rates.unc", "", "broken.dat:8:11: error: '4.x' in columns 11-20"},
    };
    // A fresh dialog for each case, so that no status is carried over. Each refusal has to be
    // known when run() returns: it gives false, the task is not running and the status names the
    // reason.
    for (const Case& c : cases) {
      const shell::AnalysisContext context{nullptr, nullptr, example.path(c.deck.c_str()).toStdString(), ""};
      shell::GlobalSensitivityDialog dialog(context);
      shell::GlobalSensitivityForm f = sobol_form(8);
      f.spec = c.spec;
      f.csv = c.csv;
      dialog.set_form(f);
      QVERIFY(!dialog.run());
      QVERIFY(!dialog.task().running());
      QVERIFY2(dialog.status().contains(QString::fromStdString(c.status)), qPrintable(dialog.status()));
    }
    // Checked after all cases: the refused CSV still has its old content.
    QCOMPARE(read_file(example.path("mine.csv")), std::string("keep\n"));
  }
};

HALVERON_DESKTOP_TEST(GlobalSensitivityDialogTest)
#include "global_sensitivity_dialog_test.moc"
