// The Preferences and Sensitivity dialogs, driven through their controls.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <map>
#include <sstream>

#include "desktop_test_registry.h"
#include "desktop_test_support.h"
#include "graphics/units.h"
#include "shell/preferences_dialog.h"
#include "shell/sensitivity_dialog.h"

using namespace halveron;
using testing::control;
using testing::read_file;
using testing::ScriptedDesktop;
using testing::write_file;

namespace {

// A parameter file line: code in columns 1-8, then eight values of eight columns, one decimal.
std::string row(const char* code, std::initializer_list<double> values) {
  // The code is padded to eight columns and a blank ninth follows, so the first value ends in
  // column 17: `row("COXY", {10})` gives "COXY", five blanks, then "    10.0". Just the values
  // passed are written, so a short list makes a short line, used as input, while expected output
  // spells out all eight.
  QString line = QString::asprintf("%-8s ", code);
  for (double v : values) line += QString::asprintf("%8.1f", v);
  return line.toStdString() + "\n";
}

// Looks the button up as a QAbstractButton, so one helper serves push buttons, check boxes and
// radio buttons. The id must exist in the dialog, since the lookup result is used unchecked.
// click() does nothing on a disabled button, so a press that takes effect also shows that the
// control was enabled.
void press(QWidget& dialog, int id) { control<QAbstractButton>(dialog, id)->click(); }

// Snapshot of the three display radio buttons: 1132 is Graphics, 1133 goes with voutflag and 1134
// is the sensitivity table. `selected` holds the id of the checked one, or 0 when none is checked.
struct DisplayState {
  bool graphics_enabled, reports_enabled, table_enabled;
  int selected;
};

DisplayState display_state(QWidget& dialog) {
  int selected = 0;
  for (int id : {1132, 1133, 1134})
    if (control<QRadioButton>(dialog, id)->isChecked()) selected = id;
  return {control<QRadioButton>(dialog, 1132)->isEnabled(), control<QRadioButton>(dialog, 1133)->isEnabled(),
          control<QRadioButton>(dialog, 1134)->isEnabled(), selected};
}

}  // namespace

// QtTest runs the private slots on one instance in the order declared, so dir_ and an INI file
// left by one test are still there for the next. A test that looks at the file's contents first
// writes them itself or has OK write them.
class PreferencesDialogTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::string ini() const { return dir_.filePath("halveron.ini").toStdString(); }

 private slots:
  // Walks one dialog through the states in sequence, so each step starts from what the previous
  // presses left. It relies on sensflag being off in default preferences: that is why the first
  // press enables two choices and not three.
  void display_choices_follow_view_and_run_sensitivity() {
    shell::Preferences p;
    p.viewflag = false;
    shell::PreferencesDialog dialog(p, ini());
    QCOMPARE(control<QLabel>(dialog, 1135)->text().toStdString(), ini());
    auto state = display_state(dialog);
    QVERIFY(!state.graphics_enabled && !state.reports_enabled && !state.table_enabled);

    press(dialog, 1077);  // view on, sensitivity off
    state = display_state(dialog);
    QVERIFY(state.graphics_enabled && state.reports_enabled && !state.table_enabled);

    // The table choice needs both switches on. It is selected next so that switching sensitivity
    // off has a selection to take away.
    press(dialog, 1102);  // sensitivity on
    QVERIFY(display_state(dialog).table_enabled);
    press(dialog, 1134);
    QCOMPARE(display_state(dialog).selected, 1134);

    press(dialog, 1102);  // sensitivity off again: the table choice gives way to Graphics
    state = display_state(dialog);
    QVERIFY(!state.table_enabled);
    QCOMPARE(state.selected, 1132);
  }

  // Checks the selection made on opening, before any press, and that the dialog hands back exactly
  // one of the three flags set even when it was given none. In the last case vsenflag goes in true
  // with sensflag false, and comes back false with grafflag true.
  void opening_state_of_the_display_choices() {
    struct Case {
      bool graf, vout, vsen, sens;
      int selected;
    } cases[] = {
        {false, false, false, false, 1132},  // none set: Graphics
        {false, true, false, false, 1133},
        {false, false, true, true, 1134},
        {false, false, true, false, 1132},  // the table without sensitivity is re-selected
    };
    for (const Case& c : cases) {
      shell::Preferences p;
      p.grafflag = c.graf, p.voutflag = c.vout, p.vsenflag = c.vsen, p.sensflag = c.sens;
      shell::PreferencesDialog dialog(p, ini());
      QCOMPARE(display_state(dialog).selected, c.selected);
      const shell::Preferences back = dialog.preferences(p);
      QCOMPARE(back.grafflag, c.selected == 1132);
      QCOMPARE(back.voutflag, c.selected == 1133);
      QCOMPARE(back.vsenflag, c.selected == 1134);
    }
  }

  // Opens the dialog on altered values and reads them back without touching a control. Comparing
  // the INI texts covers the fields written there in one check; a new preference is covered once
  // it appears in that text and is given a non-default value here.
  void every_control_carries_its_preference_back() {
    shell::Preferences p;
    p.warnflag = false, p.lablflag = false, p.plotflag = true, p.overflag = false, p.titlflag = false;
    p.markflag = false, p.stndflag = false, p.dsatflag = false, p.sgmtflag = false, p.dateflag = false;
    p.cbarflag = false, p.listflag = false, p.rptiflag = false, p.rptfflag = false, p.rptlflag = false;
    p.rptcflag = false, p.sensflag = true, p.deciflag = true, p.fileflag = false;
    p.predcolr = "dark blue", p.markcolr = "dark cyan", p.meascolr = "dark green", p.stndcolr = "dark red";
    p.dsatcolr = "light gray", p.sgmtcolr = "dark gray", p.editor = "\"/opt/ed it\" -n", p.extnflag = 3;
    p.wsldflag = true, p.rptiflg2 = "B", p.lastfile = "/r/deck.txt";
    shell::PreferencesDialog dialog(p, ini());
    QCOMPARE(control<QComboBox>(dialog, 1090)->count(), 15);
    const shell::Preferences back = dialog.preferences(shell::Preferences{p});
    QCOMPARE(shell::ini_text(back), shell::ini_text(p));

    // A colour name is cut to 16 characters: "a colour of my o" is the first 16 of the text
    // entered. The text is not a list entry, so the box has to be editable for setCurrentText to
    // take it.
    control<QComboBox>(dialog, 1093)->setCurrentText("a colour of my own making");
    QCOMPARE(dialog.preferences(p).sgmtcolr, std::string("a colour of my o"));
  }

  void each_check_box_sets_its_own_preference() {
    // Found by swapping two boxes' preferences: the round trip above still passed. Each box,
    // found by its caption, flips its own INI line and no other box's.
    const std::pair<const char*, const char*> boxes[] = {
        {"Warning Confirmation", "warnflag"}, {"Run Sensitivity", "sensflag"},
        {"Immediately Display", "viewflag"},  {"Stream Input Data", "listflag"},
        {"Depth/Width", "rptiflag"},          {"Flow/Wasteload", "rptlflag"},
        {"Predicted Flows", "rptfflag"},      {"Summary Report", "rptcflag"},
        {"Model Version", "titlflag"},        {"Date of Run", "dateflag"},
        {"Name of Input File", "fileflag"},   {"Show Measured Values", "overflag"},
        {"Labels above", "lablflag"},         {"Crossbars", "cbarflag"},
        {"Markers", "markflag"},              {"Segment Boundaries", "sgmtflag"},
        {"Standards", "stndflag"},            {"Saturation", "dsatflag"},
        {"Save Plot Files", "plotflag"}};
    // Indexes the INI text by the first eight characters of a line, so "sensflag=T" is stored
    // under "sensflag". Whole lines are kept as values, which lets before and after be compared
    // without parsing them.
    auto lines = [](const shell::Preferences& p) {
      std::map<std::string, std::string> out;
      std::istringstream in(shell::ini_text(p));
      for (std::string l; std::getline(in, l);) out[l.substr(0, 8)] = l;
      return out;
    };
    const shell::Preferences defaults;
    // The baseline comes straight from the defaults and not from a dialog, so a line that the
    // dialog changes merely by being opened would show up as a difference too.
    const auto before = lines(defaults);
    for (const auto& [caption, key] : boxes) {
      // A new dialog for each box keeps earlier clicks from adding up; otherwise the second round
      // would already see two changed lines.
      shell::PreferencesDialog dialog(defaults, ini());
      QCheckBox* box = nullptr;
      for (QCheckBox* b : dialog.findChildren<QCheckBox*>())
        if (b->text().contains(QString::fromLatin1(caption))) box = box == nullptr ? b : nullptr;
      QVERIFY2(box != nullptr, caption);  // exactly one box has the caption
      box->click();
      const auto after = lines(dialog.preferences(shell::Preferences{defaults}));
      for (const auto& [other_caption, other] : boxes) {
        // The names listed are eight letters long, so the padding adds nothing to them. A longer
        // name must not be added, because the unsigned subtraction would wrap to a huge length.
        // at() throws on a key absent from the INI text, so a renamed key cannot pass unnoticed.
        const std::string k = std::string(other) + std::string(8 - std::string(other).size(), ' ');
        // The line must differ exactly when it belongs to the clicked box. After "Crossbars" is
        // clicked, cbarflag has to change and the other 18 lines have to stay as they were.
        QVERIFY2((before.at(k) != after.at(k)) == (std::string(other) == key), (std::string(caption) + " / " + other).c_str());
      }
    }
  }

  void reset_colours_gives_the_colours_of_a_first_start() {
    shell::Preferences p;
    p.predcolr = "dark blue", p.markcolr = "dark cyan", p.meascolr = "dark green", p.stndcolr = "dark red";
    p.dsatcolr = "light gray", p.sgmtcolr = "dark gray";
    model::CollectingSink window;
    // The answer has to be queued before edit_preferences is called, since that call blocks until
    // the dialog closes. Button 1137 resets the colours and 1 is OK.
    testing::when_modal([](QWidget& dialog) {
      press(dialog, 1137);
      press(dialog, 1);
    });
    QVERIFY(shell::edit_preferences(nullptr, p, ini(), window));
    // Only colours were altered above, so equality with the default text shows both that the six
    // came back and that nothing else moved.
    QCOMPARE(shell::ini_text(p), shell::ini_text(shell::Preferences{}));
    QCOMPARE(p.meascolr, std::string("bright magenta"));
    QCOMPARE(p.markcolr, std::string("bright red"));
    const std::string text = read_file(dir_.filePath("halveron.ini"));
    QVERIFY(text.find("markcolr=bright red\nmeascolr=bright magenta\n") != std::string::npos);
  }

  void cancel_changes_nothing() {
    // The seeded file holds a single line, unlike the full text OK would write, so finding it
    // unchanged at the end shows that Cancel did not write at all.
    write_file(dir_.filePath("halveron.ini"), "sensflag=T\n");
    shell::Preferences p;
    model::CollectingSink window;
    p.sensflag = true;
    testing::when_modal([](QWidget& dialog) {
      press(dialog, 1137);
      press(dialog, 1074);
      control<QLineEdit>(dialog, 1098)->setText("vi");
      press(dialog, 2);
    });
    QVERIFY(!shell::edit_preferences(nullptr, p, ini(), window));
    // The expected value is a default Preferences with sensflag on, the state before the dialog
    // opened, built in place by the lambda.
    QCOMPARE(shell::ini_text(p), shell::ini_text([] {
               shell::Preferences q;
               q.sensflag = true;
               return q;
             }()));
    QCOMPARE(read_file(dir_.filePath("halveron.ini")), std::string("sensflag=T\n"));
  }
};

// Drives the Sensitivity dialog against a scripted desktop and real files in dir_. Tests share
// these members: init() resets the window, the preferences, the desktop and two files, while
// buffer_, set_ and codes_ live on from test to test.
class SensitivityDialogTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  ScriptedDesktop desktop_;
  shell::FileDialogBuffer buffer_;
  shell::SensitivitySets set_;
  std::unique_ptr<graphics::GraphicsState> codes_ = std::make_unique<graphics::GraphicsState>();
  model::CollectingSink window_;
  shell::Preferences prefs_;

  QString path(const char* name) const { return dir_.filePath(name); }
  std::string ini() const { return path("halveron.ini").toStdString(); }
  std::string sen() const { return path("river.sen").toStdString(); }
  // The context works on the fixture's own desktop_ and window_, which is how a test can inspect
  // requests and messages afterwards. `datafile` names the loaded input deck that must not be
  // overwritten; most tests leave it empty.
  shell::SensitivityContext context(std::string datafile = {}) {
    return {desktop_, buffer_, set_, *codes_, window_, std::move(datafile)};
  }
  bool run(shell::SensitivityContext& c, std::function<void(shell::SensitivityDialog&)> answer) {
    return run(c, answer, ini(), sen());
  }
  // Returns true when the dialog ends with OK and false on Cancel. The cast holds because the
  // sensitivity dialog is the modal widget that this call brings up. Passing the paths explicitly
  // lets a test use an unwritable folder or an empty deck path.
  bool run(shell::SensitivityContext& c, std::function<void(shell::SensitivityDialog&)> answer,
           const std::string& ini, const std::string& sen) {
    testing::when_modal([answer](QWidget& w) { answer(static_cast<shell::SensitivityDialog&>(w)); });
    return shell::edit_sensitivity_sets(nullptr, c, prefs_, ini, sen);
  }
  // Rows count from 1. Column 0 is the code and columns 1 and 2 are the first two values; the
  // other six values of a file row have no part in this text. An empty row gives "||".
  static QString shown(shell::SensitivityDialog& d, int row) {
    return d.box(row, 0)->text() + "|" + d.box(row, 1)->text() + "|" + d.box(row, 2)->text();
  }

 private slots:
  void initTestCase() { graphics::fill_unit_tables(*codes_); }
  // Runs before each test function, whereas initTestCase runs once. Removing both files means that
  // a file found later was written by the test itself, which the Cancel test uses to show that no
  // INI file was created.
  void init() {
    window_.clear();
    QFile::remove(path("halveron.ini"));
    prefs_ = {};
    desktop_ = {};
    QFile::remove(path("river.sen"));
  }

  void shows_the_file_and_ok_writes_it_back_with_hidden_columns_kept() {
    write_file(path("river.sen"), row("COXY", {10, -10}) + row("TEMP", {1.5, 2, 3, 4}) + row("SEDI", {0, 10}));
    auto c = context();
    QStringList rows;
    // Starts as true so that the false expected later can only have come from the dialog.
    bool flag = true;
    QVERIFY(run(c, [&](shell::SensitivityDialog& d) {
      rows << shown(d, 1) << shown(d, 2) << shown(d, 3) << shown(d, 4);
      flag = d.sensflag();
      control<QCheckBox>(d, 1102)->setChecked(true);
      // Changes the first TEMP value from 1.5 to -2.5. The 3 and 4 of that row are not shown, yet
      // must reach the file again, and values missing from the input come out as 0.0.
      d.box(2, 1)->setText("-2.5");
      press(d, 1);
    }));
    QCOMPARE(rows, (QStringList{"COXY|10.0|-10.0", "TEMP|1.5|2.0", "SEDI|0.0|10.0", "||"}));
    QVERIFY(!flag);
    QVERIFY(prefs_.sensflag);
    QVERIFY(read_file(path("halveron.ini")).find("sensflag=T\n") != std::string::npos);
    QCOMPARE(QString::fromStdString(read_file(path("river.sen"))),
             QString::fromStdString(row("COXY", {10.0, -10.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}) +
                         row("TEMP", {-2.5, 2.0, 3.0, 4.0, 0.0, 0.0, 0.0, 0.0}) +
                         row("SEDI", {0.0, 10.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0})));
  }

  void ok_with_no_rows_writes_one_blank_line_and_reports_unknown_codes() {
    write_file(path("river.sen"), row("COXY", {10}));
    auto c = context();
    QVERIFY(run(c, [](shell::SensitivityDialog& d) {
      press(d, 1088);
      press(d, 1);
    }));
    QCOMPARE(read_file(path("river.sen")), std::string(" \n"));

    // This run opens on the blank file left by the first one. The text is typed key by key because
    // setText would bypass an input validator: the "x" of "1x2" is dropped, leaving 12, which is
    // saved as 12.0.
    QVERIFY(run(c, [](shell::SensitivityDialog& d) {
      QTest::keyClicks(d.box(1, 0), "coxy");
      QCOMPARE(d.box(1, 0)->text(), QString("COXY"));
      QTest::keyClicks(d.box(1, 1), "1x2");  // only a number gets in
      QTest::keyClicks(d.box(2, 0), "bogus");
      press(d, 1);
    }));
    // An unknown code is reported but does not stop the save: the BOGUS row is still in the file
    // below. The name is padded to eight columns in the message.
    QCOMPARE(window_.text(), std::string(" ***** BOGUS    IS NOT A RECOGNIZABLE SENSITIVITY PARAMETER CODE\n"));
    QCOMPARE(QString::fromStdString(read_file(path("river.sen"))),
             QString::fromStdString(row("COXY", {12.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}) +
                         row("BOGUS", {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0})));
  }

  void clear_then_cancel_keeps_file_and_switch() {
    const std::string text = row("COXY", {10, -10});
    write_file(path("river.sen"), text);
    prefs_.sensflag = true;
    auto c = context();
    QVERIFY(!run(c, [](shell::SensitivityDialog& d) {
      press(d, 1088);
      QCOMPARE(shown(d, 1), QString("||"));
      control<QCheckBox>(d, 1102)->setChecked(false);
      press(d, 2);
    }));
    QCOMPARE(read_file(path("river.sen")), text);
    QVERIFY(prefs_.sensflag);
    QVERIFY(!QFile::exists(path("halveron.ini")));
  }

  void read_fills_only_the_rows_of_the_file_and_save_writes_what_is_shown() {
    write_file(path("three.sen"), row("WIDTH", {5}) + row("DEPTH", {6}) + row("REAER", {7, 8}));
    // Answers are used in order: the first goes to Read (1071), the second to Save (1070). OK
    // opens no file dialog, so two requests are expected.
    desktop_.answers = {path("three.sen").toStdString(), path("saved.sen").toStdString()};
    auto c = context();
    QVERIFY(run(c, [](shell::SensitivityDialog& d) {
      // Five rows are filled with 1 to 5 before a three-row file is read. Rows 1 to 3 are replaced
      // by WIDTH, DEPTH and REAER, while rows 4 and 5 keep SEDI with 4 and 5.
      for (int row = 1; row <= 5; ++row) {
        d.box(row, 0)->setText("SEDI");
        d.box(row, 1)->setText(QString::number(row));
      }
      press(d, 1071);
      press(d, 1070);
      press(d, 1);
    }));
    QCOMPARE(desktop_.requests.size(), std::size_t(2));
    QCOMPARE(desktop_.requests[0].title, std::string("Choose Sensitivity File"));
    QVERIFY(!desktop_.requests[0].save);
    QVERIFY(desktop_.requests[1].save);
    // Save proposes the name of the file just read, not that of the deck's own sensitivity file.
    QCOMPARE(desktop_.requests[1].initial_name, path("three.sen").toStdString());
    const std::string expected =
        row("WIDTH", {5.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}) +
        row("DEPTH", {6.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}) +
        row("REAER", {7.0, 8.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}) +
        row("SEDI", {4.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}) +
        row("SEDI", {5.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
    QCOMPARE(QString::fromStdString(read_file(path("saved.sen"))), QString::fromStdString(expected));
    QCOMPARE(read_file(path("river.sen")), expected);  // OK still writes the deck's own file
  }

  void files_that_cannot_be_written_are_reported_and_no_deck_writes_no_file() {
    // The folder "missing" is not created, so opening either file for writing fails.
    const std::string ini = path("missing/halveron.ini").toStdString();
    const std::string sen = path("missing/river.sen").toStdString();
    auto c = context();
    auto ok = [](shell::SensitivityDialog& d) {
      d.box(1, 0)->setText("COXY");
      press(d, 1);
    };
    // OK still returns true when both writes fail; the failures show only as messages, the INI
    // file's first.
    QVERIFY(run(c, ok, ini, sen));
    QCOMPARE(QString::fromStdString(window_.text()),
             QString::fromStdString(" ***** CANNOT WRITE FILE " + ini + "\n ***** CANNOT WRITE FILE " + sen + "\n"));

    // With an empty path the INI file is still written, and a message takes the place of the
    // sensitivity file. The earlier two messages are gone because OK clears the window before it
    // reports.
    QVERIFY(run(c, ok, this->ini(), ""));  // no deck loaded
    QCOMPARE(window_.text(), std::string("NO FILE HAS BEEN LOADED\n"));
    QVERIFY(prefs_.sensflag == false && QFile::exists(path("halveron.ini")));
  }

  void never_writes_over_the_loaded_deck() {
    const std::string deck = "TITLE\n" + row("COXY", {10});
    write_file(path("river.sen"), deck);
    desktop_.answers = {sen()};
    // Here the loaded deck and the sensitivity file are the same path, so both ways of writing,
    // Save and OK, would hit the deck. Its TITLE line would be lost if either went through.
    auto c = context(sen());
    QVERIFY(run(c, [](shell::SensitivityDialog& d) {
      d.box(1, 0)->setText("COXY");
      press(d, 1070);  // Save onto the deck
      press(d, 1);     // OK onto the deck
    }));
    QCOMPARE(read_file(path("river.sen")), deck);
    const std::string refused = " ***** INPUT FILE WOULD BE OVERWRITTEN: " + sen() + "\n";
    QCOMPARE(window_.text(), refused);  // OK clears the window first
  }
};

// Defines a static object whose constructor adds the class to the shared list before main()
// starts, so a class without such a line is not run. Within this file the order of the lines is
// the order of the runs.
HALVERON_DESKTOP_TEST(PreferencesDialogTest)
HALVERON_DESKTOP_TEST(SensitivityDialogTest)
#include "dialogs_test.moc"
