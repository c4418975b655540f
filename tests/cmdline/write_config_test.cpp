/*
 * Checks how a run's configuration is written in two forms: as "# " comment lines for CSV output
 * and as a JSON record. Most tests parse a command line into a tree, pass the tree and a toy model
 * to write_config through a stream or JSON writer, then read the text back with the CSV metadata
 * reader or a JSON parser. The round trip shows that the settings survive, including odd bytes in
 * names and the full precision of doubles. Smaller tests cover the helpers for UTC times, control
 * characters and compile information.
 */
#include <velk/callbacks/json_writer.hpp>
#include <velk/callbacks/stream_writer.hpp>
#include <velk/cmdline/arguments/arg_seed.hpp>
#include <velk/cmdline/escape_control.hpp>
#include <velk/cmdline/get_arg.hpp>
#include <velk/cmdline/write_config.hpp>
#include <velk/io/velk_csv_reader.hpp>
#include <velk/math/version.hpp>

#include <cmdline/cmdline_harness.hpp>
#include <cmdline/file_test_support.hpp>
#include <model/toy_model.hpp>

#include <gtest/gtest.h>

#include <velk/json/json_handler.hpp>
#include <velk/json/rapidjson_parse_impl.hpp>

#include <rapidjson/document.h>

#include <cstdint>
#include <iomanip>
#include <limits>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using toy_model_namespace::toy_model;
using velk_test::lines_of;

// Fetches the seed that the parsed tree drew for itself. The value is not fixed, so tests compare
// the output with this rather than with a constant. The tree must have been parsed first.
unsigned int drawn_seed(velk_test::parsed_tree& t) {
  auto* seed
      = dynamic_cast<cmdvelk::arg_seed*>(cmdvelk::get_arg(t.parser, "random",
                                                          "seed"));
  return seed->drawn_value();
}

// Checks the shape only, not whether the date exists. Used with regex_match, it must cover the
// whole string, so extra text on either side fails.
const std::regex utc_time(
    "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} UTC");

TEST(format_utc, fixed_width_fields_after_a_plain_year) {
  EXPECT_EQ("1970-01-01 00:00:00 UTC", cmdvelk::internal::format_utc(0));
  // Month, day, hour, minute and second are all single digits here, so each one shows the padding
  // with a zero.
  EXPECT_EQ("2026-03-05 07:04:09 UTC",
            cmdvelk::internal::format_utc(1772694249));
  // Two seconds before the year 1000 began, as a negative count from 1970. The year prints as 999,
  // without a leading zero.
  EXPECT_EQ("999-12-31 23:59:58 UTC",
            cmdvelk::internal::format_utc(-30610224002LL));
  EXPECT_TRUE(std::regex_match(cmdvelk::current_datetime(), utc_time));
}

// The comment block of an output CSV file, and what the output-CSV reader
// makes of it.
TEST(write_config, comment_block_of_an_output_file) {
  velk_test::parsed_tree t;
  ASSERT_EQ(0, t.parse({"sample", "num_samples=10", "data", "file=d.json"})
                   .code);
  toy_model model({1.0});
  model.compile_info = {"velkc_version = v9", "velkcflags = -O2"};
  std::ostringstream text;
  velk::callbacks::stream_writer w(text, "# ");
  cmdvelk::write_config(w, t.parser, model);

  const auto lines = lines_of(text.str());
  // An assertion rather than an expectation: the fixed indexes below would run past the end of a
  // shorter block.
  ASSERT_GT(lines.size(), 10u);
  EXPECT_EQ("# velk_version_major = " + velk::MAJOR_VERSION, lines[0]);
  EXPECT_EQ("# velk_version_minor = " + velk::MINOR_VERSION, lines[1]);
  EXPECT_EQ("# velk_version_patch = " + velk::PATCH_VERSION, lines[2]);
  EXPECT_EQ("# model = toy_model", lines[3]);
  // The prefix is 19 characters long, which is where substr starts below. Asserting it first
  // guarantees that the line is long enough for that call.
  ASSERT_EQ(0u, lines[4].find("# start_datetime = "));
  EXPECT_TRUE(std::regex_match(lines[4].substr(19), utc_time)) << lines[4];
  EXPECT_EQ("# method = sample (Default)", lines[5]);
  EXPECT_EQ("#   sample", lines[6]);
  EXPECT_EQ("#     num_samples = 10", lines[7]);
  // Compile information closes the block. Its two lines, the three version lines, the model and
  // the start time are the 7 lines added to the parser's own count below.
  EXPECT_EQ("# velkc_version = v9", lines[lines.size() - 2]);
  EXPECT_EQ("# velkcflags = -O2", lines.back());
  // The tree as the parser prints it, between the two.
  EXPECT_EQ(lines_of(t.printed()).size() + 7, lines.size());

  // The same text goes through the reader, so a change to the layout that the reader cannot follow
  // fails here even if the line checks above are updated with it.
  std::istringstream in(text.str());
  velk::io::velk_csv_metadata metadata;
  velk::io::velk_csv_reader::read_metadata(in, metadata);
  EXPECT_EQ("toy_model", metadata.model);
  EXPECT_EQ("sample", metadata.method);
  EXPECT_EQ(10u, metadata.num_samples);
  EXPECT_EQ("d.json", metadata.data_file);
  EXPECT_EQ(drawn_seed(t), metadata.seed);
}

TEST(write_config, the_drawn_seed_is_marked_default_a_given_one_is_not) {
  struct seed_case {
    std::vector<std::string> words;
    bool drawn;
  };
  // A seed of -1 asks for a draw just as leaving the seed out does, so both are marked. 4294967295
  // is 2^32 - 1, the largest 32-bit unsigned value, and must not be taken for -1.
  for (const seed_case& c :
       {seed_case{{"sample"}, true},
        seed_case{{"sample", "random", "seed=-1"}, true},
        seed_case{{"sample", "random", "seed=4294967295"}, false}}) {
    velk_test::parsed_tree t;
    ASSERT_EQ(0, t.parse(c.words).code);
    std::ostringstream text;
    velk::callbacks::stream_writer w(text, "# ");
    cmdvelk::write_config(w, t.parser, toy_model({1.0}));
    const std::string expected
        = c.drawn ? "#   seed = " + std::to_string(drawn_seed(t)) + " (Default)"
                  : "#   seed = 4294967295";
    // The line end is part of the search: without it, a given seed wrongly followed by "
    // (Default)" would still match.
    EXPECT_NE(std::string::npos, text.str().find(expected + "\n"))
        << text.str();
  }
}

// Returns the JSON record of a configuration. The writer takes ownership of the stream, so a
// reference to it is taken before the move; it stays valid because the writer lives until the text
// has been copied out.
std::string config_record(velk_test::parsed_tree& t,
                          const velk::model::model_base& model) {
  auto stream = std::make_unique<std::ostringstream>();
  std::ostringstream& text = *stream;
  velk::callbacks::json_writer<std::ostringstream> w(std::move(stream));
  cmdvelk::write_config(w, t.parser, model);
  return text.str();
}

// Strict JSON: no NaN or Inf tokens, no comments, valid UTF-8.
rapidjson::Document parse_strict(const std::string& text) {
  rapidjson::Document d;
  // RapidJSON checks the encoding of strings only when this flag is set. Its default grammar
  // already refuses comments and NaN or Inf.
  d.Parse<rapidjson::kParseValidateEncodingFlag>(text.c_str(), text.size());
  // A parse error is recorded but the document is still returned, so callers assert IsObject
  // before they look up a member.
  EXPECT_FALSE(d.HasParseError())
      << "error " << d.GetParseError() << " at " << d.GetErrorOffset()
      << " in\n"
      << text;
  return d;
}

TEST(write_config, configuration_record_keys_in_order) {
  velk_test::parsed_tree t;
  ASSERT_EQ(0, t.parse({"sample"}).code);
  toy_model model({1.0});
  // Each line is split at its first " = ", so the third gives the key velkcflags with the value
  // "-O2 = -g". The second has no separator and yields no key in the record.
  model.compile_info
      = {"velkc_version = v9", "a line without the separator",
         "velkcflags = -O2 = -g"};
  const rapidjson::Document d = parse_strict(config_record(t, model));
  ASSERT_TRUE(d.IsObject());
  // RapidJSON keeps members in the order of the text, so comparing the whole list checks the order
  // as well as the names, and catches an extra key too.
  std::vector<std::string> keys;
  for (auto m = d.MemberBegin(); m != d.MemberEnd(); ++m)
    keys.push_back(m->name.GetString());
  EXPECT_EQ((std::vector<std::string>{
                "velk_major_version", "velk_minor_version",
                "velk_patch_version", "model_name", "start_datetime",
                "method", "id", "data", "init", "random", "output",
                "num_threads", "mpi_enabled", "velkc_version", "velkcflags"}),
            keys);
  EXPECT_EQ(velk::MAJOR_VERSION, d["velk_major_version"].GetString());
  EXPECT_STREQ("toy_model", d["model_name"].GetString());
  EXPECT_TRUE(std::regex_match(std::string(d["start_datetime"].GetString()),
                               utc_time));
  EXPECT_STREQ("sample", d["method"]["value"].GetString());
  // The record holds the seed as it was set, -1 for a draw, whereas the comment block shows the
  // number drawn.
  EXPECT_EQ(-1, d["random"]["seed"].GetInt64());
  EXPECT_FALSE(d["mpi_enabled"].GetBool());
  EXPECT_STREQ("v9", d["velkc_version"].GetString());
  EXPECT_STREQ("-O2 = -g", d["velkcflags"].GetString());
}

// Every user text survives the round trip, whatever bytes it holds.
TEST(write_config, user_strings_stay_valid_json) {
  // These cover the characters JSON must escape (quotes, backslashes, control characters), some it
  // need not (the solidus, delete), and valid UTF-8 of two and three bytes.
  const std::vector<std::string> texts = {
      "plain.json",
      "with \"quotes\".json",
      "back\\slash\\.R",
      "tab\there,newline\nthere",
      std::string("bell\x07, escape\x1b, unit\x1f, delete\x7f"),
      "solidus/and/slashes/",
      "utf-8 caf\xc3\xa9 \xe2\x82\xac",
  };
  // A byte that is no UTF-8 becomes the replacement character.
  {
    velk_test::parsed_tree t;
    ASSERT_EQ(0, t.parse({"sample", "data", "file=caf\xe9.R"}).code);
    const rapidjson::Document d
        = parse_strict(config_record(t, toy_model({1.0})));
    ASSERT_TRUE(d.IsObject());
    // The byte E9 opens a three-byte UTF-8 sequence, which the following '.' breaks off. EF BF BD
    // encodes U+FFFD; the characters around it are kept.
    EXPECT_STREQ("caf\xef\xbf\xbd.R", d["data"]["file"].GetString());
  }
  for (const std::string& text : texts) {
    velk_test::parsed_tree t;
    // One text is used for three arguments at once, so nested values and the top-level init are
    // all checked.
    ASSERT_EQ(0, t.parse({"sample", "data", "file=" + text, "init=" + text,
                          "output", "file=" + text})
                     .code)
        << text;
    const rapidjson::Document d = parse_strict(config_record(t, toy_model({1.0})));
    ASSERT_TRUE(d.IsObject()) << text;
    EXPECT_EQ(text, d["data"]["file"].GetString());
    EXPECT_EQ(text, d["init"].GetString());
    EXPECT_EQ(text, d["output"]["file"].GetString());
  }
}

// Every number of a record of nested objects, as a double, by its dotted
// path ("method.sample.adapt.delta").
class number_reader final : public velk::json::json_handler {
 public:
  // Filled by the number callbacks alone: strings, booleans and nulls leave no entry. A path met
  // twice keeps its last value.
  std::map<std::string, double> numbers;

  void start_text() override {}
  void end_text() override {}
  void start_array() override {}
  void end_array() override {}
  // The outermost object has no key, so it adds nothing to the scope. A nested one is entered
  // under the key just read: after the key "method", its object pushes "method".
  void start_object() override {
    if (depth++ > 0) scope.push_back(pending);
  }
  // Mirrors start_object: closing the outermost object brings the depth to 0 and pops nothing,
  // since nothing was pushed for it.
  void end_object() override {
    if (--depth > 0) scope.pop_back();
  }
  void null() override {}
  void boolean(bool) override {}
  void number_double(double x) override { numbers[path()] = x; }
  // A double setting with a whole value, such as t0 = 10, may be reported as an integer, so every
  // numeric callback stores into the same map.
  void number_int(int n) override { numbers[path()] = n; }
  void number_unsigned_int(unsigned n) override { numbers[path()] = n; }
  void number_int64(std::int64_t n) override {
    numbers[path()] = static_cast<double>(n);
  }
  void number_unsigned_int64(std::uint64_t n) override {
    numbers[path()] = static_cast<double>(n);
  }
  void string(const std::string&) override {}
  void key(const std::string& k) override { pending = k; }

 private:
  // Joins the enclosing keys and the current one with dots: scope {method, sample, adapt} with
  // pending "delta" gives "method.sample.adapt.delta".
  std::string path() const {
    std::string p;
    for (const std::string& s : scope) p += s + ".";
    return p + pending;
  }
  // Keys of the open nested objects, outermost first. While an object is open it holds one entry
  // fewer than depth.
  std::vector<std::string> scope;
  // The last key read. It goes stale when a nested object ends, but in an object a new key always
  // comes before the next value.
  std::string pending;
  int depth = 0;
};

// The configuration file is written at the run's sig_figs; its doubles must
// still read back as the settings that ran, not rounded to one digit.
TEST(write_config, configuration_record_gives_back_each_double_setting) {
  struct setting_case {
    std::vector<std::string> words;
    std::string path;
    double value;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Besides ordinary fractions, the rows take in values that need 16 or 17 digits, the smallest
  // normal double, the largest finite one and infinity. Rows whose words do not name the setting
  // check its default.
  const std::vector<setting_case> cases = {
      {{"sample", "adapt", "delta=0.85"}, "method.sample.adapt.delta", 0.85},
      {{"sample", "adapt", "gamma=0.0123"}, "method.sample.adapt.gamma",
       0.0123},
      {{"sample", "adapt", "kappa=0.7777777777777777"},
       "method.sample.adapt.kappa", 0.7777777777777777},
      {{"sample"}, "method.sample.adapt.t0", 10},
      {{"sample", "adapt", "delta=0.99999999999999989"},
       "method.sample.adapt.delta", 0.99999999999999989},
      {{"sample", "algorithm=hmc", "stepsize=0.0123456789"},
       "method.sample.algorithm.hmc.stepsize", 0.0123456789},
      {{"sample", "algorithm=hmc", "stepsize=0.333", "stepsize_jitter=0.1"},
       "method.sample.algorithm.hmc.stepsize_jitter", 0.1},
      {{"sample", "algorithm=hmc", "engine=static"},
       "method.sample.algorithm.hmc.engine.static.int_time", 6.28318530717959},
      {{"optimize", "algorithm=lbfgs", "tol_obj=1e-300"},
       "method.optimize.algorithm.lbfgs.tol_obj", 1e-300},
      {{"optimize", "algorithm=lbfgs", "init_alpha=2.2250738585072014e-308"},
       "method.optimize.algorithm.lbfgs.init_alpha", 2.2250738585072014e-308},
      {{"optimize", "algorithm=bfgs", "tol_rel_grad=123456789012345678"},
       "method.optimize.algorithm.bfgs.tol_rel_grad", 123456789012345678.0},
      {{"optimize", "algorithm=bfgs", "tol_rel_obj=1.7976931348623157e308"},
       "method.optimize.algorithm.bfgs.tol_rel_obj",
       1.7976931348623157e308},
      {{"optimize", "algorithm=bfgs", "tol_grad=inf"},
       "method.optimize.algorithm.bfgs.tol_grad", inf},
      {{"variational", "eta=0.30000000000000004"}, "method.variational.eta",
       0.30000000000000004},
      {{"diagnose", "test=gradient", "epsilon=2.5e-7"},
       "method.diagnose.test.gradient.epsilon", 2.5e-7},
  };
  for (const setting_case& c : cases) {
    velk_test::parsed_tree t;
    ASSERT_EQ(0, t.parse(c.words).code) << c.path;
    auto stream = std::make_unique<std::ostringstream>();
    std::ostringstream& text = *stream;
    // One digit would turn 0.0123 into 0.01. The shortest-doubles mode must override this
    // precision, so it is switched on before anything is written.
    text << std::setprecision(1);
    velk::callbacks::json_writer<std::ostringstream> w(std::move(stream));
    w.write_shortest_doubles();
    cmdvelk::write_config(w, t.parser, toy_model({1.0}));

    number_reader record;
    std::istringstream in(text.str());
    // Velk's own parser reads this record rather than parse_strict, because the tol_grad row must
    // bring back infinity, which strict JSON cannot hold as a number.
    velk::json::rapidjson_parse(in, record);
    const auto found = record.numbers.find(c.path);
    ASSERT_NE(record.numbers.end(), found) << c.path << " in\n" << text.str();
    // Compared exactly, not within a tolerance: the text written must parse to the very same
    // double.
    EXPECT_EQ(c.value, found->second) << c.path;
  }
}

TEST(escape_control, control_characters_become_visible_escapes) {
  // Line feed, carriage return and tab get their short escapes; other control characters, delete
  // among them, become \x and two lowercase hex digits, so byte 1B prints as \x1b.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain.json", "plain.json"},
      {"", ""},
      {"d\nx.json", "d\\nx.json"},
      {"\n", "\\n"},
      {"cr\r, tab\t", "cr\\r, tab\\t"},
      {std::string("bell\x07, escape\x1b, unit\x1f, delete\x7f"),
       "bell\\x07, escape\\x1b, unit\\x1f, delete\\x7f"},
      // Backslashes, blanks and UTF-8 are kept as they are.
      {"back\\slash\\n caf\xc3\xa9", "back\\slash\\n caf\xc3\xa9"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.second, cmdvelk::escape_control(c.first)) << c.second;
}

// A line end in a value cannot end a comment line early: every line of
// both comment blocks starts with the prefix, and the reader finds the
// name with its escape.
TEST(write_config, values_with_line_ends_stay_in_their_comment_line) {
  velk_test::parsed_tree t;
  ASSERT_EQ(0, t.parse({"sample", "data", "file=d\nx.json", "init=i\r.json",
                        "output", "file=o\n.csv"})
                   .code);
  toy_model model({1.0});
  std::ostringstream full;
  velk::callbacks::stream_writer full_writer(full, "# ");
  cmdvelk::write_config(full_writer, t.parser, model);
  std::ostringstream diagnostic;
  velk::callbacks::stream_writer diagnostic_writer(diagnostic, "# ");
  cmdvelk::write_diagnostic_config(diagnostic_writer, t.parser, model);

  for (const std::string& block : {full.str(), diagnostic.str()}) {
    // With a start position of 0, rfind can match only at the beginning of the line, so this tests
    // the prefix without searching further.
    for (const std::string& line : lines_of(block))
      EXPECT_EQ(0u, line.rfind("# ", 0)) << line;
    EXPECT_NE(std::string::npos, block.find("#   file = d\\nx.json\n"));
    EXPECT_NE(std::string::npos, block.find("# init = i\\r.json\n"));
    EXPECT_NE(std::string::npos, block.find("#   file = o\\n.csv\n"));
    std::istringstream in(block);
    velk::io::velk_csv_metadata metadata;
    velk::io::velk_csv_reader::read_metadata(in, metadata);
    EXPECT_EQ("d\\nx.json", metadata.data_file);
    EXPECT_EQ("i\\r.json", metadata.init);
    // The reader must have used up the whole block. Text left over would mean that it took some
    // line for the end of the comments.
    EXPECT_TRUE(in.peek() == EOF);
  }
  // The diagnostic block is the shorter one: no start time, no compile
  // information.
  EXPECT_EQ(std::string::npos, diagnostic.str().find("start_datetime"));
  // One line less for the start time, and one less for each line of compile information.
  EXPECT_EQ(lines_of(full.str()).size() - 1 - model.model_compile_info().size(),
            lines_of(diagnostic.str()).size());
}

// A line without a separator is kept here, unlike in the JSON record, because comment lines need
// no key.
TEST(write_compile_info, lines_unchanged_in_the_block) {
  toy_model model({1.0});
  model.compile_info = {"velkc_version = v9", "no separator"};
  std::ostringstream text;
  velk::callbacks::stream_writer w(text, "# ");
  cmdvelk::write_compile_info(w, model);
  EXPECT_EQ("# velkc_version = v9\n# no separator\n", text.str());
}

}  // namespace
