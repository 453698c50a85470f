#pragma once
// Shared helpers of the desktop tests: a scripted stand-in for the operating system's
// dialogs and processes, a temporary working folder, and a way to answer modal dialogs.

#include <QApplication>
#include <QDir>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_services.h"

namespace halveron::testing {

// Answers file dialogs from a queue and records what was asked and launched.
class ScriptedDesktop : public platform::DesktopServices {
 public:
  struct Launch {
    std::string program;
    std::vector<std::string> arguments;
  };
  std::deque<std::optional<std::string>> answers;  // nullopt = Cancel
  std::vector<platform::FileDialogRequest> requests;
  std::vector<Launch> launches;
  std::vector<std::string> opened;
  bool programs_start = true;
  bool default_application_opens = true;
  int prints = 0;
  int abouts = 0;

  std::optional<std::string> choose_file(QWidget*, const platform::FileDialogRequest& request) override {
    requests.push_back(request);
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
  bool run_and_wait(const std::string& program, const std::vector<std::string>& arguments) override {
    launches.push_back({program, arguments});
    return programs_start;
  }
  bool open_with_default_application(const std::string& path) override {
    opened.push_back(path);
    return default_application_opens;
  }
  void print(QWidget*, const QImage&) override { ++prints; }
  void about(QWidget*, const std::string&, const std::string&) override { ++abouts; }
  // Questions asked, answered from a queue (no answer left: No).
  std::vector<std::string> questions;
  std::deque<bool> confirmations;
  bool confirm(QWidget*, const std::string&, const std::string& question) override {
    questions.push_back(question);
    if (confirmations.empty()) return false;
    const bool yes = confirmations.front();
    confirmations.pop_front();
    return yes;
  }
};

// Polls until a modal dialog is up, then runs `answer` on it.
inline void answer_modal(const std::function<void(QWidget&)>& answer) {
  if (QWidget* modal = QApplication::activeModalWidget()) {
    answer(*modal);
    return;
  }
  QTimer::singleShot(10, [answer] { answer_modal(answer); });
}

// Runs `answer` on the modal dialog as soon as it is up (queued, so it runs inside exec()).
inline void when_modal(std::function<void(QWidget&)> answer) {
  QTimer::singleShot(0, [answer = std::move(answer)] { answer_modal(answer); });
}

// A control of a dialog by its id.
template <class Widget>
Widget* control(QWidget& dialog, int id) {
  return dialog.findChild<Widget*>(QStringLiteral("id%1").arg(id));
}

// Writes `text` to `path`.
void write_file(const QString& path, const std::string& text);
std::string read_file(const QString& path);

}  // namespace halveron::testing
