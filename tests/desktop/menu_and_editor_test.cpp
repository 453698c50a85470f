// The menu bar, the shared file dialog and the external editor.

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "desktop_test_registry.h"
#include "desktop_test_support.h"
#include "model/run.h"
#include "shell/desktop_main_window.h"
#include "shell/editor_commands.h"
#include "shell/file_selection.h"
#include "shell/menu_commands.h"

using namespace halveron;
using halveron::testing::ScriptedDesktop;

// Qt Test calls each private slot without arguments as a test of its own, so helpers must not be
// declared there. The tests build their own windows and scripted desktops and share no state
// through the class.
class MenuAndEditorTest : public QObject {
  Q_OBJECT
 private slots:
  void menu_has_ten_entries_and_view_and_analyses_drop_down() {
    QMenuBar bar;
    QStringList ran;
    // Makes a command that appends its name to `ran`. The name is captured by value because the
    // inner lambda outlives the call to note(), while `ran` is held by reference and must outlive
    // the menu bar's use of the commands.
    auto note = [&ran](const char* name) { return [&ran, name] { ran << name; }; };
    // Filled by position, so the order is that of the members and not that of the menus: "gsa"
    // comes last here but fourth in the Analyses menu. A member added in the middle would shift
    // the names after it.
    shell::MenuCommands commands{note("load"),   note("edit"),  note("over"),  note("sens"), note("xqt"),
                                 note("vout"),   note("vsen"),  note("pref"),  note("about"), note("exit"),
                                 note("vchk"),   note("unc"),   note("cal"),   note("alloc"), note("check"),
                                 note("gsa")};
    shell::build_menu_bar(bar, commands);

    QStringList titles;
    for (QAction* a : bar.actions()) titles << a->text();
    QCOMPARE(titles, (QStringList{"Load", "Edit Input", "Overlays", "Sensitivity", "Xqt Model", "View",
                                  "Preferences", "About", "Exit", "Analyses"}));
    for (QAction* a : bar.actions()) {
      QVERIFY(a->isEnabled());
      // The two entries with a drop-down menu run no command when triggered themselves, which is
      // why ten entries leave just eight names in `ran`.
      QCOMPARE(a->menu() != nullptr, a->text() == "View" || a->text() == "Analyses");
      a->trigger();
    }
    QCOMPARE(ran, (QStringList{"load", "edit", "over", "sens", "xqt", "pref", "about", "exit"}));

    ran.clear();
    // Entry 5 is View and entry 9, used below, is Analyses, counted from zero in the titles
    // checked above. A new entry before them moves both.
    QMenu* view = bar.actions()[5]->menu();
    QCOMPARE(view->actions().size(), 3);
    QCOMPARE(view->actions()[0]->text(), QString("Output Reports"));
    QCOMPARE(view->actions()[1]->text(), QString("Sensitivity Table"));
    QCOMPARE(view->actions()[2]->text(), QString("Check Findings"));
    for (QAction* a : view->actions()) a->trigger();
    QCOMPARE(ran, (QStringList{"vout", "vsen", "vchk"}));

    ran.clear();
    QMenu* analyses = bar.actions()[9]->menu();
    QStringList items;
    for (QAction* a : analyses->actions()) {
      items << a->text();
      a->trigger();
    }
    QCOMPARE(items, (QStringList{"Uncertainty...", "Calibrate...", "Allocate Loads...", "Global Sensitivity...", "Check Deck"}));
    // The order of triggering, which is the order of the items: each label is thereby tied to its
    // command.
    QCOMPARE(ran, (QStringList{"unc", "cal", "alloc", "gsa", "check"}));
  }

  void file_dialog_kinds_offer_their_titles_and_filters() {
    // For kind 1 the flag picks the filter that stands first, and a flag of 7 gives the same first
    // filter as 1. The first and last filters are compared as "text|patterns".
    struct Case {
      int kind, extnflag;
      std::string title, first, last;
    } cases[] = {
        {1, 1, "Load Data File", ".TXT files|*.txt", "All files|*.*"},
        {1, 2, "Load Data File", ".DAT files|*.dat;*.f", "All files|*.*"},
        {1, 3, "Load Data File", ".IN files|*.in", "All files|*.*"},
        {1, 7, "Load Data File", ".TXT files|*.txt", "All files|*.*"},
        {2, 1, "Choose Overlay File", ".OVL Files|*.ovl;*.f", "All files|*.*"},
        {3, 2, "Choose Sensitivity File", ".SEN Files|*.sen;*.f", "All Files|*.*"},
    };
    for (const Case& c : cases) {
      const auto request = shell::file_dialog_request(c.kind, c.extnflag, shell::kOpenDialog, {});
      QCOMPARE(request.title, c.title);
      QCOMPARE(request.filters.size(), std::size_t(c.kind == 1 ? 5 : 3));  // decks: and networks
      QCOMPARE(request.filters.front().text + "|" + request.filters.front().patterns, c.first);
      QCOMPARE(request.filters.back().text + "|" + request.filters.back().patterns, c.last);
    }
  }

  // Each kind of file keeps its own last name: reading a parameter file must not make the
  // next Load offer it as a deck.
  void each_dialog_opens_with_the_last_path_of_its_own_kind() {
    ScriptedDesktop desktop;
    shell::FileDialogBuffer buffer;
    std::string long_overlay(80, 'x');
    // Both replacements keep the length: 6 characters at the front and the 4 from position 76 on.
    // The path stays 80 characters long, so a shorter fixed-size name buffer would show up as a
    // cut name.
    long_overlay.replace(0, 6, "/data/").replace(76, 4, ".ovl");
    // One answer for each dialog opened below, in order, with nullopt standing for Cancel: a save,
    // a cancelled load, an overlay, a deck, and two cancelled dialogs that are opened just to see
    // what they offer.
    desktop.answers = {std::string("/rivers/mysens"), std::nullopt, long_overlay, std::string("/rivers/bayou.txt"),
                       std::nullopt, std::nullopt};

    int kind = shell::kSensitivityFile;
    // This old name must not be offered: the first request below has an empty initial name. What a
    // dialog offers comes from the buffer and not from the caller's variable.
    std::string name = "old";
    shell::open_file_dialog(desktop, nullptr, buffer, kind, name, 1, shell::kSaveDialog);
    QCOMPARE(name, std::string("/rivers/mysens.dat"));  // typed without extension
    QCOMPARE(kind, shell::kSensitivityFile);
    QVERIFY(desktop.requests[0].save);
    QCOMPARE(desktop.requests[0].initial_name, std::string());

    // `kind` is also an output, set to 0 on Cancel, so it has to be set again before each call.
    kind = shell::kDeckFile;
    shell::open_file_dialog(desktop, nullptr, buffer, kind, name, 1, shell::kOpenDialog);
    QCOMPARE(kind, 0);  // cancelled: the name stays
    QCOMPARE(name, std::string("/rivers/mysens.dat"));
    QCOMPARE(desktop.requests[1].initial_name, std::string());  // no deck chosen yet
    QVERIFY(!desktop.requests[1].save);

    kind = shell::kOverlayFile;
    std::string overlay;
    shell::open_file_dialog(desktop, nullptr, buffer, kind, overlay, 1, shell::kOpenDialog);
    QCOMPARE(overlay, long_overlay);  // kept whole
    QCOMPARE(desktop.requests[2].initial_name, std::string());

    kind = shell::kDeckFile;
    shell::open_file_dialog(desktop, nullptr, buffer, kind, name, 1, shell::kOpenDialog);
    const struct {
      int kind;
      std::string offered;
    } next[] = {{shell::kDeckFile, "/rivers/bayou.txt"}, {shell::kSensitivityFile, "/rivers/mysens.dat"}};
    // Both dialogs are cancelled, so neither changes the remembered names. The sensitivity name is
    // still offered although an overlay and a deck were chosen after it, and it is offered with
    // the extension that was added.
    for (const auto& n : next) {
      kind = n.kind;
      shell::open_file_dialog(desktop, nullptr, buffer, kind, name, 1, shell::kOpenDialog);
      QCOMPARE(desktop.requests.back().initial_name, n.offered);
    }
  }

  // The editor setting is split at blanks, except inside double quotes, and trailing blanks add no
  // argument. The path is appended last as it stands: its blanks, quotes and semicolons do not
  // split it, and an empty path still gives one argument.
  void editor_text_is_split_and_the_path_is_one_argument() {
    struct Case {
      std::string editor, path, program;
      std::vector<std::string> arguments;
    } cases[] = {
        {"wordpad", "/r/BAYOU.TXT", "wordpad", {"/r/BAYOU.TXT"}},
        {"notepad   ", "/r/a b.txt", "notepad", {"/r/a b.txt"}},
        {"\"/opt/my editor/ed\" -n +1", "/r/x.txt", "/opt/my editor/ed", {"-n", "+1", "/r/x.txt"}},
        {"gedit", "/t/\"; touch pwned; \"$(rm x).txt", "gedit", {"/t/\"; touch pwned; \"$(rm x).txt"}},
        {"kate", "", "kate", {""}},  // no deck loaded: an empty name
    };
    for (const Case& c : cases) {
      const auto launch = shell::editor_launch(c.editor, c.path);
      QCOMPARE(launch.program, c.program);
      QCOMPARE(launch.arguments, c.arguments);
    }
  }

  void an_editor_that_cannot_start_falls_back_to_the_default_application() {
    ScriptedDesktop desktop;
    // Makes each program launch fail, so that the fallback to the default application is taken.
    // The failure is still reported in the window, even though the file does open.
    desktop.programs_start = false;
    model::CollectingSink window;
    shell::open_in_editor(desktop, window, "wordpad", "/r/BAYOU.out");
    QCOMPARE(window.text(), std::string(" ***** EDITOR COULD NOT BE STARTED: wordpad\n"));
    QCOMPARE(desktop.opened, std::vector<std::string>{"/r/BAYOU.out"});

    // Neither the editor nor the desktop can open it: the main window says so.
    window.clear();
    desktop.default_application_opens = false;
    shell::open_in_editor(desktop, window, "wordpad", "/r/BAYOU.out");
    QCOMPARE(window.text(), std::string(" ***** EDITOR COULD NOT BE STARTED: wordpad\n"
                                        " ***** NO PROGRAM COULD OPEN /r/BAYOU.out\n"));
    desktop.default_application_opens = true;
    // Cleared so that the size of 0 below shows that a working editor leaves the default
    // application alone.
    desktop.opened.clear();
    window.clear();

    desktop.programs_start = true;
    shell::open_in_editor(desktop, window, "wordpad", "/r/BAYOU.out");
    QCOMPARE(desktop.opened.size(), std::size_t(0));
    // One launch for each of the three calls: failed attempts are recorded too.
    QCOMPARE(desktop.launches.size(), std::size_t(3));
  }

  void a_real_editor_gets_a_hostile_path_as_one_argument() {
    QTemporaryDir dir;
    const QString script = dir.filePath("editor.sh");
    // The script writes each argument it gets on a line of its own into args.txt beside itself, so
    // a path that had been split would show as extra lines.
    testing::write_file(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.txt\"\n");
    // The file must be executable, or the launch fails and the fallback is tested instead.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString old = QDir::currentPath();
    // If the path were ever read by a shell, its `touch` commands would create their files in the
    // current folder. Making that the scratch folder puts them where the last two checks look.
    QDir::setCurrent(dir.path());
    const std::string hostile = dir.filePath("\"; touch pwned; \"$(touch pwned2) a.txt").toStdString();

    auto desktop = platform::make_qt_desktop_services();
    model::CollectingSink window;
    // The script's path is quoted because the setting is split at blanks. args.txt is read
    // straight after this call, so the call has to return after the editor has ended.
    shell::open_in_editor(*desktop, window, QStringLiteral("\"%1\" --wait").arg(script).toStdString(), hostile);
    // Restored before the first check, because a failing QCOMPARE leaves the function at once and
    // later tests would run in a deleted folder.
    QDir::setCurrent(old);

    QCOMPARE(window.text(), std::string());
    QCOMPARE(testing::read_file(dir.filePath("args.txt")), "--wait\n" + hostile + "\n");
    QVERIFY(!QFile::exists(dir.filePath("pwned")));
    QVERIFY(!QFile::exists(dir.filePath("pwned2")));
  }

  // Clicks given to the program's windows while the editor runs are dropped, not replayed.
  void clicks_while_the_editor_runs_are_ignored() {
    QPushButton button(QStringLiteral("Execute"));
    button.show();
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] { ++clicks; });
    // Posts the press and the release to the event queue instead of delivering them directly, so
    // that they arrive as a user's clicks do, whenever an event loop next runs.
    auto click = [&button] {
      const QPointF at(5, 5);
      QCoreApplication::postEvent(&button, new QMouseEvent(QEvent::MouseButtonPress, at, button.mapToGlobal(at),
                                                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
      QCoreApplication::postEvent(&button, new QMouseEvent(QEvent::MouseButtonRelease, at, button.mapToGlobal(at),
                                                           Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    };
    // A zero timer fires when events are next processed. Nothing processes them before
    // run_and_wait(), so the click falls inside the wait.
    QTimer::singleShot(0, click);  // runs in the first turn of the wait for the editor
    auto desktop = platform::make_qt_desktop_services();
    QVERIFY(desktop->run_and_wait("sleep", {"1"}));
    // Gives any click that was merely held back the chance to arrive. The count stays 0 only if
    // the events were thrown away.
    QCoreApplication::processEvents();
    QCOMPARE(clicks, 0);
    click();  // the same click once the editor has ended does count
    QCoreApplication::processEvents();
    QCOMPARE(clicks, 1);
  }

  void double_click_in_the_main_window_asks_to_end() {
    shell::FrameWindow frame;
    frame.show();
    // The clicks go to the viewport, the child widget that receives the mouse events of a
    // scrolling text widget. The right button must leave the count at 1.
    QSignalSpy spy(&frame.text_window(), &shell::TextWindow::double_clicked);
    QTest::mouseDClick(frame.text_window().viewport(), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QTest::mouseDClick(frame.text_window().viewport(), Qt::RightButton);
    QCOMPARE(spy.count(), 1);
  }

  void main_window_title_is_cut_to_79_characters() {
    shell::FrameWindow frame;
    // The title is 100 characters long and starts with a slash like a full path, so 21 characters
    // have to go.
    frame.set_main_title(std::string(100, 'd').replace(0, 1, "/"));
    QCOMPARE(frame.main_title().size(), 79);
  }
};

HALVERON_DESKTOP_TEST(MenuAndEditorTest)
#include "menu_and_editor_test.moc"
