#pragma once
// The file dialog of Load, Overlays and the sensitivity dialog's Read and Save. Each kind of
// file keeps its own last name, so a dialog never offers a file of another kind.

#include <array>
#include <string>

#include "platform/desktop_services.h"

namespace halveron::shell {

inline constexpr int kDeckFile = 1;
inline constexpr int kOverlayFile = 2;
inline constexpr int kSensitivityFile = 3;
inline constexpr int kOpenDialog = 0;
inline constexpr int kSaveDialog = 1;

// The last accepted path of each kind (1 deck, 2 overlay, 3 sensitivity); empty at start.
struct FileDialogBuffer {
  std::array<std::string, 4> names;
  std::string& name_of(int kind) { return names[kind >= 1 && kind <= 3 ? static_cast<std::size_t>(kind) : 0]; }
  const std::string& name_of(int kind) const {
    return names[kind >= 1 && kind <= 3 ? static_cast<std::size_t>(kind) : 0];
  }
};

// Title, filters and initial name of a dialog of `kind` (1 deck, 2 overlay, 3 sensitivity).
platform::FileDialogRequest file_dialog_request(int kind, int extnflag, int mode, const FileDialogBuffer& buffer);

// Shows the dialog. Accepted: `name` = the chosen path, whole (a cut path would name another
// file), ".dat" appended when it has no extension. Cancelled: `kind` = 0, `name` left alone.
void open_file_dialog(platform::DesktopServices& desktop, QWidget* owner, FileDialogBuffer& buffer, int& kind,
              std::string& name, int extnflag, int mode);

}  // namespace halveron::shell
