#include "platform/file_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <filesystem>
#include <system_error>

namespace halveron::platform {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

std::string current_directory() { return QDir::currentPath().toStdString(); }

bool change_directory(const std::string& path) { return QDir::setCurrent(q(path)); }

bool file_exists(const std::string& path) { return !path.empty() && QFileInfo::exists(q(path)); }

bool delete_file(const std::string& path) {
  if (!file_exists(path)) return true;
  return QFile::remove(q(path));
}

bool rename_file(const std::string& from, const std::string& to) { return QFile::rename(q(from), q(to)); }

std::string absolute_path(const std::string& path) {
  return QDir::cleanPath(QDir::current().absoluteFilePath(q(path))).toStdString();
}

bool same_file(const std::string& a, const std::string& b) {
  // Device and inode, so links and differently spelled paths of one file compare equal.
  std::error_code error;
  const bool same = std::filesystem::equivalent(a, b, error);
  return !error && same;
}

bool replace_file(const std::string& path, std::string_view text) {
  QSaveFile file(q(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  const auto size = static_cast<qint64>(text.size());
  // The commit renames even when the last buffered bytes failed to reach the disk, so the
  // flush is checked first: a full disk must leave the old file, not a truncated new one.
  if (file.write(text.data(), size) != size || !file.flush() || file.error() != QFileDevice::NoError) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

bool create_empty_file(const std::string& path) {
  if (file_exists(path)) return true;
  QFile file(q(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.close();
  return true;
}

}  // namespace halveron::platform
