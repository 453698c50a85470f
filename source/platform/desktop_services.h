#pragma once
// What the desktop shell asks of the operating system besides files: the standard
// file dialogs, starting an external program and waiting for it, the desktop's
// default application for a file, the print dialog and the About box. Tests put a
// scripted implementation in place of the Qt one.

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QImage;
class QWidget;

namespace halveron::platform {

struct FileFilter {
  std::string text;      // shown text, for example ".DAT files"
  std::string patterns;  // patterns separated by ';', for example "*.dat;*.f"
};

struct FileDialogRequest {
  std::string title;
  std::vector<FileFilter> filters;  // the first one is selected when the dialog opens
  std::string initial_name;         // shown in the file name box
  bool save = false;                // save dialog (true) or open dialog (false)
};

class DesktopServices {
 public:
  virtual ~DesktopServices() = default;

  // The chosen path, or nothing when the user cancelled. The file need not exist.
  virtual std::optional<std::string> choose_file(QWidget* owner, const FileDialogRequest& request) = 0;

  // Starts `program` with `arguments` directly, without a command interpreter, and
  // waits until it ends. False when the program could not be started.
  virtual bool run_and_wait(const std::string& program, const std::vector<std::string>& arguments) = 0;

  // Opens the file in the application the desktop associates with it.
  virtual bool open_with_default_application(const std::string& path) = 0;

  // Offers the print dialog and prints the picture scaled to the page.
  virtual void print(QWidget* owner, const QImage& picture) = 0;

  virtual void about(QWidget* owner, const std::string& title, const std::string& text) = 0;

  // Asks a yes-or-no question (replacing a file, cancelling a run); true for yes.
  virtual bool confirm(QWidget* owner, const std::string& title, const std::string& question) = 0;
};

std::unique_ptr<DesktopServices> make_qt_desktop_services();

}  // namespace halveron::platform
