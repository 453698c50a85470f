#pragma once
// Whole files as text, for tests that compare what a run wrote.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace halveron::test_support {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace halveron::test_support
