// The plot window's button bar on its own: which buttons a run allows, and the set stepping.

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "desktop_test_registry.h"
#include "desktop_test_support.h"
#include "shell/plot_toolbar.h"
#include "shell/plot_window.h"

using namespace halveron;

namespace {

// The order matters: the first test walks this array to collect the enabled ids and compares the
// result as a sequence, so each expected list must follow this order and not the numeric one, as
// in 1004, 1040, 1037, 1036, 1007.
constexpr int kConstituents[] = {1010, 1035, 1005, 1004, 1040, 1037, 1036, 1007, 1008, 1009, 1011, 1006};
// These ids must be enabled whatever the flags, even in a run that solved ammonia alone.
constexpr int kAlways[] = {1027, 1052, 1062, 1053, 1054, 1055, 1056, 1057, 1059, 1058, 1060, 1061};

// Each flag is used directly as an index into `modelled`, with no range check, so it must be
// non-negative and below that container's size. The callbacks stay unset; a test that needs one
// assigns it before the source goes to the window.
shell::PlotSource source(std::initializer_list<int> flags, bool sensflag, int sets) {
  shell::PlotSource s;
  for (int f : flags) s.modelled[static_cast<std::size_t>(f)] = true;
  s.sensflag = sensflag;
  s.sets = sets;
  return s;
}

}  // namespace

// Qt Test runs each private slot as a test of its own. Every slot builds its own desktop and
// windows, so no state passes between them, and declares the desktop first so that it outlives the
// windows given a reference to it.
class PlotWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void buttons_follow_what_the_run_solved() {
    struct Case {
      // An initializer_list does not own its elements. They live as long as `cases` because the
      // list is initialised in place there; a Case returned from a function would be left pointing
      // at dead storage.
      std::initializer_list<int> flags;
      bool sensflag;
      int sets;
      std::vector<int> constituents;  // enabled ones
      bool plus;
    } cases[] = {
        {{5, 6}, false, 0, {1010, 1035}, false},                 // DO and CBOD only, sensitivity off
        {{5, 6}, true, 1, {1010, 1035}, false},                  // one set: nothing to step to
        {{9}, true, 3, {1040}, true},                            // ammonia without nitrate: no Total N
        {{9, 10, 1, 2}, true, 2, {1004, 1040, 1037, 1036, 1007}, true},
    };
    testing::ScriptedDesktop desktop;
    for (const Case& c : cases) {
      shell::PlotWindow plot(desktop, source(c.flags, c.sensflag, c.sets));
      std::vector<int> enabled;
      for (int id : kConstituents)
        if (plot.button(id)->isEnabled()) enabled.push_back(id);
      QCOMPARE(enabled, c.constituents);
      for (int id : kAlways) QVERIFY(plot.button(id)->isEnabled());
      // Stepping forward needs both sensitivity and a second set: sets = 1 leaves 1051 disabled,
      // sets = 2 enables it.
      QCOMPARE(plot.button(1051)->isEnabled(), c.plus);
      // A new window stands at the first set, so there is nothing to step back to even with three
      // sets.
      QVERIFY(!plot.button(1063)->isEnabled());
    }
  }

  void every_quantity_button_draws_the_record_of_its_caption() {
    testing::ScriptedDesktop desktop;
    std::vector<int> drawn;
    // Record 11 is not among the flags: Total N is enabled because both 9 and 10 are.
    shell::PlotSource s = source({1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 13}, false, 0);
    s.draw = [&drawn](graphics::DrawingSurface&, int plotpar) { drawn.push_back(plotpar); };
    shell::PlotWindow plot(desktop, std::move(s));
    plot.resize(800, 600);
    const std::pair<const char*, int> buttons[] = {
        {"D.O.", 5},       {"CBOD", 6},          {"NBOD", 8},           {"Temp", 1},         {"NH3-N", 9},
        {"NO3-N", 10},     {"Total N", 11},      {"Salinity", 2},       {"TDS", 3},          {"Chlorides", 12},
        {"Sulfates", 13},  {"Conserv", 4},       {"Flow", 31},          {"Depth", 33},       {"Width", 34},
        {"Adv Velocity", 35}, {"Mean Velocity", 36}, {"Travel Time", 38}, {"Dispersion", 32}, {"Reaeration", 21},
        {"SOD", 24}};
    for (const auto& [caption, record] : buttons) {
      QPushButton* button = nullptr;
      for (QPushButton* b : plot.findChildren<QPushButton*>())
        if (b->text() == QString::fromLatin1(caption)) button = b;
      // A failed check returns from the slot, so the click below is never reached with a null
      // button.
      QVERIFY2(button != nullptr && button->isEnabled(), caption);
      button->click();
      // Checks the window's own state and what reached the draw callback; only the last draw
      // counts, so extra redraws do no harm.
      QVERIFY2(plot.plotpar() == record && drawn.back() == record, caption);
    }
  }

  void quantity_buttons_choose_the_record_and_sets_step_within_bounds() {
    testing::ScriptedDesktop desktop;
    std::vector<int> drawn, selected;
    shell::PlotSource s = source({5}, true, 2);
    s.draw = [&drawn](graphics::DrawingSurface&, int plotpar) { drawn.push_back(plotpar); };
    s.select_set = [&selected](int set) { selected.push_back(set); };
    shell::PlotWindow plot(desktop, std::move(s));
    plot.resize(800, 600);
    // Drops whatever construction and resizing drew, so that the checks below see only what the
    // presses caused.
    drawn.clear();
    // Only flag 5 is set, yet 1004 and 1036 are expected to draw records 1 and 11: `press_button`
    // goes by the id, whether or not the run modelled the quantity.
    const std::pair<int, int> records[] = {{1004, 1}, {1036, 11}, {1053, 31}, {1060, 21}, {1061, 24}, {1059, 38}};
    for (auto [id, record] : records) {
      plot.press_button(id);
      QCOMPARE(plot.plotpar(), record);
      QCOMPARE(drawn.back(), record);
    }
    plot.press_button(1051);
    plot.press_button(1051);  // already at the last set
    plot.press_button(1063);
    plot.press_button(1063);  // already at the first
    // The set is clamped, not ignored: from set 1 the presses give 2, 2 again at the upper bound,
    // then 1, and 1 again at the lower. The callback is called for all four.
    QCOMPARE(selected, (std::vector<int>{2, 2, 1, 1}));
    QVERIFY(plot.button(1051)->isEnabled() && !plot.button(1063)->isEnabled());
    QCOMPARE(drawn.back(), 38);  // stepping redraws the quantity shown
    plot.press_button(9999);            // an id of no button does nothing
    QVERIFY(plot.open());
    plot.press_button(1027);
    QVERIFY(!plot.open());
  }

  // At a laptop's sizes every control is on the bar, whole and inside the window, or in the
  // More menu, whose entry does what the control does; the record shown is the pressed one.
  void every_control_is_reachable_at_laptop_sizes() {
    testing::ScriptedDesktop desktop;
    for (const QSize size : {QSize(1280, 720), QSize(1024, 600), QSize(640, 480)}) {
      std::vector<int> drawn;
      shell::PlotSource s = source({1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 13}, true, 2);
      s.draw = [&drawn](graphics::DrawingSurface&, int plotpar) { drawn.push_back(plotpar); };
      s.views = {"reach MAIN", "reach MILL", "path from MILL to the outlet"};
      s.select_view = [](int) { return std::array<bool, 14>{}; };
      shell::PlotWindow plot(desktop, std::move(s));
      plot.resize(size);
      plot.show();
      QVERIFY(QTest::qWaitForWindowExposed(&plot));
      shell::PlotToolbar& bar = *plot.toolbar();
      // The menu's entries are read just after this call, so that they match the layout at the
      // present size.
      bar.fill_menu();
      const QList<QAction*> entries = bar.more()->menu()->actions();
      std::vector<QWidget*> controls;
      for (QPushButton* b : bar.findChildren<QPushButton*>()) controls.push_back(b);
      controls.push_back(plot.findChild<QComboBox*>("views"));
      QVERIFY(controls.size() == 29);  // 26 of the bar, Export, Fit and the graphs of a network
      for (QWidget* c : controls) {
        const QRect r(c->mapTo(&plot, QPoint(0, 0)), c->size());
        // A control cut by the window's edge does not count as on the bar, since its whole
        // rectangle must lie inside.
        const bool on_bar = c->isVisible() && plot.rect().contains(r);
        // A plain button matches an entry by object name; a control offered as a submenu matches
        // by the submenu's name.
        const bool in_menu = std::any_of(entries.begin(), entries.end(), [c](QAction* a) {
          return a->objectName() == c->objectName() || (a->menu() != nullptr && a->menu()->objectName() == c->objectName());
        });
        // Exactly one must hold: a control in neither place fails, and so does one in both.
        QVERIFY2(on_bar != in_menu, qPrintable(QString("%1 at %2x%3").arg(c->objectName()).arg(size.width()).arg(size.height())));
      }
      QVERIFY(bar.more()->isVisible() == !bar.hidden().empty());
      if (size.width() < 800) {
        // SOD is in the menu there: its entry draws record 24 and leaves SOD the pressed one.
        QAction* sod = nullptr;
        for (QAction* a : entries)
          if (a->objectName() == "id1061") sod = a;
        QVERIFY(sod != nullptr && sod->isEnabled());
        sod->trigger();
        QCOMPARE(drawn.back(), 24);
        // Filled again after the trigger, and the actions are fetched anew, so that the check mark
        // reflects the record now shown.
        bar.fill_menu();
        for (QAction* a : bar.more()->menu()->actions())
          if (a->objectName() == "id1061") QVERIFY(a->isChecked());
      }
      // The double negation means that 1010 is checked exactly when record 5 is shown. At 640 wide
      // SOD has just set record 24, so 1010 must be unchecked.
      QVERIFY(plot.button(1010)->isChecked() != (plot.plotpar() != 5));
      plot.press_button(1053);
      QVERIFY(plot.button(1053)->isChecked() && !plot.button(1010)->isChecked());
    }
  }

  // The status line holds the whole of a long read-out: it grows, the graph gives way.
  void the_status_line_is_never_cut() {
    testing::ScriptedDesktop desktop;
    shell::PlotSource s = source({5}, false, 0);
    std::string text = "Junction 25  mile 14.5  km 23.33  Dissolved Oxygen 5.67";
    // Twelve bands bring the text to about 380 characters, too long for one line at a width of
    // 1024.
    for (int k = 0; k < 12; ++k) text += " | 5-95 % band " + std::to_string(k) + " 5.1 to 6.2";
    s.readout = [text](int, double, double) { return text; };
    s.draw = [](graphics::DrawingSurface& surface, int) {  // a frame over the whole picture
      surface.set_window(0, 0, 1, 1);
      surface.rectangle(0, 0, 1, 1);
    };
    shell::PlotWindow plot(desktop, std::move(s));
    plot.resize(1024, 600);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    // Taken before the read-out is shown, as the baseline for the last check; taken later, it
    // would already include the shrinking.
    const QRect graph = plot.graph_rect();
    const QString shown = plot.readout_at(graph.center());
    QCOMPARE(shown.toStdString(), text);
    auto* line = plot.findChild<QLabel*>("readout");
    // `heightForWidth` gives the height the wrapped text needs at the label's present width, so a
    // smaller label would cut lines off.
    QVERIFY(line->height() >= line->heightForWidth(line->width()));
    QVERIFY(line->geometry().bottom() < plot.height() && line->y() >= plot.graph_rect().bottom());
    QVERIFY(plot.graph_rect().height() < graph.height());
  }
};

HALVERON_DESKTOP_TEST(PlotWindowTest)
#include "plot_window_test.moc"
