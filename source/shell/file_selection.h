#pragma once
// The file dialog shared by Load, Overlays and the sensitivity dialog's Read and
// Save: one name buffer for all of them, so every dialog opens with the last path.

#include <string>

#include "platform/desktop_services.h"

namespace halveron::shell {

inline constexpr int kDeckFile = 1;
inline constexpr int kOverlayFile = 2;
inline constexpr int kSensitivityFile = 3;
inline constexpr int kOpenDialog = 0;
inline constexpr int kSaveDialog = 1;

// The name buffer: empty at start, then the path of the last accepted dialog.
struct FileDialogBuffer {
  std::string name;
};

// Title, filters and initial name of a dialog of `kind` (1 deck, 2 overlay, 3 sensitivity).
platform::FileDialogRequest file_dialog_request(int kind, int extnflag, int mode, const FileDialogBuffer& buffer);

// Shows the dialog. Accepted: `name` = the chosen path, whole (a cut path would name another
// file), ".dat" appended when it has no extension. Cancelled: `kind` = 0, `name` left alone.
void FILEOPEN(platform::DesktopServices& desktop, QWidget* owner, FileDialogBuffer& buffer, int& kind,
              std::string& name, int extnflag, int mode);

}  // namespace halveron::shell
