// Runs every desktop test class in one process with one QApplication.

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "desktop_test_registry.h"
#include "fit/solver_backend.h"
#include "desktop_test_support.h"

namespace halveron::testing {

void write_file(const QString& path, const std::string& text) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(text.data(), static_cast<qint64>(text.size()));
}

std::string read_file(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

std::vector<TestFactory>& test_classes() {
  static std::vector<TestFactory> classes;
  return classes;
}

}  // namespace halveron::testing

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  halveron::engine::use_fit_backend(&halveron::fit::solver_backend());
  // The window placement the program remembers goes to a folder of the test run.
  QTemporaryDir settings;
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
  int failures = 0;
  for (const auto& make : halveron::testing::test_classes()) {
    std::unique_ptr<QObject> test = make();
    failures += QTest::qExec(test.get(), argc, argv);
  }
  return failures == 0 ? 0 : 1;
}
