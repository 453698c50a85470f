#include <iostream>

#include "shell/command_line.h"

int main(int argc, char** argv) { return halveron::shell::command_line(argc, argv, std::cout, std::cerr); }
