#include "shell/editor_commands.h"

#include <QProcess>
#include <QString>

#include "records/record.h"

namespace halveron::shell {

EditorLaunch editor_launch(const std::string& editor, const std::string& path) {
  const QStringList words = QProcess::splitCommand(QString::fromStdString(std::string(records::trimmed(editor))));
  EditorLaunch launch;
  if (!words.isEmpty()) launch.program = words.first().toStdString();
  for (qsizetype i = 1; i < words.size(); ++i) launch.arguments.push_back(words[i].toStdString());
  launch.arguments.emplace_back(records::trimmed(path));
  return launch;
}

void open_in_editor(platform::DesktopServices& desktop, model::MessageSink& window, const std::string& editor,
                    const std::string& path) {
  const EditorLaunch launch = editor_launch(editor, path);
  if (!launch.program.empty() && desktop.run_and_wait(launch.program, launch.arguments)) return;
  static const auto& L = records::layout("(' ***** EDITOR COULD NOT BE STARTED: ',A)");
  window.line(records::trimmed(records::write_internal(L, {std::string_view(records::trimmed(editor))}, 300)));
  desktop.open_with_default_application(std::string(records::trimmed(path)));
}

}  // namespace halveron::shell
