#pragma once
// The file dialog shared by Load, Overlays and the sensitivity dialog's Read and
// Save: one name buffer for all of them, so every dialog opens with the last path.

#include <cstddef>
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
  static constexpr std::size_t kCapacity = 512;  // one place is taken by the ending NUL
  std::string name;
};

// Title, filters and initial name of a dialog of `kind` (1 deck, 2 overlay, 3 sensitivity).
platform::FileDialogRequest file_dialog_request(int kind, int extnflag, int mode, const FileDialogBuffer& buffer);

// Shows the dialog. Accepted: `name` = the chosen path (".dat" appended when it has no
// extension), cut to `name_length`. Cancelled: `kind` = 0 and `name` is left alone.
void FILEOPEN(platform::DesktopServices& desktop, QWidget* owner, FileDialogBuffer& buffer, int& kind,
              std::string& name, std::size_t name_length, int extnflag, int mode);

}  // namespace halveron::shell
