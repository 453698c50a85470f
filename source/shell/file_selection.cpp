/*
 * Builds the request for a file dialog from the kind of file, shows the dialog and records the
 * accepted path. The buffer links one dialog to the next: the last name of a kind is the initial
 * name of the next request for that kind. The caller learns of a cancelled dialog through the
 * kind, which is set to 0.
 */
#include "shell/file_selection.h"

namespace halveron::shell {

namespace {

using platform::FileFilter;

const FileFilter kTxt{".TXT files", "*.txt"};
const FileFilter kDat{".DAT files", "*.dat;*.f"};
const FileFilter kIn{".IN files", "*.in"};
const FileFilter kNet{".NET networks of reaches", "*.net"};
const FileFilter kAll{"All files", "*.*"};

// The preference only moves its own type to the front: 2 starts with .DAT, 3 with .IN. Networks
// and all files stay last.
std::vector<FileFilter> deck_filters(int extnflag) {
  switch (extnflag) {
    case 2: return {kDat, kIn, kTxt, kNet, kAll};
    case 3: return {kIn, kTxt, kDat, kNet, kAll};
    default: return {kTxt, kDat, kIn, kNet, kAll};  // 1, and any value a hand-edited INI file holds
  }
}

// A name typed without extension is taken as a ".dat" file, in every kind of dialog.
std::string with_default_extension(std::string path) {
  // The search for a point starts after the last slash, so "v1.2/deck" becomes "v1.2/deck.dat";
  // "deck.in" and a path ending in a slash stay unchanged.
  const std::size_t slash = path.find_last_of('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  if (name_start < path.size() && path.find('.', name_start) == std::string::npos) path += ".dat";
  return path;
}

}  // namespace

platform::FileDialogRequest file_dialog_request(int kind, int extnflag, int mode, const FileDialogBuffer& buffer) {
  platform::FileDialogRequest request;
  request.save = mode == kSaveDialog;
  request.initial_name = buffer.name_of(kind);
  switch (kind) {
    case kOverlayFile:
      request.title = "Choose Overlay File";
      request.filters = {{".OVL Files", "*.ovl;*.f"}, {".TXT Files", "*.txt"}, kAll};
      break;
    case kSensitivityFile:
      request.title = "Choose Sensitivity File";
      request.filters = {{".SEN Files", "*.sen;*.f"}, {".TXT Files", "*.txt"}, {"All Files", "*.*"}};
      break;
    // Any other kind is treated as a deck here, although the buffer keeps only kind 1 under the
    // deck's name.
    default:
      request.title = "Load Data File";
      request.filters = deck_filters(extnflag);
      break;
  }
  return request;
}

void open_file_dialog(platform::DesktopServices& desktop, QWidget* owner, FileDialogBuffer& buffer, int& kind,
              std::string& name, int extnflag, int mode) {
  const auto chosen = desktop.choose_file(owner, file_dialog_request(kind, extnflag, mode, buffer));
  // An empty path counts as cancelled; the buffer keeps its last name for the next dialog.
  if (!chosen || chosen->empty()) {
    kind = 0;
    return;
  }
  // The name is stored with its extension, so the buffer and the caller hold the same path.
  buffer.name_of(kind) = with_default_extension(*chosen);
  name = buffer.name_of(kind);
}

}  // namespace halveron::shell
