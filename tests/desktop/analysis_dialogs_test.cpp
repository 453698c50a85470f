// The dialogs of the Analyses menu: their fields against the engine's requests, the settings
// file beside the deck, runs on the worker thread with their results in the plot window,
// cancelling, and the findings of Check Deck opening the editor.

#include <optional>
#include <QComboBox>
#include <QGroupBox>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QProcess>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QProgressBar>

#include "desktop_test_registry.h"
#include "desktop_test_support.h"
#include "graphics/recording_surface.h"
#include "shell/analysis_dialogs.h"
#include "shell/analysis_plots.h"
#include "shell/desktop_shell.h"
#include "shell/global_sensitivity_dialog.h"

using namespace halveron;
using testing::read_file;
using testing::write_file;

namespace {

// The example deck and its measured data in a folder of their own.
struct ExampleDeck {
  // The folder goes with the fixture: when the struct leaves scope, everything the test, the
  // dialogs or the command line wrote inside it is deleted, and the examples in the source tree
  // stay as they were.
  QTemporaryDir dir;
  std::string deck;
  // Copies the deck and its measured data but not cobb_river.unc. A dialog built on this deck
  // therefore finds no distributions file unless the test copies one in first.
  ExampleDeck() {
    for (const char* name : {"cobb_river.dat", "cobb_river.ovl"}) copy(name);
    deck = dir.filePath("cobb_river.dat").toStdString();
  }
  // QFile::copy does not replace an existing file, so this is for names not yet in the folder;
  // tests that need changed contents write over the copy with write_file instead.
  void copy(const char* name) const { QFile::copy(QStringLiteral(HALVERON_SOURCE_DIR "/examples/") + name, dir.filePath(name)); }
  QString path(const char* name) const { return dir.filePath(name); }
};

// The CSV table the command line writes for the same request, into a file of its own.
std::string command_csv(const ExampleDeck& example, QStringList arguments) {
  // A fixed name, removed before each run, so that a table left by an earlier call cannot be read
  // back as the answer to this one.
  const QString csv = example.path("from_command.csv");
  QFile::remove(csv);
  QProcess program;
  // Arguments may name files relative to the example's folder, such as "coxy.unc" or "JULY.dat",
  // because the program runs with that folder as its working directory.
  program.setWorkingDirectory(example.dir.path());
  program.start(HALVERON_BINARY, arguments << "--csv" << csv);
  // A program that does not start, takes over two minutes or exits with a status other than 0
  // yields its error text in place of the table. The caller's comparison then fails and prints
  // that text, so callers need no check of their own.
  if (!program.waitForFinished(120000) || program.exitCode() != 0)
    return "command failed: " + program.readAllStandardError().toStdString();
  return read_file(csv);
}

// What the command line prints for the same request.
std::string command_output(const ExampleDeck& example, const QStringList& arguments) {
  // Returns standard output alone; standard error is read only for the failure text, which again
  // takes the place of the result and makes the caller's comparison fail.
  QProcess program;
  program.setWorkingDirectory(example.dir.path());
  program.start(HALVERON_BINARY, arguments);
  if (!program.waitForFinished(120000) || program.exitCode() != 0)
    return "command failed: " + program.readAllStandardError().toStdString();
  return program.readAllStandardOutput().toStdString();
}

// What the command line prints for an allocation with its permit's load table (--tmdl into a
// file of its own), as the results pane shows it.
std::string allocation_output(const ExampleDeck& example, const QStringList& arguments) {
  // Counts over the whole process, so successive calls name tmdl_1.csv, tmdl_2.csv and so on, and
  // no call meets the load table an earlier one wrote.
  static int tables = 0;
  // The options are added to a copy of the list, which leaves the caller's list usable for
  // command_csv without --tmdl.
  return command_output(example, QStringList(arguments) << "--tmdl" << example.path("") + QString("tmdl_%1.csv").arg(++tables));
}

// The results pane of a frame window filled with the dialog's report shows the command line's
// text, its warnings each on a line, and copies as CSV the table the command line writes.
void verify_results_pane(const shell::AnalysisDialog& dialog, const std::string& printed, const std::string& csv) {
  // A failing QVERIFY or QCOMPARE returns from this helper only. The test is marked as failed, but
  // the calling slot goes on with its next line.
  QVERIFY(!dialog.report().text.empty());
  QCOMPARE(dialog.report().csv, csv);
  // Looked for as one unbroken piece rather than compared whole: the command may print more around
  // the report, but the report itself has to appear in it character for character.
  QVERIFY2(printed.find(dialog.report().text) != std::string::npos,
           qPrintable(QString::fromStdString("pane:\n" + dialog.report().text + "\ncommand line:\n" + printed)));
  // The frame is never shown, so the pane's own isVisible would be false. isVisibleTo asks whether
  // the pane would appear if the frame did, which is what show_report has to bring about.
  shell::FrameWindow frame;
  frame.results().show_report(dialog.report());
  QVERIFY(frame.results().isVisibleTo(&frame));
  QCOMPARE(frame.results().text().toStdString(), dialog.report().text);
  QCOMPARE(frame.results().csv().toStdString(), csv);
  QVERIFY(frame.results().findChild<QPushButton*>("copy_csv")->isEnabled());
  QVERIFY(frame.results().copied_text().contains(frame.results().text()));
  // Each warning has to be in the list on the pane and in the copied text; a report without
  // warnings passes through the loop with nothing to check.
  for (const std::string& w : dialog.report().warnings) {
    QVERIFY(frame.results().warnings().contains(QString::fromStdString(w)));
    QVERIFY(frame.results().copied_text().contains(QString::fromStdString(w)));
  }
}

// Stands in for the main window and keeps what is written to it, in order, so that tests can
// search and count lines. The text arrives as a view and is stored as a string of its own, since
// the view need not outlive the call.
class LinesSink : public model::MessageSink {
 public:
  std::vector<std::string> lines;
  void line(std::string_view text) override { lines.emplace_back(text); }
  void clear() override { lines.clear(); }
};

// Builds one row of a distributions table. The code may carry a scope, as in "TEMP@SEPT", and
// without a third argument the distribution has no truncation.
engine::UncertainParameter parameter(const char* code, engine::Shape shape, std::optional<engine::Truncation> truncation = {}) {
  engine::UncertainParameter p;
  p.code = code;
  p.distribution = {shape, truncation};
  return p;
}

// Turns the event loop until run_finished arrives or the time is up. The spy sees only signals
// sent after it was made, so call this right after run() or the cancelling click; if events were
// processed in between and the run ended there, the wait would run to its limit and return false.
bool finished_within(shell::AnalysisDialog& dialog, int ms) {
  QSignalSpy spy(&dialog, &shell::AnalysisDialog::run_finished);
  return spy.wait(ms);
}

// How many pixels of the picture have this colour.
int pixels_of(const QImage& picture, QRgb colour) {
  // The masks drop the alpha byte, so an opaque pixel matches whatever alpha the wanted colour
  // carries. Each comparison adds 0 or 1.
  int n = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) n += (picture.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
  return n;
}

// Draws one record on a surface that keeps its drawing calls instead of painting, and returns the
// texts among them in drawing order. Titles, legends and labels can thus be checked as strings,
// without reading pixels.
std::vector<std::string> texts_drawn(const shell::PlotSource& source, int record) {
  graphics::RecordingSurface surface(1200, 800);
  source.draw(surface, record);
  std::vector<std::string> texts;
  for (const graphics::DrawCall& c : surface.calls())
    if (c.op == graphics::DrawOp::draw_text) texts.push_back(c.text);
  return texts;
}

// Matches a part of a text, not the whole of it. An empty list gives false, so a negated check
// also holds when nothing was drawn; the tests pair it with a positive check on the same plot
// source.
bool any_contains(const std::vector<std::string>& texts, const std::string& part) {
  return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

}  // namespace

// Qt Test calls the private slots one after another as separate tests. Those that write files
// build an ExampleDeck of their own, so no test depends on what an earlier one left on disk.
class AnalysisDialogsTest : public QObject {
  Q_OBJECT
 private slots:
  // Takes the settings text from memory through parse and back, then through a file beside the
  // deck. Reading is strict: a line that breaks the format makes the whole parse fail with a
  // message giving the file and line.
  void settings_file_reads_back_and_refuses_what_it_did_not_write() {
    shell::AnalysisSettings s;
    // One key with several values, which must come back in the same number and order; the
    // parameter rows of the dialogs are stored this way.
    s.set_all("uncertainty.parameter", {"COXY normal 0 10", "TEMP uniform -1 1"});
    s.set("uncertainty.csv", "out put.csv");
    s.set("note", "a\nb");  // a line end in a value may not start a line of its own
    std::vector<std::string> errors;
    // The second argument is only the name put before messages, which is why the refusals further
    // down begin with "x:".
    const auto back = shell::AnalysisSettings::parse(s.text(), "x", errors);
    QVERIFY(back.has_value());
    QCOMPARE(back->values("uncertainty.parameter"), (std::vector<std::string>{"COXY normal 0 10", "TEMP uniform -1 1"}));
    QCOMPARE(back->value("uncertainty.csv"), std::string("out put.csv"));
    QCOMPARE(back->value("note"), std::string("ab"));
    // A file edited on another system may end its lines in several carriage returns: none
    // of them is part of the value, so the file reads back to what it is written as.
    const auto crs = shell::AnalysisSettings::parse(std::string(shell::kSettingsHeader) + "\r\r\nkey v\r\r\r\n", "x", errors);
    QVERIFY(crs.has_value());
    QCOMPARE(crs->value("key"), std::string("v"));
    // Writing what was read and reading it again must change nothing, so the extra carriage
    // returns are gone for good after one pass.
    QCOMPARE(shell::AnalysisSettings::parse(crs->text(), "x", errors)->text(), crs->text());
    // Nor is a byte-order mark before the first line part of it.
    const auto marked = shell::AnalysisSettings::parse("\xEF\xBB\xBF" + crs->text(), "x", errors);
    QVERIFY(marked.has_value());
    QCOMPARE(marked->text(), crs->text());

    const std::string header = std::string(shell::kSettingsHeader) + "\n";
    // Each text breaks one rule. The long line has 4 + 5000 = 5004 characters against the limit of
    // 4096, and the last case passes its length of 8 explicitly because a plain string literal
    // would end at the NUL.
    struct Bad {
      std::string text, message;
    } bad[] = {
        {"", "x:1: not a settings file of the desktop program (its first line differs)"},
        {"key value\n", "x:1: not a settings file of the desktop program (its first line differs)"},
        {header + "Key value\n", "x:2: a line starts with a key of a-z, 0-9, '.' or '_'"},
        {header + "\n! note\nkey\tvalue\n", "x:4: a blank must follow the key"},
        {header + "key " + std::string(5000, 'v') + "\n", "x:2: line longer than 4096 characters"},
        {header + std::string("key a\0b\n", 8), "x:2: a NUL character in the line"},
    };
    for (const Bad& b : bad) {
      errors.clear();
      QVERIFY(!shell::AnalysisSettings::parse(b.text, "x", errors));
      // Compares the whole list, so a refused text has to give exactly one message and not a chain
      // of errors following from the first.
      QCOMPARE(errors, std::vector<std::string>{b.message});
    }

    ExampleDeck example;
    std::string error;
    // The first write creates the settings file beside the deck. Once other text stands under that
    // name, write_settings has to recognise that the file is not its own, give a reason and leave
    // the contents untouched.
    QVERIFY(shell::write_settings(example.deck, s, error));
    QCOMPARE(shell::read_settings(example.deck, error).value("uncertainty.csv"), std::string("out put.csv"));
    write_file(example.path("cobb_river.dat.analyses"), "the user's own notes\n");
    QVERIFY(!shell::write_settings(example.deck, s, error));
    QVERIFY(error.find("did not create it") != std::string::npos);
    QCOMPARE(read_file(example.path("cobb_river.dat.analyses")), std::string("the user's own notes\n"));
  }

  void dialog_fields_round_trip_into_the_requests() {
    ExampleDeck example;
    // The members are the desktop services, the main window, the deck and the editor command. The
    // first two are null here: the test fills in forms and reads them back, which opens no file
    // dialog and writes no line to the main window.
    const shell::AnalysisContext context{nullptr, nullptr, example.deck, "vim"};

    shell::UncertaintyForm u;
    // Three shapes with different numbers of values, one with a truncation, so the table has to
    // keep the shape, every value and the optional limits apart.
    u.request.distributions.parameters = {parameter("COXY", engine::Lognormal{0, 1.25}),
                                          parameter("TEMP", engine::Triangular{-1.5, 0, 2}),
                                          parameter("SEDI", engine::Normal{0, 30}, engine::Truncation{-90, 200})};
    u.request.method = engine::UncertaintyMethod::random;
    u.request.runs = 64;
    // The largest unsigned 64-bit number, 2^64 - 1. It survives only if the field is read as an
    // unsigned integer: a signed type cannot hold it and a double would round it.
    u.request.seed = 18446744073709551615ull;
    u.csv = "stats.csv";
    u.samples = "/tmp/samples.csv";
    shell::UncertaintyDialog ud(context);
    ud.set_form(u);
    shell::UncertaintyForm u2;
    std::vector<std::string> errors;
    QVERIFY(ud.form(u2, errors));
    QCOMPARE(u2.request.distributions.parameters.size(), std::size_t{3});
    // Distributions are compared as the text lines they are written as, such as "COXY normal 0
    // 12", which covers code, shape, values and truncation in one comparison.
    for (std::size_t k = 0; k < 3; ++k) {
      QCOMPARE(shell::parameter_line(u2.request.distributions.parameters[k]), shell::parameter_line(u.request.distributions.parameters[k]));
    }
    QCOMPARE(u2.request.method, u.request.method);
    QCOMPARE(u2.request.runs, u.request.runs);
    QCOMPARE(u2.request.seed, u.request.seed);
    QCOMPARE(u2.csv, u.csv);
    QCOMPARE(u2.samples, u.samples);

    shell::CalibrationForm c;
    // Limits on both sides of zero and a fraction, so a lost sign, a swapped pair or rounding to
    // whole numbers would show.
    c.request.parameters = {{"COXY", -50, 200}, {"TEMP", -2.5, 2.5}};
    c.request.method = engine::FitMethod::global;
    c.request.seed = 7;
    c.out = "fitted.dat";
    c.csv = "fitted.csv";
    shell::CalibrationDialog cd(context);
    cd.set_form(c);
    shell::CalibrationForm c2;
    QVERIFY(cd.form(c2, errors));
    QCOMPARE(c2.request.parameters.size(), std::size_t{2});
    QCOMPARE(c2.request.parameters[1].code, std::string("TEMP"));
    QCOMPARE(c2.request.parameters[1].lower, -2.5);
    QCOMPARE(c2.request.parameters[0].upper, 200.0);
    QCOMPARE(c2.request.method, c.request.method);
    QCOMPARE(c2.request.seed, c.request.seed);
    QCOMPARE(c2.out, c.out);
    QCOMPARE(c2.csv, c.csv);

    shell::AllocationDialog ad(context);
    QStringList offered;
    // The list is already filled when the dialog has been built: it takes the loads from the deck
    // named in the context, without a form being set.
    for (int k = 0; k < ad.findChild<QListWidget*>("loads")->count(); ++k) offered << ad.findChild<QListWidget*>("loads")->item(k)->text();
    QVERIFY(offered.contains("LOAD@21") && offered.contains("LOAD@8"));  // a repeated label with its mile
    shell::AllocationForm a;
    a.request.loads = {"LOAD@21", "LOAD@8"};
    a.request.rule = engine::AllocationRule::each;
    // 4.5 is exact in binary, so the value comes back from its text unchanged and can be compared
    // for equality. The optional is read below with value_or(0), which turns a missing standard
    // into a plain mismatch.
    a.standard = 4.5f;
    a.request.mos_percent = 10;
    a.request.min_factor = 0.5;
    a.request.max_factor = 20;
    a.out = "allocated.dat";
    a.tmdl = "permit.csv";
    // One raw concentration names a constituent and the other leaves it empty. As text they are
    // "LOAD@8=CBOD:300" and "LOAD@21=12.5", and the field must keep both forms and their order.
    a.request.raw = {{"LOAD@8", "CBOD", 300}, {"LOAD@21", "", 12.5}};
    ad.set_form(a);
    shell::AllocationForm a2;
    QVERIFY(ad.form(a2, errors));
    QCOMPARE(a2.request.loads, a.request.loads);
    QCOMPARE(a2.tmdl, a.tmdl);
    QCOMPARE(a2.request.raw.size(), std::size_t{2});
    QCOMPARE(shell::raw_text(a2.request.raw[0]) + " " + shell::raw_text(a2.request.raw[1]), std::string("LOAD@8=CBOD:300 LOAD@21=12.5"));
    QCOMPARE(a2.request.rule, a.request.rule);
    QCOMPARE(a2.standard.value_or(0), 4.5f);
    QCOMPARE(a2.request.mos_percent, 10.0);
    QCOMPARE(a2.request.min_factor, 0.5);
    QCOMPARE(a2.request.max_factor, 20.0);
    QCOMPARE(a2.out, a.out);

    // What the dialogs refuse, each with its reason.
    ud.findChild<QTableWidget*>("parameters")->setItem(0, 3, new QTableWidgetItem("-1"));  // a negative GSD
    // A second mistake in another field. form() does not stop at the first one: the table's error
    // and the seed's are both collected, the seed's last.
    ud.findChild<QLineEdit*>("seed")->setText("-3");
    errors.clear();
    QVERIFY(!ud.form(u2, errors));
    QCOMPARE(errors.size(), std::size_t{2});
    QVERIFY(errors.back().find("seed") != std::string::npos);
    // COXY still has its upper limit of 200 from the form set above, so a lower limit of 300 turns
    // the range round and gives one error.
    cd.findChild<QTableWidget*>("parameters")->setItem(0, 1, new QTableWidgetItem("300"));  // lower above upper
    errors.clear();
    QVERIFY(!cd.form(c2, errors));
    QCOMPARE(errors.size(), std::size_t{1});
    // Text that is not a number counts as a wrong standard and not as a missing one; the message
    // states the accepted range.
    ad.findChild<QLineEdit*>("standard")->setText("none");
    errors.clear();
    QVERIFY(!ad.form(a2, errors));
    QCOMPARE(errors, std::vector<std::string>{"the DO standard is a number of mg/L above 0"});
  }

  // A first Uncertainty on a deck starts from the distributions file beside it; Add Parameter
  // offers a code not in the table yet, and a message about the table goes when it is edited.
  void uncertainty_dialog_starts_from_the_decks_distributions_file() {
    ExampleDeck example;
    // Copied before the dialog is built, since the constructor is what looks for the distributions
    // file beside the deck.
    example.copy("cobb_river.unc");
    const shell::AnalysisContext context{nullptr, nullptr, example.deck, ""};
    shell::UncertaintyDialog dialog(context);
    shell::UncertaintyForm f;
    std::vector<std::string> errors;
    // No set_form comes before this, so the form read here holds what the dialog filled in by
    // itself.
    QVERIFY(dialog.form(f, errors));
    QStringList codes;
    for (const engine::UncertainParameter& p : f.request.distributions.parameters) codes << QString::fromStdString(p.code);
    QCOMPARE(codes, (QStringList{"COXY", "CSET", "SEDI", "REAER", "TEMP"}));
    QCOMPARE(shell::parameter_line(f.request.distributions.parameters[2]), std::string("SEDI lognormal 0 1.4"));
    QVERIFY(dialog.status().contains("cobb_river.unc"));

    auto* table = dialog.findChild<QTableWidget*>("parameters");
    // The code column holds a combo box set as a cell widget, so it is reached through cellWidget;
    // item() would not give the box.
    auto code_box = [table](int row) { return qobject_cast<QComboBox*>(table->cellWidget(row, 0)); };
    QVERIFY(code_box(0)->toolTip().startsWith("CBOD Deoxygenation Rate (per cent change)"));
    QVERIFY(code_box(4)->toolTip().startsWith("Temperature (degrees added)"));
    auto* add = dialog.findChild<QPushButton*>("add_row");
    add->click();
    add->click();
    // Five rows from the file and two added make seven. The new rows, 5 and 6, get different codes
    // because the first one added already counts as used when the second is chosen.
    QCOMPARE(table->rowCount(), 7);
    QCOMPARE(code_box(5)->currentText(), QString("WIDTH"));
    QCOMPARE(code_box(6)->currentText(), QString("DEPTH"));
    // SEDI is also the code of row 2, and the box takes it all the same. The tooltip follows the
    // chosen code, so it has to change from that of DEPTH.
    code_box(6)->setCurrentText("SEDI");
    QVERIFY(code_box(6)->toolTip().startsWith("Sediment Oxygen Demand"));

    // "No uncertain parameter" goes away once one is added.
    dialog.set_form(shell::UncertaintyForm{});
    // An empty form clears the table, and run() refuses it with a reason in the status line. The
    // click on Add Parameter below has to clear that reason again.
    QVERIFY(!dialog.run());
    QVERIFY(dialog.status().contains("no uncertain parameter"));
    add->click();
    QCOMPARE(dialog.status(), QString());
  }

  // Calibration fits to the measured data chosen in the dialog, checked like the deck's own.
  void calibration_fits_the_measured_data_chosen() {
    ExampleDeck example;
    example.copy("cobb_river_survey.ovl");
    const std::string survey = example.path("cobb_river_survey.ovl").toStdString();
    QString shifted = QString::fromStdString(read_file(example.path("cobb_river_survey.ovl")));
    // One more blank after "05" at the start of a line pushes the numbers out of their fixed
    // columns, which the checker reports as an error. The file is otherwise the good survey.
    shifted.replace(QStringLiteral("\n05 "), QStringLiteral("\n05  "));
    write_file(example.path("shifted.ovl"), shifted.toStdString());
    testing::ScriptedDesktop desktop;
    const shell::AnalysisContext context{&desktop, nullptr, example.deck, ""};
    shell::CalibrationForm c;
    c.request.parameters = {{"COXY", -90, 500}};
    // A bare name is looked up beside the deck and not in the current directory: the browse dialog
    // further down starts from the full path in the example's folder.
    c.obs = "shifted.ovl";
    shell::CalibrationDialog dialog(context);
    dialog.set_form(c);
    QVERIFY(!dialog.run());
    QVERIFY2(dialog.status().contains("shifted.ovl:"), qPrintable(dialog.status()));
    // refusal() keeps the checker's findings that stopped the run, apart from the status text that
    // sums them up.
    QVERIFY(!dialog.refusal().empty());

    // The scripted desktop hands out its answers to the file dialogs in turn, so the answer has to
    // be in place before the click that opens one.
    desktop.answers = {survey};
    dialog.findChild<QPushButton*>("browse_obs")->click();
    QCOMPARE(desktop.requests.back().initial_name, example.path("shifted.ovl").toStdString());
    QCOMPARE(dialog.findChild<QLineEdit*>("obs")->text().toStdString(), survey);
    // Choosing another file clears the refusal, which was about the file named before.
    QCOMPARE(dialog.status(), QString());
    QVERIFY(dialog.run());
    QVERIFY(finished_within(dialog, 120000));
    QVERIFY2(dialog.completed(), qPrintable(dialog.status()));
    const QStringList command = {"calibrate", example.deck.c_str(), "--fit", "COXY", "--obs", survey.c_str()};
    verify_results_pane(dialog, command_output(example, command), command_csv(example, command));
    // A new dialog on the same deck reads the settings stored by the finished run, so the
    // measured-data path has to come back without set_form.
    shell::CalibrationDialog again(context);  // remembered with the deck
    shell::CalibrationForm back;
    std::vector<std::string> errors;
    QVERIFY(again.form(back, errors));
    QCOMPARE(back.obs, survey);
  }

  // Two surveys fitted at once, as the command line given both decks; the measured-data field
  // is for one deck only.
  void calibration_of_two_decks() {
    ExampleDeck example;
    // The same deck under two names. The names matter more than the contents here, since units of
    // a study are told apart by them.
    for (const char* copy : {"JULY.dat", "SEPT.dat"}) QFile::copy(example.path("cobb_river.dat"), example.path(copy));
    const shell::AnalysisContext context{nullptr, nullptr, example.path("JULY.dat").toStdString(), ""};
    shell::CalibrationDialog dialog(context);
    shell::CalibrationForm c;
    c.request.parameters = {{"COXY", -90, 500}};
    c.csv = "fitted.csv";
    // Filled in on purpose: with a second deck added, one measured-data file cannot serve both,
    // and run() must refuse before starting anything.
    c.obs = "cobb_river.ovl";
    dialog.set_form(c);
    dialog.set_more_inputs({example.path("SEPT.dat").toStdString()});
    QVERIFY(!dialog.run());
    QVERIFY2(dialog.status().contains("leave the measured data blank"), qPrintable(dialog.status()));
    c.obs.clear();
    // Setting the form again replaces the fields but leaves the added deck in the list. The
    // comparison with the two-deck command below would fail if SEPT.dat had been dropped.
    dialog.set_form(c);
    QVERIFY2(dialog.run(), qPrintable(dialog.status()));
    QVERIFY(finished_within(dialog, 120000));
    QVERIFY2(dialog.completed(), qPrintable(dialog.status()));
    const QStringList command = {"calibrate", "JULY.dat", "SEPT.dat", "--fit", "COXY"};
    const std::string csv = command_csv(example, command);
    QCOMPARE(read_file(example.path("fitted.csv")), csv);
    verify_results_pane(dialog, command_output(example, command), csv);
  }

  // Every analysis dialog fits the available height of a 1280x720 screen, its controls all in view.
  void dialogs_fit_a_laptop_screen() {
    ExampleDeck example;
    example.copy("cobb_river.unc");
    const shell::AnalysisContext context{nullptr, nullptr, example.deck, ""};
    shell::UncertaintyDialog uncertainty(context);
    shell::CalibrationDialog calibration(context);
    shell::AllocationDialog allocation(context);
    shell::GlobalSensitivityDialog sensitivity(context);
    for (QDialog* dialog : std::initializer_list<QDialog*>{&uncertainty, &calibration, &allocation, &sensitivity}) {
      // Lays the dialog out before it is measured. The limits of 640 and 1240 leave 80 pixels of
      // height and 40 of width on the 1280x720 screen for title bar, panels and borders.
      dialog->adjustSize();
      QVERIFY2(dialog->sizeHint().height() <= 640 && dialog->sizeHint().width() <= 1240,
               qPrintable(dialog->objectName() + QString(": %1 x %2").arg(dialog->sizeHint().width()).arg(dialog->sizeHint().height())));
    }
    // Opened, the probability's fields still fit when the lists give up some of their rows.
    allocation.findChild<QGroupBox*>("by_probability")->setChecked(true);
    // Uses the minimum hint, not the preferred one: with the probability group open the dialog may
    // exceed 640 at its preferred size, as long as it can be shrunk to fit.
    QVERIFY2(allocation.minimumSizeHint().height() <= 640, qPrintable(QString::number(allocation.minimumSizeHint().height())));
  }

  // One small run followed through all its results: the CSV file, the results pane, the bands in
  // the plot window and the stored settings that the next dialog starts from.
  void uncertainty_run_shows_bands_and_is_remembered() {
    ExampleDeck example;
    LinesSink window;
    const shell::AnalysisContext context{nullptr, &window, example.deck, ""};
    shell::UncertaintyForm u;
    u.request.distributions.parameters = {parameter("COXY", engine::Normal{0, 12})};
    u.request.runs = 12;
    u.csv = "stats.csv";
    {
      // The dialog lives in a block of its own and is gone before the next one is built, so what
      // the second dialog shows can only come from the file beside the deck.
      shell::UncertaintyDialog dialog(context);
      dialog.set_form(u);
      QVERIFY(dialog.run());
      QVERIFY(finished_within(dialog, 60000));
      QVERIFY2(dialog.completed(), qPrintable(dialog.status()));
      QCOMPARE(dialog.result()->runs_made, std::size_t{12});
      QVERIFY(read_file(example.path("stats.csv")).starts_with("junction,"));
      // The command line gets its distribution from a file written with the same parameter_line as
      // the dialog's row. Both sides then make the same 12 runs from equal input, and their tables
      // can be compared exactly.
      write_file(example.path("coxy.unc"), shell::parameter_line(u.request.distributions.parameters.at(0)) + "\n");
      const QStringList command = {"uncertainty", example.deck.c_str(), "--spec", "coxy.unc", "--runs", "12"};
      verify_results_pane(dialog, command_output(example, command), command_csv(example, command));
      QVERIFY(dialog.report().text.find("Parameters ranked") != std::string::npos);

      shell::PlotSource source = shell::uncertainty_plot(dialog.result(), dialog.measured(), example.deck);
      testing::ScriptedDesktop desktop;
      shell::PlotWindow plot(desktop, std::move(source));
      // The size is set before redraw so that the picture is large enough for the band to cover
      // well over the 100 pixels asked for below.
      plot.resize(1200, 900);
      plot.redraw();
      QVERIFY(pixels_of(plot.picture(), qRgb(255, 215, 215)) > 100);  // the 5-95 % band of DO
      // A second source from the same result, because the first was moved into the plot window.
      const shell::PlotSource again = shell::uncertainty_plot(dialog.result(), dialog.measured(), example.deck);
      const std::vector<std::string> legend = texts_drawn(again, 5);
      QVERIFY(any_contains(legend, "5-95 %") && any_contains(legend, "median"));
      QVERIFY(any_contains(legend, "DO standard 5.0: P(below)"));
      QVERIFY(any_contains(legend, "DO standard 4.0: P(below)"));
      QVERIFY(any_contains(texts_drawn(again, 1), "5-95 %"));    // temperature: summarised too
      QVERIFY(!any_contains(texts_drawn(again, 31), "5-95 %"));  // a record it did not summarise
    }
    // The next dialog on the deck starts from the values of the last run; a file of that name
    // that it wrote may be written again.
    shell::UncertaintyDialog again(context);
    shell::UncertaintyForm back;
    std::vector<std::string> errors;
    QVERIFY(again.form(back, errors));
    QCOMPARE(back.request.runs, std::size_t{12});
    QCOMPARE(shell::parameter_line(back.request.distributions.parameters.at(0)), std::string("COXY normal 0 12"));
    QCOMPARE(back.csv, std::string("stats.csv"));
    // stats.csv exists by now, but the program made it in the first run, so this run may replace
    // it. The next test has a file the user made refused under the same check.
    QVERIFY(again.run());
    QVERIFY(finished_within(again, 60000));
    QVERIFY2(again.completed(), qPrintable(again.status()));
  }

  // Every destination is checked before the first run, and a refusal is said in the dialog.
  void destinations_are_refused_before_a_run() {
    // Covers what can be wrong with an output name: a user's file, an input, the settings file, a
    // folder that does not exist, a directory and one name given twice. A refusal has to come from
    // run() itself, before the worker starts.
    ExampleDeck example;
    const shell::AnalysisContext context{nullptr, nullptr, example.deck, ""};
    write_file(example.path("mine.csv"), "keep\n");
    QDir(example.dir.path()).mkdir("folder.csv");
    shell::UncertaintyForm u;
    u.request.distributions.parameters = {parameter("COXY", engine::Normal{0, 12})};
    u.request.runs = 4;
    // The third member is a part of the expected message, enough to tell the reasons apart. The
    // last case uses a free name twice, so the clash between the two outputs is the only reason to
    // refuse it.
    const struct {
      const char *csv, *samples, *said;
    } refused[] = {
        {"mine.csv", "", "exists and was not written by this program"},
        {"cobb_river.dat", "", "cobb_river.dat is an input of the command: it is never written over"},
        {"cobb_river.dat.analyses", "", "will not write over the deck's own files"},
        {"cobb_river.ovl", "", "cobb_river.ovl is an input of the command"},  // the measured data
        {"no_such_folder/stats.csv", "", "does not exist"},
        {"folder.csv", "", "is a directory"},
        {"stats.csv", "stats.csv", "two outputs name the same file"},
    };
    for (const auto& r : refused) {
      u.csv = r.csv;
      u.samples = r.samples;
      // A new dialog for each case keeps the status of one refusal from passing for that of the
      // next.
      shell::UncertaintyDialog dialog(context);
      dialog.set_form(u);
      QVERIFY(!dialog.run());
      QVERIFY(!dialog.task().running());
      QVERIFY2(dialog.status().contains(r.said), qPrintable(dialog.status()));
    }
    // Checked after all the cases: the user's file is unchanged, and the one name that was free
    // has not been created either.
    QCOMPARE(read_file(example.path("mine.csv")), std::string("keep\n"));
    QVERIFY(!QFile::exists(example.path("stats.csv")));
  }

  // A file that appears under an output's name while the analysis runs: no output is written,
  // and the results stay on screen.
  // Several decks added in the dialog's list, and a network loaded: the analysis of the study,
  // its pane and table those of the command line given the same inputs.
  void uncertainty_of_several_decks_and_of_a_network() {
    ExampleDeck example;
    for (const char* copy : {"JULY.dat", "SEPT.dat"}) QFile::copy(example.path("cobb_river.dat"), example.path(copy));
    QDir(example.dir.path()).mkdir("net");
    const QString net_source = QStringLiteral(HALVERON_SOURCE_DIR "/examples/cobb_network/");
    // Copies the whole folder of the network, because the .net file refers to the decks of its
    // reaches, which have to stand beside it.
    for (const QString& name : QDir(net_source).entryList(QDir::Files)) QFile::copy(net_source + name, example.path("net/") + name);
    // A code for one deck or reach only, as CODE@NAME.
    write_file(example.path("coxy.unc"), "COXY normal 0 12\nTEMP@SEPT normal 0 1\n");
    write_file(example.path("net/coxy.unc"), "COXY normal 0 12\nSEDI@MILL uniform -30 30\n");
    // The first case is a deck with one more added by hand, the second a network that brings its
    // reaches with it. The inputs are the names the command line gets for the same study, and the
    // heading shows whether rows are told apart by deck or by reach.
    const struct {
      QString deck;
      std::vector<std::string> added;
      QStringList inputs;
      const char* heading;
      engine::UncertainParameter scoped;
      const char* tooltip;
    } cases[] = {
        {example.path("JULY.dat"), {example.path("SEPT.dat").toStdString()}, {"JULY.dat", "SEPT.dat"}, "deck,junction,",
         parameter("TEMP@SEPT", engine::Normal{0, 1}), "Temperature (degrees added): water temperatures of the TEMP cards, shifted by degrees, in SEPT only"},
        {example.path("net/cobb_river.net"), {}, {"net/cobb_river.net"}, "reach,junction,",
         parameter("SEDI@MILL", engine::Uniform{-30, 30}), "in MILL only"},
    };
    for (const auto& c : cases) {
      testing::ScriptedDesktop desktop;
      const shell::AnalysisContext context{&desktop, nullptr, c.deck.toStdString(), ""};
      shell::UncertaintyForm u;
      u.request.distributions.parameters = {parameter("COXY", engine::Normal{0, 12}), c.scoped};
      u.request.runs = 8;
      u.csv = "study.csv";
      {
        shell::UncertaintyDialog dialog(context);
        dialog.set_form(u);
        // Row 1 is the scoped code. The box has to show it with its "@NAME" part, and the tooltip
        // has to end by naming the one deck or reach concerned.
        const auto* scoped = qobject_cast<QComboBox*>(dialog.findChild<QTableWidget*>("parameters")->cellWidget(1, 0));
        QCOMPARE(scoped->currentText(), QString::fromStdString(c.scoped.code));
        QVERIFY2(scoped->toolTip().endsWith(c.tooltip), qPrintable(scoped->toolTip()));
        // One answer is queued for each deck to add, and each click below uses up one. For the
        // network both loops do nothing and the list stays empty.
        for (const std::string& added : c.added) desktop.answers.push_back(added);
        for (std::size_t k = 0; k < c.added.size(); ++k) dialog.findChild<QPushButton*>("add_input")->click();
        QCOMPARE(dialog.more_inputs(), c.added);
        QVERIFY2(dialog.run(), qPrintable(dialog.status()));
        QVERIFY(finished_within(dialog, 120000));
        QVERIFY2(dialog.completed(), qPrintable(dialog.status()));
        // More than one unit gives a study, and result() beside it supplies the plot with the
        // bands of one unit.
        QVERIFY(dialog.study() != nullptr);
        QStringList command = QStringList{"uncertainty"} + c.inputs;
        // The file belonging to the case is chosen by whether decks were added: the scoped code in
        // each names a unit that exists in that study only.
        command << "--spec" << (c.added.empty() ? "net/coxy.unc" : "coxy.unc") << "--runs" << "8";
        const std::string csv = command_csv(example, command);
        QVERIFY2(csv.starts_with(c.heading), csv.c_str());
        verify_results_pane(dialog, command_output(example, command), csv);
        // The plot window shows the bands of the study's first unit.
        QVERIFY(any_contains(texts_drawn(shell::uncertainty_plot(dialog.result(), dialog.measured(), context.deck), 5), "5-95 %"));
      }
      shell::UncertaintyDialog again(context);  // the list remembered with the deck
      QCOMPARE(again.more_inputs(), c.added);
    }
  }

  void outputs_are_written_all_or_none_and_the_results_kept() {
    ExampleDeck example;
    const shell::AnalysisContext context{nullptr, nullptr, example.deck, ""};
    shell::UncertaintyForm u;
    u.request.distributions.parameters = {parameter("COXY", engine::Normal{0, 12})};
    u.request.runs = 12;
    u.csv = "stats.csv";
    u.samples = "samples.csv";
    shell::UncertaintyDialog dialog(context);
    dialog.set_form(u);
    // The destinations are checked at this point, while both names are still free, so the run is
    // allowed to start.
    QVERIFY(dialog.run());
    // The worker may finish at any time, but its end is handled by the event loop, which has not
    // turned since run(). The new file is therefore in place before the outputs are checked a
    // second time.
    write_file(example.path("samples.csv"), "the user's\n");  // before the run's end is taken up
    QVERIFY(finished_within(dialog, 60000));
    QVERIFY(!dialog.completed());
    QVERIFY2(dialog.status().contains("samples.csv exists and was not written by this program"), qPrintable(dialog.status()));
    // The name stats.csv was free, yet it is not written either: both destinations are checked
    // before the first of them is touched. The report from the 12 runs is still there to be read.
    QVERIFY(!QFile::exists(example.path("stats.csv")));
    QCOMPARE(read_file(example.path("samples.csv")), std::string("the user's\n"));
    QVERIFY(dialog.report().text.find("Runs: 12 of 12") != std::string::npos);
    QVERIFY(dialog.written().empty());
  }

  // Every analysis dialog refuses to start on the checker's errors and lists them; warnings
  // let it run and reach the main window once.
  void analyses_stop_on_checker_errors_in_the_inputs() {
    // Spoils the measured data, lets three dialogs refuse it, then puts it right apart from one
    // warning and runs one of the same dialogs again.
    ExampleDeck example;
    const std::string good = read_file(example.path("cobb_river.ovl"));
    QString shifted = QString::fromStdString(good);
    shifted.replace(QStringLiteral("\n05 "), QStringLiteral("\n05  "));  // the DO numbers one column to the right
    write_file(example.path("cobb_river.ovl"), shifted.toStdString());
    LinesSink window;
    const shell::AnalysisContext context{nullptr, &window, example.deck, ""};
    shell::UncertaintyForm u;
    u.request.distributions.parameters = {parameter("COXY", engine::Normal{0, 12})};
    u.request.runs = 4;
    u.csv = "u.csv";
    shell::UncertaintyDialog uncertainty(context);
    uncertainty.set_form(u);
    shell::CalibrationForm c;
    c.request.parameters = {{"COXY", -90, 500}};
    c.csv = "c.csv";
    shell::CalibrationDialog calibration(context);
    calibration.set_form(c);
    shell::AllocationForm a;
    a.request.loads = {"LOAD@21"};
    a.file_standards = true;
    a.csv = "a.csv";
    shell::AllocationDialog allocation(context);
    allocation.set_form(a);
    // Every refusal has to begin its list with this finding, given as file, line, column and
    // severity. The file appears with the full path it has in the example's folder.
    const QString first = QString::fromStdString(example.path("cobb_river.ovl").toStdString() + ":2:13: error: ");
    for (shell::AnalysisDialog* dialog : std::initializer_list<shell::AnalysisDialog*>{&uncertainty, &calibration, &allocation}) {
      QVERIFY(!dialog->run());
      QVERIFY(!dialog->task().running());
      // The status shows the first few findings and counts the rest: 16 in all with 11 left over
      // means 5 are listed. refusal() holds all 16.
      QVERIFY2(dialog->status().startsWith("the check of the inputs found 16 errors: nothing was run:\n" + first),
               qPrintable(dialog->status()));
      QVERIFY2(dialog->status().endsWith("... and 11 more: Show Findings lists them all"), qPrintable(dialog->status()));
      QCOMPARE(dialog->refusal().size(), std::size_t{16});
      // The dialogs are never shown in this test, so visibility is asked relative to the dialog
      // and tells whether the button was revealed inside it.
      QVERIFY(dialog->findChild<QPushButton*>("show_findings")->isVisibleTo(dialog));
    }
    // The button opens the findings of that check as a table.
    int errors = 0;
    // Set up before the click, because opening the findings blocks until that window closes. The
    // callback counts the error rows and accepts the window, which lets the click return.
    testing::when_modal([&errors](QWidget& modal) {
      const auto* table = dynamic_cast<shell::CheckDialog&>(modal).findChild<QTableWidget*>("findings");
      for (int row = 0; row < table->rowCount(); ++row) errors += table->item(row, 0)->text() == "error";
      dynamic_cast<QDialog&>(modal).accept();
    });
    calibration.findChild<QPushButton*>("show_findings")->click();
    QCOMPARE(errors, 16);
    QVERIFY(!QFile::exists(example.path("u.csv")) && !QFile::exists(example.path("c.csv")) &&
            !QFile::exists(example.path("a.csv")));

    // A station beyond the reach's upper end: a warning only.
    write_file(example.path("cobb_river.ovl"),
               good.substr(0, good.rfind("END\n")) + "STA     C99                40.00\nEND\n");
    // Drops whatever the refusals wrote, so the count at the end covers this run alone.
    window.lines.clear();
    // The same dialog that refused before: it reads and checks the inputs again at each run, so
    // the corrected file is enough and no new dialog is needed.
    QVERIFY(uncertainty.run());
    QVERIFY(finished_within(uncertainty, 60000));
    QVERIFY2(uncertainty.completed(), qPrintable(uncertainty.status()));
    QVERIFY2(uncertainty.status().endsWith("1 warning of the checker on the inputs (see the main window)"),
             qPrintable(uncertainty.status()));
    // Exactly one, so a warning repeated for each of the four model runs, or once more at the end,
    // would fail here.
    QCOMPARE(std::count_if(window.lines.begin(), window.lines.end(),
                           [](const std::string& l) { return l.find(": warning: ") != std::string::npos; }),
             1);
  }

  void cancel_during_a_long_run_leaves_no_output() {
    ExampleDeck example;
    const shell::AnalysisContext context{nullptr, nullptr, example.deck, ""};
    shell::UncertaintyForm u;
    u.request.distributions.parameters = {parameter("COXY", engine::Normal{0, 12})};
    // Far more runs than can end before the click on Cancel, so the test cannot pass by the
    // analysis simply finishing.
    u.request.runs = 1000000;
    u.csv = "stats.csv";
    u.samples = "samples.csv";
    shell::UncertaintyDialog dialog(context);
    dialog.set_form(u);
    QVERIFY(dialog.run());
    // Waits until at least one model run has been made. The cancel then meets a worker in the
    // middle of its work and not one that has yet to start.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.task().done() > 0, 30000);
    QVERIFY(!dialog.findChild<QPushButton*>("run")->isEnabled() && dialog.findChild<QPushButton*>("cancel_run")->isEnabled());
    dialog.findChild<QPushButton*>("cancel_run")->click();
    // Cancelling only asks the worker to stop; the dialog reports the end through run_finished as
    // for a normal run, and the outputs can be judged only after that.
    QVERIFY(finished_within(dialog, 60000));
    QVERIFY(!dialog.completed());
    QCOMPARE(dialog.status(), QString("Cancelled: no file written"));
    QVERIFY(dialog.task().done() < 1000000);
    QVERIFY(!QFile::exists(example.path("stats.csv")) && !QFile::exists(example.path("samples.csv")));
    // The settings file is among the three: the dialog's values are stored even when the run is
    // cancelled.
    QCOMPARE(QDir(example.dir.path()).entryList(QDir::Files).size(), 3);  // deck, data, settings
  }

  void escape_asks_before_cancelling_and_the_bar_tells_runs_done_of_all() {
    ExampleDeck example;
    testing::ScriptedDesktop desktop;
    const shell::AnalysisContext context{&desktop, nullptr, example.deck, ""};
    shell::UncertaintyDialog dialog(context);
    auto* bar = dialog.findChild<QProgressBar*>("progress");
    // A refused run: said in the status line, and the bar not left busy.
    bar->setRange(0, 0);
    shell::UncertaintyForm none;
    none.request.runs = 10;
    // A progress bar with minimum and maximum both 0 shows Qt's endless busy animation. The bar
    // was put in that state by hand, so the refused run has to bring it back to a real range.
    dialog.set_form(none);
    QVERIFY(!dialog.run());
    QVERIFY(bar->maximum() > 0);

    shell::UncertaintyForm u;
    u.request.distributions.parameters = {parameter("COXY", engine::Normal{0, 12})};
    u.request.runs = 1000000;
    dialog.set_form(u);
    QVERIFY(dialog.run());
    QCOMPARE(dialog.status(), QString("Running..."));
    QCOMPARE(bar->maximum(), 0);  // busy until the first run has ended
    // The dialog leaves the busy state once a first run gives it a rate to work with; from then on
    // the text carries the total and an estimate, and the bar's range is the number of runs.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.status().contains(" of 1000000 model runs made, about "), 30000);
    QVERIFY2(dialog.status().endsWith(" left"), qPrintable(dialog.status()));
    QCOMPARE(bar->maximum(), 1000000);
    // Escape and the window's close both ask; No leaves the run going.
    dialog.show();
    // Two answers of No, used up by Escape and by close() in that order. The questions counted
    // below show that each of them asked once.
    desktop.confirmations = {false, false};
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();
    QCOMPARE(desktop.questions.size(), std::size_t{2});
    QVERIFY(dialog.task().running() && !dialog.task().cancelled());
    desktop.confirmations = {true};
    // This time the answer is Yes, and the run has to end just as it does with the Cancel button,
    // with the same status and no busy bar left behind.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(finished_within(dialog, 60000));
    QCOMPARE(dialog.status(), QString("Cancelled: no file written"));
    QVERIFY(bar->maximum() > 0);
  }

  void progress_text_tells_runs_done_of_all_and_the_time_left() {
    // The time left is the mean time per run times the runs to come: 250 of 1000 in 30 s is 0.12 s
    // each, and 750 more take 90 s, shown as 1 min 30 s. Likewise 40 of 100 in 4000 s leaves 60 x
    // 100 s, or 1 h 40 min. With a total of 0 the time spent is shown instead, and with all runs
    // done no time at all.
    const struct {
      std::size_t done, total;
      double seconds;
      bool budget;
      const char* text;
    } cases[] = {
        {0, 0, 3, false, "Starting the model runs..."},
        {0, 500, 3, false, "Starting 500 model runs..."},
        {1, 0, 2, false, "1 model run made in 2 s"},  // allocation: the number is not known
        {250, 1000, 30, false, "250 of 1000 model runs made, about 1 min 30 s left"},
        {10, 10, 30, false, "10 of 10 model runs made"},
        {40, 100, 4000, false, "40 of 100 model runs made, about 1 h 40 min left"},
        {20, 200, 10, true, "20 of at most 200 model runs made, at most about 1 min 30 s left"},  // a fit's budget
    };
    for (const auto& c : cases) QCOMPARE(shell::progress_text(c.done, c.total, c.seconds, c.budget), std::string(c.text));
  }

  // Fits one code and checks the outputs against each other: the CSV file, the pane, the written
  // deck, the plot's legend and the table under the plot.
  void calibration_run_shows_before_and_after_with_the_fitted_values() {
    ExampleDeck example;
    const shell::AnalysisContext context{nullptr, nullptr, example.deck, ""};
    shell::CalibrationForm c;
    c.request.parameters = {{"COXY", -90, 500}};
    c.out = "fitted.dat";
    c.csv = "fitted.csv";
    shell::CalibrationDialog dialog(context);
    dialog.set_form(c);
    QVERIFY(dialog.run());
    QVERIFY(finished_within(dialog, 120000));
    QVERIFY2(dialog.completed(), qPrintable(dialog.status()));
    // The deck's survey has temperatures too, which COXY does not change: the status says so.
    QVERIFY2(dialog.status().contains("\nnote: record 1 (Temperature): none of the fitted codes changes it"),
             qPrintable(dialog.status()));
    const std::string csv = read_file(example.path("fitted.csv"));
    QVERIFY(csv.starts_with("parameter,initial,fitted,stderr,lower95,upper95,at_bound\nCOXY,"));
    // The command is run without an output deck, so the table of the fit must not depend on
    // whether a fitted deck is asked for.
    QCOMPARE(csv, command_csv(example, {"calibrate", example.deck.c_str(), "--fit", "COXY"}));
    // The results pane: the command line's report, and the note on temperatures in the list.
    verify_results_pane(dialog, command_output(example, {"calibrate", example.deck.c_str(), "--fit", "COXY"}), csv);
    QVERIFY(any_contains(dialog.report().warnings, "note: record 1 (Temperature): none of the fitted codes changes it"));
    const std::string fitted_deck = read_file(example.path("fitted.dat"));
    // The fitted deck opens with a comment line, mentions the fitted code and differs from the
    // source deck, which keeps its own file.
    QVERIFY(fitted_deck.starts_with("!") && fitted_deck.find("COXY") != std::string::npos);
    QVERIFY(fitted_deck != read_file(example.path("cobb_river.dat")));

    shell::PlotSource source = shell::calibration_plot(dialog.result(), dialog.measured(), example.deck);
    const std::vector<std::string> legend = texts_drawn(source, 5);
    QVERIFY(any_contains(legend, "before calibration"));
    // Looks for a text that equals the word exactly; a longer label that merely contains it would
    // not count as the name of the curve.
    QVERIFY(std::find(legend.begin(), legend.end(), "calibrated") != legend.end());  // the fitted curve named too
    testing::ScriptedDesktop desktop;
    shell::PlotWindow plot(desktop, std::move(source));
    QVERIFY(plot.table() != nullptr);
    QCOMPARE(plot.table()->item(0, 0)->text(), QString("COXY"));
    // The table shows two decimals, so the expected text is made from the full fitted value in the
    // same format and not typed in.
    const double fitted = dialog.result()->parameters.at(0).fitted;
    QCOMPARE(plot.table()->item(0, 1)->text(), QString::number(fitted, 'f', 2));
    // The goodness of fit sits under headings of its own, not under the intervals' ones.
    QCOMPARE(plot.table()->item(1, 0)->text(), QString("Record"));
    QCOMPARE(plot.table()->item(1, 2)->text(), QString("NSE after / before"));
    QCOMPARE(plot.table()->item(1, 4)->text(), QString("Bias after / before"));
  }

  void allocation_run_marks_the_binding_point() {
    ExampleDeck example;
    const shell::AnalysisContext context{nullptr, nullptr, example.deck, ""};
    shell::AllocationForm a;
    a.request.loads = {"LOAD@21"};
    a.file_standards = true;
    a.out = "allocated.dat";
    a.csv = "allocated.csv";
    a.tmdl = "permit.csv";
    shell::AllocationDialog dialog(context);
    dialog.set_form(a);
    QVERIFY(dialog.run());
    QVERIFY(finished_within(dialog, 120000));
    QVERIFY2(dialog.completed(), qPrintable(dialog.status()));
    // The deck on disk is the very text held in the result, so what the user sees and what was
    // saved cannot differ.
    QCOMPARE(read_file(example.path("allocated.dat")), dialog.result()->deck_text);
    QCOMPARE(read_file(example.path("allocated.csv")),
             command_csv(example, {"allocate", example.deck.c_str(), "--load", "LOAD@21"}));
    // The pane holds the permit's load table too, as the command line prints it with --tmdl.
    verify_results_pane(dialog,
                        command_output(example, {"allocate", example.deck.c_str(), "--load", "LOAD@21", "--tmdl",
                                                 example.path("permit_from_command.csv")}),
                        read_file(example.path("allocated.csv")));
    // permit_from_command.csv was made by the command_output call just above, as the target of its
    // --tmdl option, so this comparison has to come after it.
    QCOMPARE(read_file(example.path("permit.csv")), read_file(example.path("permit_from_command.csv")));
    QVERIFY(dialog.report().text.find("LOAD@21") != std::string::npos);
    const std::vector<std::string> texts =
        texts_drawn(shell::allocation_plot(dialog.result(), dialog.request(), example.deck), 5);
    QVERIFY(any_contains(texts, "binding: mile"));
    QVERIFY(any_contains(texts, "DO before allocation"));
    // Zoomed to the reach of the binding point, it is still marked; zoomed away from it, not.
    const shell::PlotSource source = shell::allocation_plot(dialog.result(), dialog.request(), example.deck);
    // The result gives the point in miles while the view is set in kilometres, hence the factor. A
    // binding point at mile 10 would be at 16.09 km, and the first window would run from 11.09 to
    // 21.09 km.
    const double binding_km = dialog.result()->binding_with_mos.mile * 1.609;
    const auto zoomed_texts = [&source](double low, double high) {
      graphics::RecordingSurface surface(1200, 800);
      // draw_view takes the horizontal range as part of the view; apart from that, texts are
      // collected as in texts_drawn.
      source.draw_view(surface, 5, shell::GraphView{std::make_pair(low, high)});
      std::vector<std::string> drawn;
      for (const graphics::DrawCall& c : surface.calls())
        if (c.op == graphics::DrawOp::draw_text) drawn.push_back(c.text);
      return drawn;
    };
    QVERIFY(any_contains(zoomed_texts(binding_km - 5, binding_km + 5), "binding: mile"));
    // Starts 8 km beyond the point, so the point lies outside the range on the left and its label
    // has to disappear with it.
    QVERIFY(!any_contains(zoomed_texts(binding_km + 8, binding_km + 15), "binding: mile"));
  }

  // The rules for several dischargers, each as the command line's --rule (and --raw).
  void allocation_rules_of_several_dischargers() {
    ExampleDeck example;
    const shell::AnalysisContext context{nullptr, nullptr, example.deck, ""};
    // The raw text is what a user would type in one field, and the options are the same values
    // given one by one. The second case mixes a comma and a blank as separators and gives one load
    // two constituents.
    const struct {
      engine::AllocationRule rule;
      const char* raw;
      QStringList options;
    } cases[] = {
        {engine::AllocationRule::concentration, "", {"--rule", "concentration"}},
        {engine::AllocationRule::removal,
         "LOAD@21=250, LOAD@8=CBOD:300 LOAD@8=NH3:40",
         {"--rule", "removal", "--raw", "LOAD@21=250", "--raw", "LOAD@8=CBOD:300", "--raw", "LOAD@8=NH3:40"}},
    };
    for (const auto& c : cases) {
      shell::AllocationDialog dialog(context);
      shell::AllocationForm a;
      a.request.loads = {"LOAD@21", "LOAD@8"};
      a.request.rule = c.rule;
      a.file_standards = true;
      dialog.set_form(a);
      // Typed after set_form, whose form carries no raw concentrations, so the field's own reading
      // of the text is what gets tested.
      dialog.findChild<QLineEdit*>("raw")->setText(c.raw);
      QVERIFY(dialog.run());
      QVERIFY(finished_within(dialog, 120000));
      QVERIFY2(dialog.completed(), qPrintable(dialog.status()));
      const QStringList command = QStringList{"allocate", example.deck.c_str(), "--load", "LOAD@21,LOAD@8"} + c.options;
      verify_results_pane(dialog, allocation_output(example, command), command_csv(example, command));
    }
    // Removal without the raw concentrations: refused before any run.
    shell::AllocationDialog dialog(context);
    // The removal rule works on a share of the raw load, so it means nothing without a raw
    // concentration, and run() has to say so before starting.
    shell::AllocationForm a;
    a.request.loads = {"LOAD@21"};
    a.request.rule = engine::AllocationRule::removal;
    a.file_standards = true;
    dialog.set_form(a);
    QVERIFY(!dialog.run());
    QVERIFY2(dialog.status().contains("needs each load's raw concentration"), qPrintable(dialog.status()));
  }

  // Two decks of the river, the second hotter: the factor allowed over both is the smaller of
  // the two decks' own, and the binding deck is named; a network offers its loads by reach.
  void allocation_over_two_decks_and_the_loads_of_a_network() {
    ExampleDeck example;
    const std::string july = read_file(example.path("cobb_river.dat"));
    std::string sept = july;
    // Searched for as a whole block, blanks included. The check below stops the test if the
    // example deck no longer contains it, before replace() is given a position that does not
    // exist.
    const std::string temperatures = "    1           0.00    27.500\n    2          12.00    26.500\n    3          30.00    25.000\n";
    QVERIFY(sept.find(temperatures) != std::string::npos);
    // Adds 3 degrees at each of the three points, from 27.5, 26.5 and 25 to 30.5, 29.5 and 28, in
    // numbers of the same width, so the columns of the cards stay in place.
    sept.replace(sept.find(temperatures), temperatures.size(),
                 "    1           0.00    30.500\n    2          12.00    29.500\n    3          30.00    28.000\n");
    write_file(example.path("JULY.dat"), july);
    write_file(example.path("SEPT.dat"), sept);
    // Runs one allocation and hands back its result, which is shared and so outlives the dialog.
    // The lambda returns a value, where QVERIFY cannot be used; a failure is logged with the
    // dialog's status and gives null.
    const auto allowed = [&](const QString& deck, const std::vector<std::string>& more) -> std::shared_ptr<const engine::AllocationResult> {
      shell::AllocationDialog dialog({nullptr, nullptr, deck.toStdString(), ""});
      shell::AllocationForm a;
      a.request.loads = {"LOAD@21"};
      a.file_standards = true;
      a.csv = more.empty() ? "" : "both.csv";
      dialog.set_form(a);
      dialog.set_more_inputs(more);
      if (!dialog.run() || !finished_within(dialog, 120000) || !dialog.completed()) {
        qWarning("%s", qPrintable(dialog.status()));
        return nullptr;
      }
      return dialog.result();
    };
    const auto alone_july = allowed(example.path("JULY.dat"), {});
    const auto alone_sept = allowed(example.path("SEPT.dat"), {});
    const auto both = allowed(example.path("JULY.dat"), {example.path("SEPT.dat").toStdString()});
    // The results are used through their pointers from here on, so a null from a failed run has to
    // stop the test first.
    QVERIFY(alone_july && alone_sept && both);
    const double july_factor = alone_july->factors.at(0).factor, sept_factor = alone_sept->factors.at(0).factor;
    // Makes sure the two decks really differ. With equal factors the minimum below would hold
    // whichever deck was used, and would prove nothing.
    QVERIFY(sept_factor < july_factor);  // the hotter deck binds
    QCOMPARE(both->factors.at(0).factor, std::min(july_factor, sept_factor));
    // The deck is named by its file name without folder or extension.
    QCOMPARE(both->binding.deck, std::string("SEPT"));
    QVERIFY(read_file(example.path("both.csv")).starts_with("deck,"));

    // Loads of a network carry the name of their reach, so the same label on two reaches stays
    // distinct.
    const std::vector<std::string> loads = shell::offered_loads(HALVERON_SOURCE_DIR "/examples/cobb_network/cobb_river.net");
    QVERIFY(!loads.empty());
    for (const std::string& l : loads) QVERIFY2(l.find("@COBB") != std::string::npos || l.find("@MILL") != std::string::npos ||
                                                    l.find("@CEDAR") != std::string::npos, l.c_str());
  }

  // Held to a probability under the deck's distributions file, as the command line's --spec.
  void allocation_held_to_a_probability() {
    ExampleDeck example;
    example.copy("cobb_river.unc");
    const shell::AnalysisContext context{nullptr, nullptr, example.deck, ""};
    shell::AllocationDialog dialog(context);
    QCOMPARE(dialog.findChild<QLineEdit*>("spec")->text(), QString("cobb_river.unc"));  // offered from beside the deck
    shell::AllocationForm a;
    a.request.loads = {"LOAD@21"};
    a.file_standards = true;
    a.by_probability = true;
    a.spec = "cobb_river.unc";
    a.criterion.probability = 0.2;
    a.criterion.runs = 16;
    a.criterion.seed = 5;
    a.csv = "allocated.csv";
    // Set wrongly on purpose: a probability criterion works with the equal rule alone, so the
    // first run() has to be refused. The same form with only the rule changed is then accepted.
    a.request.rule = engine::AllocationRule::each;
    dialog.set_form(a);
    QVERIFY(!dialog.run());
    QVERIFY2(dialog.status().contains("takes the equal rule"), qPrintable(dialog.status()));
    a.request.rule = engine::AllocationRule::equal;
    dialog.set_form(a);
    QVERIFY(dialog.run());
    QVERIFY(finished_within(dialog, 120000));
    QVERIFY2(dialog.completed(), qPrintable(dialog.status()));
    QVERIFY(dialog.result()->probability.has_value());
    // The options repeat the form's criterion one for one. The seed is what makes the 16 random
    // runs, and so the tables, agree exactly.
    const QStringList command = {"allocate", example.deck.c_str(), "--load", "LOAD@21", "--spec", "cobb_river.unc",
                                 "--probability", "0.2", "--runs", "16", "--seed", "5"};
    verify_results_pane(dialog, allocation_output(example, command), command_csv(example, command));
  }

  void the_menu_command_runs_the_dialog_and_opens_its_result() {
    ExampleDeck example;
    // The current directory belongs to the whole process, so the old one is kept and set back once
    // the shell is gone.
    const QString old = QDir::currentPath();
    QDir::setCurrent(example.dir.path());
    {
      testing::ScriptedDesktop desktop;
      shell::DesktopShell shell(desktop);
      // Without a deck the command must return after its message. A dialog opened here would block
      // the test, since nothing is set up yet to close it.
      shell.uncertainty();  // no deck loaded: only said
      QCOMPARE(shell.frame().text_window().toPlainText(), QString("NO FILE HAS BEEN LOADED"));
      desktop.answers = {example.deck};
      shell.open_deck();
      QString shown;
      // Registered before the command is given, because shell.uncertainty() does not return while
      // its dialog is open. The callback fills in the dialog, starts the waiting for the plot and
      // then presses Run.
      testing::when_modal([&shell, &shown](QWidget& modal) {
        auto& dialog = dynamic_cast<shell::UncertaintyDialog&>(modal);
        shell::UncertaintyForm f;
        f.request.distributions.parameters = {parameter("SEDI", engine::Lognormal{0, 1.4})};
        f.request.runs = 10;
        dialog.set_form(f);
        // When the dialog has closed on the finished run, the plot window shows the result.
        auto wait_for_plot = std::make_shared<std::function<void()>>();
        *wait_for_plot = [&shell, &shown, wait = std::weak_ptr(wait_for_plot)] {
          // Looked up afresh at each attempt: the plot window does not exist until the dialog has
          // closed on the finished run, and it is not touched while any modal window is still
          // active.
          auto* plot = shell.frame().findChild<shell::PlotWindow*>();
          if (plot == nullptr || QApplication::activeModalWidget() != nullptr) {
            // Tries again in 20 ms. The function knows itself by a weak pointer, which avoids a
            // cycle that would keep it alive for ever; the pending timer holds the shared pointer
            // and so keeps it alive until the next attempt.
            QTimer::singleShot(20, [again = wait.lock()] { (*again)(); });
            return;
          }
          plot->resize(1200, 900);
          plot->redraw();
          shown = pixels_of(plot->picture(), qRgb(255, 215, 215)) > 100 ? "bands" : "no bands";
          plot->button(1027)->click();
        };
        // Queued before the click on Run, so the waiting is under way whenever the dialog closes.
        // If the plot were never examined, shown would stay empty and the comparison below would
        // fail.
        QTimer::singleShot(0, [wait_for_plot] { (*wait_for_plot)(); });
        dialog.findChild<QPushButton*>("run")->click();
      });
      shell.uncertainty();
      QCOMPARE(shown, QString("bands"));
      QVERIFY(shell.frame().results().isVisibleTo(&shell.frame()));
      QVERIFY2(shell.frame().results().text().contains("Runs: 10 of 10"), qPrintable(shell.frame().results().text()));
      // The status bar says what ran, on which deck, when, and that it wrote no file.
      QVERIFY2(shell.frame().last_run().startsWith(QString::fromStdString("Uncertainty of " + example.deck + " at ")) &&
                   shell.frame().last_run().endsWith(": no file written"),
               qPrintable(shell.frame().last_run()));
      QVERIFY(shell.frame().menuBar()->isEnabled());  // back in the main window
    }
    QDir::setCurrent(old);
    // Read after the shell has been destroyed: the row set in the dialog was stored beside the
    // deck by the menu command as well.
    QVERIFY(read_file(example.path("cobb_river.dat.analyses")).find("uncertainty.parameter SEDI lognormal 0 1.4") !=
            std::string::npos);
  }

  void check_deck_lists_findings_and_opens_the_editor_at_the_line() {
    ExampleDeck example;
    std::string text = read_file(example.path("cobb_river.dat"));
    const std::size_t at = text.find("CDECAY");
    QVERIFY(at != std::string::npos);
    // The replacement has the same six characters as the code it spoils, so the rest of the card
    // keeps its columns and the unknown code is the one error.
    text.replace(at, 6, "CDECAX");  // an unknown data code
    write_file(example.path("cobb_river.dat"), text);
    ScriptedDesktopHolder holder;
    LinesSink window;
    const shell::AnalysisContext context{&holder.desktop, &window, example.deck, "vim -p"};
    // A station beyond the reach: a warning besides the error, in a file of its own.
    const std::string obs = read_file(example.path("cobb_river.ovl"));
    write_file(example.path("cobb_river.ovl"), obs.substr(0, obs.rfind("END\n")) + "STA     C99                40.00\nEND\n");
    shell::CheckDialog dialog(context);
    // One error in the deck and one warning in the measured data, with the error first.
    QCOMPARE(dialog.findings().size(), std::size_t{2});
    auto* table = dialog.findChild<QTableWidget*>("findings");
    QCOMPARE(table->rowCount(), 2);
    const auto row_text = [table](int row) {
      QStringList cells;
      for (int column = 0; column < table->columnCount(); ++column) cells << table->item(row, column)->text();
      return cells;
    };
    const engine::Finding& error = dialog.findings()[0];
    // The columns are severity, file name without folder, line, column and message; the numbers
    // are expected as plain text.
    QCOMPARE(row_text(0), (QStringList{"error", "cobb_river.dat", QString::number(error.line), QString::number(error.column),
                                      QString::fromStdString(error.message)}));
    QCOMPARE(row_text(1).mid(0, 2), (QStringList{"warning", "cobb_river.ovl"}));
    QVERIFY(table->item(0, 0)->foreground().color() != table->item(1, 0)->foreground().color());
    // Sorted by file, descending: the warning comes first, and its row opens its own file.
    table->sortItems(1, Qt::DescendingOrder);
    QCOMPARE(table->item(0, 0)->text(), QString("warning"));
    // The argument is a row of the table as it stands now, not an index into findings(). After the
    // sort row 0 is the warning, although it is the second finding, and the editor must get that
    // finding's file with its full path.
    dialog.open_finding(0);
    QCOMPARE(holder.desktop.launches.back().arguments.back(), example.path("cobb_river.ovl").toStdString());
    holder.desktop.launches.clear();
    dialog.open_finding(1);
    QCOMPARE(holder.desktop.launches.size(), std::size_t{1});
    QCOMPARE(holder.desktop.launches[0].program, std::string("vim"));
    // The editor command "vim -p" is split into the program and its own option, which stays in
    // front of the line and file arguments added here.
    QCOMPARE(holder.desktop.launches[0].arguments,
             (std::vector<std::string>{"-p", "+" + std::to_string(dialog.findings()[0].line), example.deck}));

    // How a line is passed depends on the editor's name, recognised without its folder. Options
    // the user gave come first, and the file is the last argument in all four cases.
    struct Case {
      const char* editor;
      std::vector<std::string> arguments;
    } cases[] = {
        {"/usr/bin/nano", {"+12", "f.dat"}},
        {"emacsclient -n", {"-n", "+12", "f.dat"}},
        {"kate", {"--line", "12", "f.dat"}},
        {"notepad.exe", {"f.dat"}},  // an editor not known to take a line: the file only
    };
    for (const Case& c : cases) QCOMPARE(shell::editor_at_line(c.editor, "f.dat", 12).arguments, c.arguments);

    // An editor that does not start: the main window and the dialog name it.
    holder.desktop.programs_start = false;
    dialog.open_finding(1);
    QVERIFY(std::find(window.lines.begin(), window.lines.end(), " ***** EDITOR COULD NOT BE STARTED: vim -p") != window.lines.end());
    QVERIFY2(dialog.findChild<QLabel*>("hint")->text().contains("EDITOR COULD NOT BE STARTED: vim -p"),
             qPrintable(dialog.findChild<QLabel*>("hint")->text()));
  }

  void check_deck_of_a_network_lists_the_findings_of_every_file() {
    // Opened where it stands in the source tree, without a copy: the test only reads the findings
    // and the launch recorded by the scripted desktop.
    const std::string network = HALVERON_SOURCE_DIR "/examples/cobb_network/cobb_river.net";
    ScriptedDesktopHolder holder;
    LinesSink window;
    shell::CheckDialog dialog({&holder.desktop, &window, network, "vim -p"});
    QCOMPARE(dialog.findings().size(), std::size_t{20});  // the notes on the main stem's cards
    auto* table = dialog.findChild<QTableWidget*>("findings");
    QCOMPARE(table->rowCount(), 20);
    // The finding comes from the deck of a reach and not from the .net file that was opened, so
    // the table has to name the file each finding belongs to.
    QCOMPARE(table->item(0, 0)->text() + " " + table->item(0, 1)->text() + ":" + table->item(0, 2)->text(),
             QString("note cobb_main.dat:122"));
    QVERIFY(table->item(0, 4)->text().startsWith("this card stands for tributary MILL"));
    dialog.open_finding(0);
    QCOMPARE(holder.desktop.launches.size(), std::size_t{1});
    // The table shows the bare file name, but the editor has to get the finding's own path, or it
    // would open a new file in the current directory.
    QCOMPARE(holder.desktop.launches[0].arguments.back(), dialog.findings()[0].file);
  }

 private:
  // Declared after the slots that use it, which works because the bodies of member functions see
  // the whole class. It stands outside the slots section, so Qt Test does not take it for a test.
  struct ScriptedDesktopHolder {
    testing::ScriptedDesktop desktop;
  };
};

// The class has Q_OBJECT in a .cpp file, so the code that moc generates for it is included below;
// without that include its meta-object would be undefined at link time.
HALVERON_DESKTOP_TEST(AnalysisDialogsTest)
#include "analysis_dialogs_test.moc"
