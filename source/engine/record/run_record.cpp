/*
 * Turns a run record into JSON text and back, and guards the file it is kept in. Writing goes from
 * run_record_text through may_hold_run_record to a new file; reading parses the text, checks the
 * format and then each field, and hands the record over only when all of them passed. Failures
 * come back as false with a message in `error`, which the Reader helper fills.
 */
#include "engine/record/run_record.h"

#include <openssl/evp.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/files/files.h"
#include "engine/files/new_file.h"

namespace halveron::engine {

namespace {

using nlohmann::json;

std::string hex(const unsigned char* data, unsigned size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned k = 0; k < size; ++k) {
    // High four bits first: 0xAF gives "a" and then "f".
    text += kDigits[data[k] >> 4];
    text += kDigits[data[k] & 15];
  }
  return text;
}

json file_json(const RecordedFile& f) { return json{{"path", f.path}, {"size", f.size}, {"sha256", f.sha256}}; }

// The reader's checks: each names the field that is wrong.
struct Reader {
  // The caller's string, so a message set by any check is already where the caller looks for it.
  std::string& error;

  // Returns false so that a check can set the message and leave in one statement.
  bool fail(const std::string& message) {
    error = message;
    return false;
  }
  bool text(const json& o, const char* key, std::string& value) {
    // `contains` must come first: operator[] on a const json with a missing key is undefined
    // behaviour.
    if (!o.contains(key) || !o[key].is_string()) return fail(std::string("field '") + key + "' is not a text");
    value = o[key].get<std::string>();
    return true;
  }
  // Entries are appended as they pass, so a failure leaves `list` partly filled; read_run_record
  // therefore reads into a record of its own.
  bool files(const json& o, const char* key, std::vector<RecordedFile>& list) {
    if (!o.contains(key) || !o[key].is_array()) return fail(std::string("field '") + key + "' is not a list");
    for (const json& f : o[key]) {
      RecordedFile file;
      if (!f.is_object() || !text(f, "path", file.path) || !text(f, "sha256", file.sha256) ||
          !f.contains("size") || !f["size"].is_number_unsigned()) {
        // Replaces the message that text() may have set with one naming the list, as "path" alone
        // would not tell inputs from outputs.
        return fail(std::string("an entry of '") + key + "' is not a file with path, size and sha256");
      }
      // Upper-case digits are refused too: hex() writes lower case, so digests can be compared as
      // plain text.
      if (file.sha256.size() != 64 || file.sha256.find_first_not_of("0123456789abcdef") != std::string::npos) {
        return fail(std::string("an entry of '") + key + "' has a sha256 that is not 64 hexadecimal digits");
      }
      file.size = f["size"].get<std::uint64_t>();
      list.push_back(std::move(file));
    }
    return true;
  }
  bool texts(const json& o, const char* key, std::vector<std::string>& list) {
    if (!o.contains(key) || !o[key].is_array()) return fail(std::string("field '") + key + "' is not a list");
    for (const json& w : o[key]) {
      if (!w.is_string()) return fail(std::string("field '") + key + "' holds a value that is not a text");
      list.push_back(w.get<std::string>());
    }
    return true;
  }
};

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned size = 0;
  // Sets `size` to the 32 bytes of a SHA-256, so hex() gives 64 digits although the buffer has
  // room for longer digests.
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr);
  return hex(digest.data(), size);
}

bool describe_file(const std::string& path, RecordedFile& file, std::string& error) {
  std::string bytes;
  if (!read_whole_file(path, bytes)) {
    error = "cannot read " + path;
    return false;
  }
  // Size and digest come from the same bytes in memory, so they agree even if the file changes
  // afterwards.
  file = RecordedFile{path, bytes.size(), sha256_hex(bytes)};
  return true;
}

std::string run_record_text(const RunRecord& r) {
  json o;
  o["format"] = kRunRecordFormat;
  o["version"] = r.version;
  o["revision"] = r.revision;
  o["arguments"] = r.arguments;
  o["folder"] = r.folder;
  o["clock"] = r.clock;
  o["started"] = r.started;
  o["ended"] = r.ended;
  // Set before the loop so that an empty list is written as [] and not left out; the reader
  // insists on a list.
  o["inputs"] = json::array();
  for (const RecordedFile& f : r.inputs) o["inputs"].push_back(file_json(f));
  o["preferences"] = json::object();
  // A key given twice keeps its last value, and the JSON object sorts its keys, so the order of
  // the preferences is not preserved.
  for (const auto& [key, value] : r.preferences) o["preferences"][key] = value;
  o["seeds"] = r.seeds;
  // null stands for a command without a number of runs; the reader takes null and a missing field
  // alike as no value.
  o["runs"] = r.runs ? json(*r.runs) : json(nullptr);
  o["outputs"] = json::array();
  for (const RecordedFile& f : r.outputs) o["outputs"].push_back(file_json(f));
  return o.dump(2) + '\n';
}

bool read_run_record(std::string_view text, RunRecord& record, std::string& error) {
  // The final false turns exceptions off: bad text gives a discarded value, which is tested below.
  const json o = json::parse(text.begin(), text.end(), nullptr, false);
  Reader in{error};
  if (o.is_discarded()) return in.fail("not a JSON text");
  if (!o.is_object() || !o.contains("format") || !o["format"].is_string()) return in.fail("not a run record (no format field)");
  // Checked before the other fields, so a record of another format is reported as such and not as
  // one with a wrong field.
  if (o["format"].get<std::string>() != kRunRecordFormat) {
    return in.fail("a run record of format '" + o["format"].get<std::string>() + "', not '" +
                   std::string(kRunRecordFormat) + "'");
  }
  // Filled here and moved out at the end, so `record` is untouched when a check fails.
  RunRecord r;
  // The chain stops at the first field that fails, and the message names that one.
  if (!in.text(o, "version", r.version) || !in.text(o, "revision", r.revision) ||
      !in.texts(o, "arguments", r.arguments) || !in.text(o, "folder", r.folder) || !in.text(o, "clock", r.clock) ||
      !in.text(o, "started", r.started) || !in.text(o, "ended", r.ended) || !in.files(o, "inputs", r.inputs) ||
      !in.files(o, "outputs", r.outputs)) {
    return false;
  }
  // The program's name comes first, so a command needs at least a second entry.
  if (r.arguments.size() < 2) return in.fail("field 'arguments' names no command");
  if (!o.contains("preferences") || !o["preferences"].is_object()) return in.fail("field 'preferences' is not an object");
  for (const auto& [key, value] : o["preferences"].items()) {
    if (!value.is_string()) return in.fail("preference '" + key + "' is not a text");
    r.preferences.emplace_back(key, value.get<std::string>());
  }
  if (!o.contains("seeds") || !o["seeds"].is_array()) return in.fail("field 'seeds' is not a list");
  for (const json& s : o["seeds"]) {
    // Negative numbers and fractions are refused, even 3.0, which JSON reads as a floating-point
    // number.
    if (!s.is_number_unsigned()) return in.fail("field 'seeds' holds a value that is not a whole number");
    r.seeds.push_back(s.get<std::uint64_t>());
  }
  if (o.contains("runs") && !o["runs"].is_null()) {
    if (!o["runs"].is_number_integer()) return in.fail("field 'runs' is not a whole number");
    r.runs = o["runs"].get<std::int64_t>();
  }
  record = std::move(r);
  return true;
}

bool read_run_record_file(const std::string& path, RunRecord& record, std::string& error) {
  std::string bytes;
  if (!read_whole_file(path, bytes)) {
    error = "cannot read " + path;
    return false;
  }
  if (!read_run_record(bytes, record, error)) {
    // Puts the path before the reader's reason, which does not know which file it came from.
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool may_hold_run_record(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return true;
  std::string bytes;
  if (!read_whole_file(path, bytes)) return false;
  const json o = json::parse(bytes, nullptr, false);
  // Tests the prefix without the number, so a record of another format number may be replaced
  // although read_run_record would refuse it. Text that is not JSON, an empty file included, is no
  // object and gives false.
  return o.is_object() && o.contains("format") && o["format"].is_string() &&
         o["format"].get<std::string>().starts_with("halveron-run-record-");
}

bool write_run_record(const std::string& path, const RunRecord& record, std::string& error) {
  // Asked before anything is written, so a file of another kind at `path` is left as it was.
  if (!may_hold_run_record(path)) {
    error = "the run record is not written: " + path + " exists and is not a run record";
    return false;
  }
  return write_new_file(path, run_record_text(record), true, error);
}

std::string run_record_path(const std::string& main_output) {
  std::filesystem::path p(main_output);
  // Without an argument this drops the last extension only: out/RIVER.txt gives
  // out/RIVER.run.json, and a.b.csv gives a.b.run.json.
  p.replace_extension();
  return p.string() + ".run.json";
}

}  // namespace halveron::engine
