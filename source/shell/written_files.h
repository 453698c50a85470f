#pragma once
// The files the desktop program wrote in this session (captures, exported graphs): the ones
// it may replace without asking. Any other file of that name is the user's.

#include <string>

namespace halveron::shell {

void note_written(const std::string& path);
bool written_by_program(const std::string& path);

}  // namespace halveron::shell
