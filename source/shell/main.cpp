#include <iostream>

#include "shell/command_line.h"
#include "shell/desktop_shell.h"

// Without arguments the desktop program starts; with arguments the command line runs.
int main(int argc, char** argv) {
  if (argc < 2) return halveron::shell::HALVERON(argc, argv);
  return halveron::shell::command_line(argc, argv, std::cout, std::cerr);
}
