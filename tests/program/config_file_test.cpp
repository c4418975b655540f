// The configuration file that save_cmdvelk_config asks for, read back as
// JSON and compared with the output file's comment block.
#include "run_korvex.hpp"

#include <velk/json/json_handler.hpp>
#include <velk/json/rapidjson_parse_impl.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using korvex_test::run_korvex;
using korvex_test::with_data;
using korvex_test::with_small_data;

// Flattens a document of nested objects into "random.seed" -> "int -1"
// and the like; a JSON value of any other shape fails the test.
class flattening_handler final : public velk::json::json_handler {
 public:
  std::map<std::string, std::string> members;
  std::vector<std::string> keys;  // in document order
  // Nesting depth, with the outermost object counted as 1.
  int objects = 0;

  void start_text() override {}
  void end_text() override {}
  // ADD_FAILURE does not stop the parse, so the elements of an unexpected array still reach add,
  // under the array's own path.
  void start_array() override { ADD_FAILURE() << "array at " << path(); }
  void end_array() override {}
  void start_object() override {
    // The outermost object has no name, so only nested ones extend the scope. For {"random":
    // {"seed": -1}} the second start_object finds a depth of 1 and pushes "random", and the number
    // is then stored under "random.seed".
    if (objects++ > 0) scope.push_back(pending);
  }
  void end_object() override {
    // Mirrors start_object: nothing was pushed for the outermost object, so its end must not pop,
    // as the scope is empty by then.
    if (--objects > 0) scope.pop_back();
  }
  void null() override { add("null"); }
  void boolean(bool p) override { add(p ? "bool true" : "bool false"); }
  void number_double(double x) override {
    std::ostringstream s;
    // The stream's default precision is six significant digits, so 0.9 becomes "double 0.9" and
    // differences beyond that do not show.
    s << "double " << x;
    add(s.str());
  }
  // The four integer callbacks share one tag, so the expected values do not depend on the width
  // the parser picks.
  void number_int(int n) override { add("int " + std::to_string(n)); }
  void number_unsigned_int(unsigned n) override {
    add("int " + std::to_string(n));
  }
  void number_int64(std::int64_t n) override {
    add("int " + std::to_string(n));
  }
  void number_unsigned_int64(std::uint64_t n) override {
    add("int " + std::to_string(n));
  }
  void string(const std::string& s) override { add("string " + s); }
  void key(const std::string& k) override { pending = k; }

 private:
  std::vector<std::string> scope;
  // The latest key; it is stale once a nested object closes, until the next key replaces it.
  std::string pending;

  std::string path() const {
    std::string p;
    for (const std::string& s : scope) p += s + ".";
    return p + pending;
  }
  void add(const std::string& value) {
    keys.push_back(path());
    // emplace keeps the first value of a repeated member, while keys lists its path both times.
    EXPECT_TRUE(members.emplace(path(), value).second) << "twice: " << path();
  }
};

TEST(program_config_file, structured_record_keeps_the_given_seed) {
  // The subdirectory exists beforehand: the program creates no folders.
  const auto run = run_korvex(
      with_data({"sample", "num_samples=2", "num_warmup=5", "adapt", "delta=0.9"},
                {"output", "file=results/run.csv", "save_cmdvelk_config=1"}),
      with_small_data({{"results/keep.txt", ""}}));
  ASSERT_EQ(0, run.status) << run.err;
  // Neither keep.txt nor the data file is expected here: run.files has to list what the run wrote,
  // not its untouched inputs.
  ASSERT_EQ((std::vector<std::string>{"results/run.csv",
                                      "results/run_config.json"}),
            korvex_test::file_names(run.files));

  flattening_handler record;
  std::istringstream json(run.files.at("results/run_config.json"));
  ASSERT_NO_THROW(velk::json::rapidjson_parse(json, record))
      << run.files.at("results/run_config.json");
  // Members missing from this map are not checked. The type tag is part of the comparison:
  // "save_cmdvelk_config=1" has to be recorded as a JSON true, while the major version is the
  // string "1", not a number.
  const std::map<std::string, std::string> expected = {
      {"velk_major_version", "string 1"},
      {"model_name", "string korvex_model"},
      {"method.value", "string sample"},
      {"method.sample.num_samples", "int 2"},
      {"method.sample.num_warmup", "int 5"},
      {"method.sample.save_warmup", "bool false"},
      {"method.sample.adapt.engaged", "bool true"},
      {"method.sample.adapt.delta", "double 0.9"},
      {"method.sample.adapt.init_buffer", "int 75"},
      {"method.sample.algorithm.value", "string hmc"},
      {"method.sample.algorithm.hmc.engine.value", "string nuts"},
      {"method.sample.algorithm.hmc.engine.nuts.max_depth", "int 10"},
      {"method.sample.algorithm.hmc.metric.value", "string diag_e"},
      {"method.sample.algorithm.hmc.metric_file", "string "},
      {"method.sample.num_chains", "int 1"},
      {"id", "int 1"},
      {"data.file", "string small.data.json"},
      {"init", "string 2"},
      // The value as given: none, so the default's -1, not the drawn seed.
      {"random.seed", "int -1"},
      {"output.file", "string results/run.csv"},
      {"output.save_cmdvelk_config", "bool true"},
      {"num_threads", "int 1"},
      {"mpi_enabled", "bool false"},
      {"velkc_version", "string velkc 1.0.0"},
  };
  for (const auto& member : expected) {
    const auto found = record.members.find(member.first);
    ASSERT_NE(record.members.end(), found) << "no member " << member.first;
    EXPECT_EQ(member.second, found->second) << member.first;
  }
  // operator[] yields an empty string for an absent member, so a missing time fails the match
  // instead of throwing.
  EXPECT_TRUE(std::regex_match(
      record.members["start_datetime"],
      std::regex("string [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} UTC")));
  // The record's order: versions, model, time, the tree, then the rest.
  ASSERT_GE(record.keys.size(), 6u);
  EXPECT_EQ("velk_major_version", record.keys[0]);
  EXPECT_EQ("model_name", record.keys[3]);
  EXPECT_EQ("start_datetime", record.keys[4]);
  EXPECT_EQ("method.value", record.keys[5]);

  // The CSV block shows the seed that was drawn and used instead.
  std::smatch seed;
  // The match results hold iterators into this string, so it has to outlive the uses of seed
  // below.
  const std::string& csv = run.files.at("results/run.csv");
  ASSERT_TRUE(std::regex_search(
      csv, seed, std::regex("\n# random\n#   seed = ([0-9]+) \\(Default\\)\n")))
      << csv;
  // The bound is 2^32. A drawn seed may exceed the range of a 32-bit int, hence stoull.
  EXPECT_LT(std::stoull(seed[1].str()), 4294967296ull);
  EXPECT_NE(std::string::npos, run.out.find("  seed = " + seed[1].str()
                                            + " (Default)\n"));
}

}  // namespace
