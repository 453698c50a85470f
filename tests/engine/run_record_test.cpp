// The run record's text: what the writer writes reads back the same, and the reader refuses
// every malformed record with a message naming what is wrong.

#include <gtest/gtest.h>

#include <string>

#include "engine/record/run_record.h"

namespace {

namespace engine = halveron::engine;

// The refusal test finds and replaces pieces of this record's text, so a change to the version,
// arguments, seeds, runs, sizes or hashed words here needs the same change there.
engine::RunRecord sample() {
  engine::RunRecord r;
  r.version = "HALVERON Version 1.15";
  r.revision = "unknown";
  r.arguments = {"halveron", "uncertainty", "river.dat", "--seed", "7"};
  r.folder = "/data/survey";
  r.clock = "2027-01-02T01:55";
  r.started = "2027-01-02T01:55:07";
  r.ended = "2027-01-02T01:55:09";
  r.inputs = {{"/data/survey/river.dat", 7172, engine::sha256_hex("deck")}};
  r.preferences = {{"deciflag", "F"}, {"sensflag", "T"}};
  r.seeds = {7};
  r.runs = 1000;
  r.outputs = {{"/data/survey/u.csv", 10, engine::sha256_hex("table")}};
  return r;
}

TEST(RunRecord, ItsTextReadsBackTheSame) {
  // The standard's known digest of "abc" ties the hash to a fixed value; the other hashes here are
  // made by the function itself.
  EXPECT_EQ(engine::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string text = engine::run_record_text(sample());
  engine::RunRecord back;
  std::string error;
  ASSERT_TRUE(engine::read_run_record(text, back, error)) << error;
  // Comparing the two texts covers every field the writer puts out, without comparing records
  // member by member.
  EXPECT_EQ(engine::run_record_text(back), text);
  EXPECT_EQ(back.runs, 1000);
  EXPECT_EQ(back.inputs.at(0).size, 7172u);
  // The record's ending takes the place of an extension, or is added where there is none.
  EXPECT_EQ(engine::run_record_path("/data/u.csv"), "/data/u.run.json");
  EXPECT_EQ(engine::run_record_path("/data/river"), "/data/river.run.json");
}

TEST(RunRecord, RefusesMalformedRecords) {
  const std::string good = engine::run_record_text(sample());
  // Spoils one place of a good record, so that each case has a single cause. The first match is
  // replaced, and the match depends on the writer's spacing and line breaks. If the piece is
  // absent, the check names it before replace throws out_of_range.
  const auto with = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "not a JSON text"},
      {"{\"format\": \"halveron-run-record-1\",", "not a JSON text"},
      {"[1, 2]", "not a run record (no format field)"},
      {"{\"version\": \"x\"}", "not a run record (no format field)"},
      {with("halveron-run-record-1", "halveron-run-record-9"), "a run record of format 'halveron-run-record-9'"},
      {with("\"version\": \"HALVERON Version 1.15\"", "\"version\": 115"), "field 'version' is not a text"},
      {with("\"runs\": 1000", "\"runs\": \"many\""), "field 'runs' is not a whole number"},
      {with("\"seeds\": [\n    7\n  ]", "\"seeds\": [-7]"), "field 'seeds' holds a value that is not a whole number"},
      {with("\"size\": 10", "\"size\": -10"), "an entry of 'outputs' is not a file with path, size and sha256"},
      {with(engine::sha256_hex("deck"), "abc"), "an entry of 'inputs' has a sha256 that is not 64 hexadecimal digits"},
      {with("\"sensflag\": \"T\"", "\"sensflag\": true"), "preference 'sensflag' is not a text"},
      {with("\"halveron\",\n    \"uncertainty\",\n    \"river.dat\",\n    \"--seed\",\n    \"7\"", "\"halveron\""),
       "field 'arguments' names no command"},
  };
  for (const auto& c : cases) {
    // A fresh record and message for each case, so that nothing left by the one before can satisfy
    // the check.
    engine::RunRecord r;
    std::string error;
    EXPECT_FALSE(engine::read_run_record(c.text, r, error)) << c.text;
    // The expected message is a fragment, so the reader may say more around it.
    EXPECT_NE(error.find(c.message), std::string::npos) << error << "\n" << c.text;
  }
}

}  // namespace
