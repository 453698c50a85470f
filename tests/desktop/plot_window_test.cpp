// The plot window's button bar on its own: which buttons a run allows, and the set stepping.

#include <QPushButton>
#include <QTest>

#include "desktop_test_registry.h"
#include "desktop_test_support.h"
#include "shell/plot_window.h"

using namespace halveron;

namespace {

constexpr int kConstituents[] = {1010, 1035, 1005, 1004, 1040, 1037, 1036, 1007, 1008, 1009, 1011, 1006};
constexpr int kAlways[] = {1027, 1052, 1062, 1053, 1054, 1055, 1056, 1057, 1059, 1058, 1060, 1061};

shell::PlotSource source(std::initializer_list<int> flags, bool sensflag, int sets) {
  shell::PlotSource s;
  for (int f : flags) s.modelled[static_cast<std::size_t>(f)] = true;
  s.sensflag = sensflag;
  s.sets = sets;
  return s;
}

}  // namespace

class PlotWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void buttons_follow_what_the_run_solved() {
    struct Case {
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
      QCOMPARE(plot.button(1051)->isEnabled(), c.plus);
      QVERIFY(!plot.button(1063)->isEnabled());
    }
  }

  void every_quantity_button_draws_the_record_of_its_caption() {
    testing::ScriptedDesktop desktop;
    std::vector<int> drawn;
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
      QVERIFY2(button != nullptr && button->isEnabled(), caption);
      button->click();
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
    drawn.clear();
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
    QCOMPARE(selected, (std::vector<int>{2, 2, 1, 1}));
    QVERIFY(plot.button(1051)->isEnabled() && !plot.button(1063)->isEnabled());
    QCOMPARE(drawn.back(), 38);  // stepping redraws the quantity shown
    plot.press_button(9999);            // an id of no button does nothing
    QVERIFY(plot.open());
    plot.press_button(1027);
    QVERIFY(!plot.open());
  }
};

HALVERON_DESKTOP_TEST(PlotWindowTest)
#include "plot_window_test.moc"
