// The I/O floor of a whole `halveron run`: a plain program that reads the deck and writes as
// many bytes to the same files, each as a new file, with one call each.
// Usage: io_floor DECK OUT_DIR NAME=BYTES...

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string deck;
  const int in = ::open(argv[1], O_RDONLY);
  if (in < 0) return 1;
  char buffer[1 << 16];
  for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) > 0;) deck.append(buffer, static_cast<std::size_t>(n));
  ::close(in);
  int status = deck.empty() ? 1 : 0;
  for (int k = 3; k < argc; ++k) {
    const char* eq = std::strchr(argv[k], '=');
    if (eq == nullptr) return 2;
    const std::string out = std::string(argv[2]) + "/" + std::string(argv[k], static_cast<std::size_t>(eq - argv[k]));
    const std::string bytes(std::strtoull(eq + 1, nullptr, 10), 'x');
    ::unlink(out.c_str());
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) status = 1;
    if (fd >= 0) ::close(fd);
  }
  return status;
}
