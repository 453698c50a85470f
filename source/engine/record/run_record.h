#pragma once
// The run record: what one command read, in which settings, and what it wrote, with a SHA-256
// of every file, so that a result can be traced to its inputs and re-made (`halveron replay`).
// It is a JSON object whose "format" field marks it as ours: a file without it is never
// written over.
//
// engine/record: the record's fields, its text, its reader and its writer. In: paths and
// values the front end collected; out: the record file or a message.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halveron::engine {

inline constexpr std::string_view kRunRecordFormat = "halveron-run-record-1";

struct RecordedFile {
  std::string path;  // absolute
  std::uint64_t size = 0;
  std::string sha256;  // 64 lower-case hexadecimal digits
};

struct RunRecord {
  std::string version;    // the program's version line
  std::string revision;   // the source revision the program was built from, "unknown" outside a clone
  std::vector<std::string> arguments;  // the command line, the program's name first
  std::string folder;     // where the command ran: relative paths of `arguments` start here
  std::string clock;      // the time the reports were stamped with, YYYY-MM-DDTHH:MM
  std::string started;    // local time, YYYY-MM-DDTHH:MM:SS
  std::string ended;
  std::vector<RecordedFile> inputs;
  std::vector<std::pair<std::string, std::string>> preferences;  // key, value as the INI file writes it
  std::vector<std::uint64_t> seeds;
  std::optional<std::int64_t> runs;  // the number of model runs asked for, when the command takes one
  std::vector<RecordedFile> outputs;
};

// The SHA-256 of `bytes` in hexadecimal.
std::string sha256_hex(std::string_view bytes);
// `path`'s size and SHA-256; false, with the reason, when it cannot be read.
bool describe_file(const std::string& path, RecordedFile& file, std::string& error);

std::string run_record_text(const RunRecord& record);
// False, with the reason, for text that is not JSON, not a run record (no or another format),
// or a field of the wrong kind.
bool read_run_record(std::string_view text, RunRecord& record, std::string& error);
// Reads the file at `path` (see read_run_record).
bool read_run_record_file(const std::string& path, RunRecord& record, std::string& error);

// Whether `path` is absent or holds a run record: only then may a record be written there.
bool may_hold_run_record(const std::string& path);
// Writes `record` to `path` through a new file renamed into place; refuses, saying so, to
// replace a file that is not a run record.
bool write_run_record(const std::string& path, const RunRecord& record, std::string& error);

// The record beside a main output: NAME.run.json for NAME.EXT (or NAME).
std::string run_record_path(const std::string& main_output);

}  // namespace halveron::engine
