// The desktop program end to end: start-up, Load, an execution with its plot window.

#include <QComboBox>
#include <QImage>
#include <QMenu>
#include <QToolButton>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include "desktop_test_registry.h"
#include "desktop_test_support.h"
#include "shell/desktop_shell.h"
#include "shell/plot_window.h"

using namespace halveron;
using testing::read_file;
using testing::ScriptedDesktop;
using testing::write_file;

namespace {

// The current directory of the test process, restored at the end of each test.
class InDirectory {
 public:
  // old_ is set in the initialiser list, before the body changes the directory, so it holds the
  // directory to go back to.
  explicit InDirectory(const QString& path) : old_(QDir::currentPath()) { QDir::setCurrent(path); }
  ~InDirectory() { QDir::setCurrent(old_); }

 private:
  QString old_;
};

// Resolves links and relative parts, so two spellings of one place compare equal, such as a
// temporary folder reached through a link. Qt returns an empty string for a path that does not
// exist, so a comparison means something only when the files are there.
QString canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

// QFile::copy does not overwrite, so the target folder must not hold these names yet; the callers
// pass a fresh temporary folder.
void copy_example(const QDir& to) {
  for (const char* name : {"cobb_river.dat", "cobb_river.sen", "cobb_river.ovl"})
    QFile::copy(QStringLiteral(HALVERON_SOURCE_DIR "/examples/") + name, to.filePath(name));
}

// Every line of the INI file but the ones that name the deck.
std::string ini_line(const std::string& ini, const std::string& key) {
  // Returns the text from the first "key=" up to its newline, which is left out, or an empty
  // string when the key is absent. The key has to be given with its padding: "editor" is written
  // with two spaces to fill eight characters, so "editor  " finds "editor  =wordpad" and plain
  // "editor" finds nothing there.
  const std::size_t at = ini.find(key + "=");
  if (at == std::string::npos) return {};
  return ini.substr(at, ini.find('\n', at) - at);
}

}  // namespace

// Qt Test runs each private slot as a test of its own. The class has no fields, so every test
// builds its own folder, scripted desktop and shell, and none may count on what another one left
// in memory.
class DesktopShellTest : public QObject {
  Q_OBJECT

 private slots:
  void first_start_without_an_ini_file() {
    QTemporaryDir start;
    // Declared after the temporary folder and so destroyed before it: the process leaves the
    // folder before it is removed. The shell puts its INI file in the current directory, so this
    // line must also come before the shell is built.
    InDirectory here(start.path());
    ScriptedDesktop desktop;
    shell::DesktopShell shell(desktop);

    // Both sides are turned into INI text, so the comparison covers whatever ini_text writes.
    QCOMPARE(shell::ini_text(shell.app().preferences), shell::ini_text(shell::Preferences{}));
    QCOMPARE(shell.app().files.filetitl, std::string("No Data File Loaded"));
    QVERIFY(shell.app().files.datafile.empty() && shell.app().files.outfile.empty());
    QCOMPARE(canonical(QString::fromStdString(shell.app().inifile)), canonical(start.filePath("halveron.ini")));
    QVERIFY(QFile::exists(start.filePath("halveron.ini")));
    // Start-up creates the INI file but writes nothing into it; the preferences in memory are the
    // defaults.
    QCOMPARE(read_file(start.filePath("halveron.ini")), std::string());
    QCOMPARE(shell.frame().main_title(), QString());
    // A status bar of the program's own (what was last run, the recent decks), not the platform's.
    QCOMPARE(shell.frame().last_run(), QString("Nothing run yet"));
    QCOMPARE(shell.frame().menuBar()->actions().size(), 10);
  }

  void load_of_a_deck_in_another_folder_then_restart() {
    QTemporaryDir start, other;
    QDir(other.path()).mkpath("rivers");
    const QString deck = other.filePath("rivers/bayou.txt");
    write_file(deck, "not read by Load\n");
    InDirectory here(start.path());
    ScriptedDesktop desktop;
    {
      // The inner block destroys this shell before the next one starts, so what the second shell
      // knows of the deck comes from what was stored, not from a shell still running.
      shell::DesktopShell shell(desktop);
      // The answers stand for what the user picks in the file dialogs, in order; nullopt is a
      // cancelled dialog.
      desktop.answers = {std::nullopt};
      shell.open_deck();  // cancelled: nothing changes
      QCOMPARE(shell.app().files.filetitl, std::string("No Data File Loaded"));
      QCOMPARE(read_file(start.filePath("halveron.ini")), std::string());

      desktop.answers = {deck.toStdString()};
      shell.open_deck();
      QCOMPARE(desktop.requests.back().title, std::string("Load Data File"));
      const shell::FileNames& f = shell.app().files;
      const QString dir = canonical(other.filePath("rivers"));
      QCOMPARE(canonical(QString::fromStdString(f.curdir)), dir);
      QCOMPARE(canonical(QDir::currentPath()), canonical(start.path()));  // the process stays where it started
      QCOMPARE(f.filetitl, std::string("bayou.txt"));
      QCOMPARE(canonical(QString::fromStdString(f.datafile)), canonical(deck));
      QCOMPARE(QString::fromStdString(f.outfile), QString::fromStdString(f.basefile) + ".out");
      QCOMPARE(QString::fromStdString(f.senfile), QString::fromStdString(f.basefile) + ".sen");
      QCOMPARE(QString::fromStdString(f.sntfile), QString::fromStdString(f.basefile) + ".snt");
      // The name x need not exist. It only makes both sides pass through absolutePath, which drops
      // the last part and does not resolve links, so the base file must already be kept under the
      // resolved folder.
      QCOMPARE(QFileInfo(QString::fromStdString(f.basefile)).absolutePath(), QFileInfo(dir + "/x").absolutePath());
      QCOMPARE(shell.frame().main_title(), QString::fromStdString(f.datafile));
      const std::string ini = read_file(start.filePath("halveron.ini"));
      QCOMPARE(ini_line(ini, "lastfile"), "lastfile=" + f.datafile);
      QCOMPARE(ini_line(ini, "editor  "), std::string("editor  =wordpad"));
    }
    QDir::setCurrent(start.path());  // (never changed by the program; set again for clarity)
    shell::DesktopShell again(desktop);  // start-up restores the deck and its folder; the INI stays
    QCOMPARE(again.app().files.filetitl, std::string("bayou.txt"));
    QCOMPARE(canonical(QString::fromStdString(again.app().files.curdir)), canonical(other.filePath("rivers")));
    QCOMPARE(canonical(QString::fromStdString(again.app().inifile)), canonical(start.filePath("halveron.ini")));

    // The decks loaded recently, the last first and each once, kept from one start to the next;
    // choosing one loads it as Load does.
    const QString second = other.filePath("rivers/creek.dat");
    write_file(second, "not read by Load\n");
    // With the load in the first block, the decks are opened in the order bayou, creek, bayou. The
    // list must then begin with bayou, creek: the second load of bayou moves it to the front
    // instead of adding it twice.
    desktop.answers = {second.toStdString(), deck.toStdString()};
    again.open_deck();
    again.open_deck();
    // The shell before it is still alive here, so the recent decks have to be stored when a deck
    // is loaded, not when the program ends.
    shell::DesktopShell third(desktop);
    const QStringList recent = third.frame().recent_decks();
    // A range and not exactly two, so the checks below also hold when the list carries further
    // decks after these.
    QVERIFY(recent.size() >= 2 && recent.size() <= shell::FrameWindow::kRecentDecks);
    QCOMPARE(canonical(recent[0]), canonical(deck));
    QCOMPARE(canonical(recent[1]), canonical(second));
    QCOMPARE(recent.count(recent[0]), 1);
    QMenu* menu = third.frame().recent_button().menu();
    QCOMPARE(menu->actions().size(), recent.size());
    // Entry 1 is creek.dat, as the menu follows the order of the list. Both scripted answers are
    // used up by now, so this load takes its name from the menu entry and not from a dialog. It
    // also moves creek.dat to the front.
    menu->actions()[1]->trigger();
    QCOMPARE(third.app().files.filetitl, std::string("creek.dat"));
    QCOMPARE(canonical(third.frame().recent_decks().front()), canonical(second));
  }

  void edit_and_view_commands_open_their_files() {
    QTemporaryDir start;
    InDirectory here(start.path());
    ScriptedDesktop desktop;
    // Written before the shell is built, because start-up reads it. The quotes keep the space
    // inside the program name; what follows them becomes the leading argument of each launch.
    write_file(start.filePath("halveron.ini"), "editor  =\"/opt/my ed\" -x\n");
    shell::DesktopShell shell(desktop);
    shell.edit_deck();  // no deck: the editor gets an empty name
    // Two answers for two dialogs: the first goes to Load, the second to the overlay choice of
    // edit_measured_data. The deck is given without an extension, and the editor is expected to
    // get it with .dat added.
    desktop.answers = {start.filePath("deck").toStdString(), start.filePath("marks.ovl").toStdString()};
    shell.open_deck();
    shell.edit_deck();
    shell.edit_measured_data();
    const std::string base = shell.app().files.basefile;
    // The two outputs must exist before they are viewed; otherwise the commands write a message in
    // the main window and launch nothing.
    write_file(QString::fromStdString(base + ".out"), "report\n");
    write_file(QString::fromStdString(base + ".snt"), "table\n");
    shell.show_report();
    shell.view_sensitivity_table();
    const std::vector<std::vector<std::string>> expected = {
        {"-x", ""}, {"-x", base + ".dat"}, {"-x", start.filePath("marks.ovl").toStdString()},
        {"-x", base + ".out"}, {"-x", base + ".snt"}};
    QCOMPARE(desktop.launches.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      QCOMPARE(desktop.launches[i].program, std::string("/opt/my ed"));
      QCOMPARE(desktop.launches[i].arguments, expected[i]);
    }
    QCOMPARE(desktop.requests[1].title, std::string("Choose Overlay File"));
    // Request 0 was the Load dialog, so request 1 belongs to the overlay file.
    QCOMPARE(desktop.requests[1].initial_name, std::string());  // no overlay file chosen before
  }

  void the_window_opens_large_enough_and_where_it_was_left() {
    // These settings belong to the user and outlive the test, so a geometry kept from an earlier
    // run would replace the default size checked below. The temporary object writes the cleared
    // state when it is destroyed at the end of the statement.
    QSettings(QSettings::IniFormat, QSettings::UserScope, "HALVERON", "desktop").clear();
    QTemporaryDir start;
    InDirectory here(start.path());
    ScriptedDesktop desktop;
    QRect left_at;
    {
      shell::DesktopShell shell(desktop);
      shell.frame().show();
      const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
      // The lower bound shrinks with the screen: with 800 by 600 available the window must be at
      // least 800 by 600, with 1920 by 1040 at least 960 by 640.
      QVERIFY(shell.frame().width() >= std::min(room.width(), 960));
      QVERIFY(shell.frame().height() >= std::min(room.height(), 640));
      QVERIFY(shell.frame().menuBar()->width() >= shell.frame().menuBar()->sizeHint().width());  // no entry hidden
      shell.frame().setGeometry(40, 30, 700, 500);
      // Read back rather than assumed, since the window system may adjust what was asked for.
      left_at = shell.frame().geometry();
      shell.exit();
    }
    // The window's place must be stored outside the INI file. No INI file at all also passes; the
    // existence test comes first so that a file is read only when there is one.
    QVERIFY(!QFile::exists(start.filePath("halveron.ini")) ||
            read_file(start.filePath("halveron.ini")).find("geometry") == std::string::npos);
    shell::DesktopShell again(desktop);
    again.frame().show();
    QCOMPARE(again.frame().geometry().size(), left_at.size());
    QCOMPARE(again.frame().geometry().topLeft(), left_at.topLeft());
  }

  void viewing_an_output_not_written_yet_says_so() {
    QTemporaryDir start;
    InDirectory here(start.path());
    ScriptedDesktop desktop;
    shell::DesktopShell shell(desktop);
    shell.view_sensitivity_table();
    QCOMPARE(shell.frame().text_window().toPlainText(), QStringLiteral("NO FILE HAS BEEN LOADED"));
    // No such file is written in this test, yet the load sets the base name from which the two
    // output names are built.
    desktop.answers = {start.filePath("deck.dat").toStdString()};
    shell.open_deck();
    const std::string base = shell.app().files.basefile;
    shell.view_sensitivity_table();
    shell.show_report();
    // The whole text is compared, so the earlier message must be gone after the load and the
    // second message must follow the first.
    QCOMPARE(shell.frame().text_window().toPlainText().toStdString(),
             " ***** THERE IS NO SENSITIVITY TABLE YET: " + base + ".snt\n ***** THERE IS NO OUTPUT REPORT YET: " + base +
                 ".out");
    QVERIFY(desktop.launches.empty());
    QVERIFY(desktop.opened.empty());
  }

  // Load checks the deck: a summary and the first findings in the main window, the whole list
  // in a file of the program's own (never in the deck's folder), shown by View > Check Findings.
  void load_shows_the_checks_findings() {
    QTemporaryDir start;
    copy_example(QDir(start.path()));
    // Both replacements keep the length, so no other column or line moves. The first makes an
    // unknown code, the error; the second changes only the four letters of FIXE and leaves its
    // padding, the warning. If the example lost either code, find would return npos and replace
    // would throw.
    std::string deck = read_file(start.filePath("cobb_river.dat"));
    deck.replace(deck.find("C-REAER "), 8, "C-REAR  ");
    deck.replace(deck.find("FIXE    "), 4, "fixe");
    write_file(start.filePath("cobb_river.dat"), deck);
    // Taken after the deck is rewritten and before the shell starts, so any further file in the
    // folder comes from the program.
    const QStringList before = QDir(start.path()).entryList(QDir::Files);
    InDirectory here(start.path());
    ScriptedDesktop desktop;
    // Declared outside the block so that the file can be looked for after the shell is destroyed.
    std::string findings_file;
    {
      shell::DesktopShell shell(desktop);
      shell.view_check_findings();  // nothing checked yet
      QVERIFY(shell.frame().text_window().toPlainText().contains("NO CHECK FINDINGS TO SHOW"));
      desktop.answers = {start.filePath("cobb_river.dat").toStdString()};
      shell.open_deck();
      const QString text = shell.frame().text_window().toPlainText();
      QVERIFY2(text.contains("..... DECK CHECKED: 1 ERROR, 1 WARNING (Xqt Model will stop at the first error)"), qPrintable(text));
      QVERIFY2(text.contains("cobb_river.dat:86:1: error: the data code 'C-REAR' is not known"), qPrintable(text));
      QVERIFY2(text.contains("cobb_river.dat:137:1: warning: 'fixe' is FIXE in lower case"), qPrintable(text));
      shell.view_check_findings();
      QCOMPARE(desktop.launches.size(), std::size_t(1));
      findings_file = desktop.launches[0].arguments.back();
      QVERIFY(QFileInfo(QString::fromStdString(findings_file)).fileName().startsWith("halveron-check-"));
      const std::string listed = read_file(QString::fromStdString(findings_file));
      // The marker is as long as the code it points at: one caret and five tildes for the six
      // characters of C-REAR.
      QVERIFY(listed.find("^~~~~~\n") != std::string::npos);
      QVERIFY(listed.find(": 1 error, 1 warning\n") != std::string::npos);
      // entryList sorts by name and halveron.ini comes after the cobb_river files, so appending it
      // gives the expected order.
      QCOMPARE(QDir(start.path()).entryList(QDir::Files), before + QStringList{"halveron.ini"});
    }
    QVERIFY(!QFile::exists(QString::fromStdString(findings_file)));  // removed with the program
  }

  void a_network_loads_with_its_check_and_runs_every_reach() {
    QTemporaryDir start;
    // The folders are laid out as in the examples: the network in its own folder, the single-reach
    // files one level above it.
    QDir(start.path()).mkpath("cobb_network");
    copy_example(QDir(start.path()));
    const QDir net(start.filePath("cobb_network"));
    for (const QString& name : QDir(QStringLiteral(HALVERON_SOURCE_DIR "/examples/cobb_network")).entryList(QDir::Files))
      QFile::copy(QStringLiteral(HALVERON_SOURCE_DIR "/examples/cobb_network/") + name, net.filePath(name));
    InDirectory here(start.path());
    write_file(start.filePath("halveron.ini"), "sensflag=T\n");  // the sets of cobb_river.sen in every reach
    ScriptedDesktop desktop;
    shell::DesktopShell shell(desktop);
    desktop.answers = {net.filePath("cobb_river.net").toStdString()};
    shell.open_deck();
    shell.frame().show();
    QString text = shell.frame().text_window().toPlainText();
    QVERIFY2(text.contains("..... DECK CHECKED: 0 ERRORS, 0 WARNINGS"), qPrintable(text));
    QVERIFY2(text.contains("cobb_main.dat:122:1: note: this card stands for tributary MILL"), qPrintable(text));
    // The plot window offers each reach and each path to the outlet, the outlet's graph first.
    QStringList views;
    // The starting values are ones the checks reject, so the test fails if the timer's function
    // never runs or finds no plot window.
    int first = -1;
    bool path_drawn = false, reach_drawn = false, path_steps_sets = false;
    // execute_deck does not return while the plot window is open, so the clicks are queued
    // beforehand and run from the event loop inside that call. The locals captured by reference
    // are still alive then.
    QTimer::singleShot(0, [&] {
      auto* plot = shell.frame().findChild<shell::PlotWindow*>();
      auto* choice = plot == nullptr ? nullptr : plot->findChild<QComboBox*>("views");
      if (choice == nullptr) return;
      for (int k = 0; k < choice->count(); ++k) views << choice->itemText(k);
      first = choice->currentIndex();
      const QImage outlet = plot->picture();
      choice->setCurrentIndex(choice->findText("path from MILL to the outlet"));
      const QImage path = plot->picture();
      path_drawn = !path.isNull() && path != outlet;
      // The path steps through the sensitivity sets as a reach does.
      plot->button(1051)->click();
      path_steps_sets = plot->senscurv() == 2 && plot->picture() != path && plot->button(1063)->isEnabled();
      // Goes back to the first set, at which the outlet and path pictures were taken, so the next
      // comparison turns on the chosen view and not on the set.
      plot->button(1063)->click();
      choice->setCurrentIndex(choice->findText("reach CEDAR"));
      reach_drawn = plot->picture() != path && plot->picture() != outlet;
      plot->button(1027)->click();
    });
    shell.execute_deck();
    QCOMPARE(views, QStringList({"reach COBB", "reach MILL", "reach CEDAR", "path from MILL to the outlet",
                                 "path from CEDAR to the outlet"}));
    QCOMPARE(first, 0);
    QVERIFY(path_drawn);
    QVERIFY(path_steps_sets);
    QVERIFY(reach_drawn);
    text = shell.frame().text_window().toPlainText();
    QVERIFY2(text.contains("..... REACH MILL: " + net.filePath("mill_creek.dat")), qPrintable(text));
    QVERIFY2(text.contains("SYSTEM MINIMUM DO 4.67 MG/L IN REACH COBB AT RIVER MILE 9.00"), qPrintable(text));
    for (const char* report : {"cobb_main.out", "mill_creek.out", "cedar_run.out"}) QVERIFY(net.exists(report));
    QVERIFY(shell.app().execution && shell.app().execution->base_ok());  // the outlet's, for the views
    QCOMPARE(shell.app().execution->files.datafile, net.filePath("cobb_main.dat").toStdString());
    QVERIFY(shell.frame().last_run().startsWith("Xqt Model of " + net.filePath("cobb_river.net") + " at "));
    QVERIFY2(shell.frame().last_run().endsWith(": wrote cobb_main.out, mill_creek.out, cedar_run.out"), qPrintable(shell.frame().last_run()));
    // View > Output Reports: every reach's report in one start of the editor, the network having none.
    desktop.launches.clear();
    shell.show_report();
    QCOMPARE(desktop.launches.size(), std::size_t{1});
    // Only the last three arguments are the reports, as the editor's own arguments may stand
    // before them. They are sorted because the order in which the reaches are passed is not part
    // of the check.
    std::vector<std::string> reports(desktop.launches[0].arguments.end() - 3, desktop.launches[0].arguments.end());
    std::sort(reports.begin(), reports.end());
    QCOMPARE(reports, (std::vector<std::string>{net.filePath("cedar_run.out").toStdString(), net.filePath("cobb_main.out").toStdString(),
                                                net.filePath("mill_creek.out").toStdString()}));
  }

  void execution_opens_the_plot_window_and_keeps_or_deletes_plot_files() {
    // The same run without and with plotflag, each in a fresh folder, so files kept by one pass
    // cannot satisfy the other.
    for (const bool plotflag : {false, true}) {
      QTemporaryDir start;
      copy_example(QDir(start.path()));
      InDirectory here(start.path());
      write_file(start.filePath("halveron.ini"), std::string("sensflag=T\n") + (plotflag ? "plotflag=T\n" : ""));
      ScriptedDesktop desktop;
      shell::DesktopShell shell(desktop);
      desktop.answers = {start.filePath("cobb_river.dat").toStdString()};
      shell.open_deck();
      shell.frame().show();

      struct Seen {
        bool shown = false;
        QString title;
        std::vector<int> enabled_quantities;
        // Each flag starts at the value its check rejects, hence true for minus and plus_at_end; a
        // function that returns early therefore fails the test.
        bool plus = false, minus = true, plus_at_end = true, minus_back = false;
        int sets_seen = 0;
        QImage first_capture, second_capture;
        bool filled = false, bar_above_graph = false;
        bool still_open_after_double_click = false;
        bool set_changes_graph = false;
      } seen;
      QTimer::singleShot(0, [&] {
        auto* plot = shell.frame().findChild<shell::PlotWindow*>();
        if (plot == nullptr) return;
        seen.shown = plot->isVisible();
        seen.title = shell.frame().windowTitle();
        // The order of the numbers matters: the enabled ones are compared as a list with one built
        // from the flags table below, which has to keep the same order.
        for (int id : {1010, 1035, 1005, 1004, 1040, 1037, 1036, 1007, 1008, 1009, 1011, 1006})
          if (plot->button(id)->isEnabled()) seen.enabled_quantities.push_back(id);
        seen.plus = plot->button(1051)->isEnabled();
        seen.minus = plot->button(1063)->isEnabled();
        seen.filled = plot->isVisible() && plot->size() == shell.frame().centralWidget()->size();
        // The picture fills the lower part of the window, so the button must end above it. With a
        // window 600 high and a picture 560 high, bottom() may be at most 40.
        seen.bar_above_graph = plot->button(1027)->geometry().bottom() < plot->height() - plot->picture().height() + 1;
        const QImage set_one = plot->picture();
        plot->button(1051)->click();
        seen.set_changes_graph = plot->picture() != set_one;  // the next set's curves were read
        // The second step on: from set 1 through 2 to 3, the last, where button 1051 must be
        // disabled. One click on 1063 then gives set 2 and enables 1051 again.
        plot->button(1051)->click();
        seen.sets_seen = plot->senscurv();
        seen.plus_at_end = plot->button(1051)->isEnabled();
        plot->button(1063)->click();
        seen.minus_back = plot->senscurv() == 2 && plot->button(1051)->isEnabled();
        plot->button(1004)->click();  // Temp
        plot->button(1062)->click();
        // QImage reads the file at once, so this capture stays in memory when the next one
        // overwrites image.bmp. The name is relative and resolves in the test's folder.
        seen.first_capture = QImage("image.bmp");
        plot->button(1053)->click();  // Flow
        plot->button(1062)->click();
        seen.second_capture = QImage("image.bmp");
        // In the main window a double click ends the program; in the plot window it must not.
        QTest::mouseDClick(plot, Qt::LeftButton);
        seen.still_open_after_double_click = plot->open() && !shell.ended();
        plot->button(1052)->click();
        // This click has to come last: it lets execute_deck return, and the checks below run only
        // after that.
        plot->button(1027)->click();
      });
      shell.execute_deck();
      QVERIFY2(shell.frame().last_run().endsWith(": wrote cobb_river.out, cobb_river.snt"), qPrintable(shell.frame().last_run()));

      QVERIFY(seen.shown);
      // While the plot is open the title carries the bare file name; once it is closed it carries
      // the full path, as checked further down.
      QCOMPARE(seen.title, QString("cobb_river.dat - HALVERON"));
      std::vector<int> expected;
      const auto& m = shell.app().execution->runs.front().result.modelled;
      // Pairs a button with the index of its entry in the modelled flags of the first run. Index 0
      // is a marker and not an entry: button 1036 needs both entries 9 and 10, which buttons 1040
      // and 1037 need singly. If 9 is set and 10 is not, 1040 is expected and 1036 is not.
      const std::pair<int, int> flags[] = {{1010, 5}, {1035, 6}, {1005, 8}, {1004, 1}, {1040, 9}, {1037, 10},
                                           {1036, 0}, {1007, 2}, {1008, 3}, {1009, 12}, {1011, 13}, {1006, 4}};
      for (auto [id, flag] : flags)
        if (flag == 0 ? m[9] && m[10] : m[flag]) expected.push_back(id);
      // Without this check, two empty lists would compare equal and prove nothing.
      QVERIFY(!expected.empty());
      QCOMPARE(seen.enabled_quantities, expected);
      QVERIFY(seen.plus && !seen.minus);
      QCOMPARE(seen.sets_seen, 3);
      QVERIFY(seen.set_changes_graph);
      QVERIFY(!seen.plus_at_end);
      QVERIFY(seen.minus_back);
      QVERIFY(seen.filled);
      QVERIFY(seen.bar_above_graph);
      QVERIFY(!seen.first_capture.isNull() && !seen.second_capture.isNull());
      QVERIFY(seen.first_capture != seen.second_capture);
      QCOMPARE(QImage(start.filePath("image.bmp")), seen.second_capture);
      // A BMP file begins with the letters BM, so this checks the format written, whatever the
      // extension says.
      QCOMPARE(read_file(start.filePath("image.bmp")).substr(0, 2), std::string("BM"));
      QVERIFY(seen.still_open_after_double_click);
      QCOMPARE(desktop.prints, 1);
      QCOMPARE(shell.frame().windowTitle(), QString::fromStdString(shell.app().files.datafile) + " - HALVERON");
      QVERIFY(shell.frame().menuBar()->isEnabled());

      const QString text = shell.frame().text_window().toPlainText();
      QVERIFY2(text.contains("EXECUTION TERMINATED NORMALLY"), qPrintable(text));
      // The working plot files must be gone in both passes; those named after the deck stay
      // exactly when plotflag is set.
      QVERIFY(!QFile::exists("plotfile.pb1") && !QFile::exists("plotfile.ps1"));
      QCOMPARE(QFile::exists("cobb_river.pb1"), plotflag);
      QCOMPARE(QFile::exists("cobb_river.ps1"), plotflag);
    }
  }

  void halveron_without_arguments_starts_the_desktop_program() {
    QTemporaryDir start;
    QProcess program;
    // The child process gets its own working directory, so the test process need not change its
    // own. The offscreen platform lets it start without a display.
    program.setWorkingDirectory(start.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.start(HALVERON_BINARY, {});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(start.filePath("halveron.ini")), 20000);  // start-up ran
    QVERIFY(program.state() == QProcess::Running);  // and it waits for the user, not printing a usage
    // Nobody is there to close the window, so the process is killed; waiting for its end comes
    // before the temporary folder is removed.
    program.kill();
    program.waitForFinished();
  }

  void double_click_in_the_main_window_ends_the_program() {
    QTemporaryDir start;
    InDirectory here(start.path());
    ScriptedDesktop desktop;
    shell::DesktopShell shell(desktop);
    shell.frame().show();
    // The spy must be connected before the click, or the signal would go uncounted.
    QSignalSpy ends(&shell, &shell::DesktopShell::end_requested);
    // A scrolling text widget receives its mouse events through its viewport, so the click is sent
    // there and not to the widget itself.
    QTest::mouseDClick(shell.frame().text_window().viewport(), Qt::LeftButton);
    QCOMPARE(ends.count(), 1);
    QVERIFY(shell.ended());
    QVERIFY(!shell.frame().isVisible());
  }
};

// The class with Q_OBJECT is declared in a source file, so its generated meta-object code has to
// be included after it, as the next line does.
HALVERON_DESKTOP_TEST(DesktopShellTest)
#include "desktop_shell_test.moc"
