/*
 * Starts an external editor on one or more files and waits for it, with the desktop's default
 * application as the fallback. The editor text and a path are first turned into a program and its
 * arguments, which the openers hand to the desktop services. An execution's output is checked for
 * existence before it goes the way of a single file. The openers return nothing: failures show
 * only as lines in the main window.
 */
#include "shell/editor_commands.h"

#include <QProcess>
#include <QString>
#include <filesystem>

#include "records/record.h"

namespace halveron::shell {

EditorLaunch editor_launch(const std::string& editor, const std::string& path) {
  // Quotes keep a word with spaces whole: "/opt/my ed/ed" -n with the path a.out gives the program
  // /opt/my ed/ed and the arguments -n and a.out.
  const QStringList words = QProcess::splitCommand(QString::fromStdString(std::string(records::trimmed(editor))));
  EditorLaunch launch;
  if (!words.isEmpty()) launch.program = words.first().toStdString();
  for (qsizetype i = 1; i < words.size(); ++i) launch.arguments.push_back(words[i].toStdString());
  // Added after the split, so spaces in the path cannot break it into several arguments.
  launch.arguments.emplace_back(records::trimmed(path));
  return launch;
}

void open_in_editor(platform::DesktopServices& desktop, model::MessageSink& window, const std::string& editor,
                    const std::string& path) {
  const EditorLaunch launch = editor_launch(editor, path);
  // With no program named nothing is started, and control goes straight to the message and the
  // fallback.
  if (!launch.program.empty() && desktop.run_and_wait(launch.program, launch.arguments)) return;
  static const auto& L = records::layout("(' ***** EDITOR COULD NOT BE STARTED: ',A)");
  const std::string_view name = records::trimmed(editor);
  const std::string_view named = name.empty() ? std::string_view("none chosen in Preferences") : name;
  window.line(records::trimmed(records::write_internal(L, {named}, 300)));
  const std::string file(records::trimmed(path));
  if (!desktop.open_with_default_application(file)) window.line(" ***** NO PROGRAM COULD OPEN " + file);
}

void open_all_in_editor(platform::DesktopServices& desktop, model::MessageSink& window, const std::string& editor,
                        const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  EditorLaunch launch = editor_launch(editor, paths.front());
  // The first path is already in the launch: "ed -n" with a, b and c becomes ed -n a b c.
  for (std::size_t k = 1; k < paths.size(); ++k) launch.arguments.emplace_back(records::trimmed(paths[k]));
  if (!launch.program.empty() && desktop.run_and_wait(launch.program, launch.arguments)) return;
  // Each file by itself: the editor's message once, then the default application for each.
  open_in_editor(desktop, window, editor, paths.front());
  // Starts at 1 because open_in_editor has already dealt with the first path.
  for (std::size_t k = 1; k < paths.size(); ++k) {
    const std::string file(records::trimmed(paths[k]));
    if (!desktop.open_with_default_application(file)) window.line(" ***** NO PROGRAM COULD OPEN " + file);
  }
}

void view_output(platform::DesktopServices& desktop, model::MessageSink& window, const std::string& editor,
                 const std::string& path, std::string_view what) {
  if (records::trimmed(path).empty()) {
    window.line("NO FILE HAS BEEN LOADED");
    return;
  }
  std::error_code error;
  // The error_code overload does not throw: a path that cannot be examined counts as no file.
  if (!std::filesystem::is_regular_file(std::string(records::trimmed(path)), error)) {
    window.line(" ***** THERE IS NO " + std::string(what) + " YET: " + std::string(records::trimmed(path)));
    return;
  }
  open_in_editor(desktop, window, editor, path);
}

}  // namespace halveron::shell
