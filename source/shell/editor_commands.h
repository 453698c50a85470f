#pragma once
// Opening a file in the external editor: the editor preference split into words as a
// user would quote them, the file path appended as one more argument, the program
// started directly (never through a command interpreter) and waited for.

#include <string>
#include <string_view>
#include <vector>

#include "model/run.h"
#include "platform/desktop_services.h"

namespace halveron::shell {

struct EditorLaunch {
  std::string program;  // empty when the editor text holds no word
  std::vector<std::string> arguments;
};

EditorLaunch editor_launch(const std::string& editor, const std::string& path);

// Runs the editor on `path` and waits. When it cannot be started, says so in the
// main window and hands the file to the desktop's default application instead; when that
// fails too, the main window says so.
void open_in_editor(platform::DesktopServices& desktop, model::MessageSink& window, const std::string& editor,
                    const std::string& path);

// Several files in one start of the editor (a network's reports); when it cannot be started,
// each is handed to the desktop's default application, as open_in_editor does.
void open_all_in_editor(platform::DesktopServices& desktop, model::MessageSink& window, const std::string& editor,
                        const std::vector<std::string>& paths);

// An output of the execution (`what`: "OUTPUT REPORT", "SENSITIVITY TABLE") in the editor;
// one that no execution has written yet is only reported.
void view_output(platform::DesktopServices& desktop, model::MessageSink& window, const std::string& editor,
                 const std::string& path, std::string_view what);

}  // namespace halveron::shell
