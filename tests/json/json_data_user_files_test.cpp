#include <velk/json/json_data.hpp>
#include <velk/json/json_error.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What Python's json.dump writes for the model's data with a few special
// values: NaN and Infinity as bare tokens, big integers in full.
const char* const python_compact =
    "{\"nSubjects\": 2, \"nTrials\": 3, \"nConditions\": 1, \"choice\": "
    "[[[1, 2, 4], [3, 3, 1]]], \"reward\": [[[0.5, -1.25, NaN], [Infinity, "
    "-Infinity, 1e-300]]], \"big\": 12345678901234567890, \"neg\": "
    "-2147483649, \"x\": 0.1}";

// The same with json.dump(indent=2), line ends turned to CRLF.
const char* const python_indented_crlf =
    "{\r\n  \"nSubjects\": 2,\r\n  \"nTrials\": 3,\r\n  \"nConditions\": "
    "1,\r\n  \"choice\": [\r\n    [\r\n      [\r\n        1,\r\n        "
    "2,\r\n        4\r\n      ],\r\n      [\r\n        3,\r\n        3,\r\n "
    "       1\r\n      ]\r\n    ]\r\n  ],\r\n  \"reward\": [\r\n    [\r\n  "
    "    [\r\n        0.5,\r\n        -1.25,\r\n        NaN\r\n      ],\r\n "
    "     [\r\n        Infinity,\r\n        -Infinity,\r\n        "
    "1e-300\r\n      ]\r\n    ]\r\n  ],\r\n  \"big\": "
    "12345678901234567890,\r\n  \"neg\": -2147483649,\r\n  \"x\": 0.1\r\n}";

void expect_model_data(const velk::json::json_data& data) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<std::string> names;
  data.names_i(names);
  EXPECT_EQ(std::vector<std::string>({"choice", "nConditions", "nSubjects",
                                      "nTrials"}),
            names);
  data.names_r(names);
  EXPECT_EQ(std::vector<std::string>({"big", "neg", "reward", "x"}), names);
  EXPECT_EQ(std::vector<int>({2}), data.vals_i("nSubjects"));
  EXPECT_EQ(std::vector<std::size_t>({1, 2, 3}), data.dims_i("choice"));
  // choice[0][j][k] at j + 2 * k
  EXPECT_EQ(std::vector<int>({1, 3, 2, 3, 4, 1}), data.vals_i("choice"));
  EXPECT_EQ(std::vector<std::size_t>({1, 2, 3}), data.dims_r("reward"));
  const std::vector<double> reward = data.vals_r("reward");
  ASSERT_EQ(6u, reward.size());
  EXPECT_EQ(0.5, reward[0]);
  EXPECT_EQ(inf, reward[1]);
  EXPECT_EQ(-1.25, reward[2]);
  EXPECT_EQ(-inf, reward[3]);
  EXPECT_TRUE(std::isnan(reward[4]));
  EXPECT_EQ(1e-300, reward[5]);
  EXPECT_EQ(std::vector<double>({12345678901234567890.0}), data.vals_r("big"));
  EXPECT_EQ(std::vector<double>({-2147483649.0}), data.vals_r("neg"));
  EXPECT_EQ(std::vector<double>({0.1}), data.vals_r("x"));
  data.validate_dims("data initialization", "choice", "int", {1, 2, 3});
  data.validate_dims("data initialization", "reward", "double", {1, 2, 3});
}

// Named after the process too: CTest runs each test as a process of its
// own, in parallel, and every one of them starts the counter at 0.
class temp_file {
 public:
  explicit temp_file(const std::string& contents)
      : path_(::testing::TempDir() + "json_data_user_files_"
              + std::to_string(::getpid()) + "_" + std::to_string(counter_++)
              + ".json") {
    std::ofstream out(path_, std::ios::binary);
    out << contents;
  }
  ~temp_file() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  static int counter_;
  std::string path_;
};
int temp_file::counter_ = 0;

TEST(JsonDataUserFiles, PythonCompactOutput) {
  std::istringstream in(python_compact);
  expect_model_data(velk::json::json_data(in));
}

TEST(JsonDataUserFiles, PrettyPrintedWithCrlfFromAFile) {
  const temp_file file(python_indented_crlf);
  std::ifstream in(file.path());
  expect_model_data(velk::json::json_data(in));
}

TEST(JsonDataUserFiles, ErrorOffsetCountsCarriageReturns) {
  const temp_file file("{\r\n  \"a\": 1,\r\n  \"b\": nul\r\n}\r\n");
  std::ifstream in(file.path());
  try {
    velk::json::json_data data(in);
    FAIL() << "bad literal accepted";
  } catch (const velk::json::json_error& e) {
    EXPECT_STREQ("Error in JSON parsing \nat offset 24: \nInvalid value.\n",
                 e.what());
  }
}

TEST(JsonDataUserFiles, UnreadableStreamReadsAsEmpty) {
  std::ifstream in(::testing::TempDir() + "no_such_dir/no_such_file.json");
  try {
    velk::json::json_data data(in);
    FAIL() << "missing file accepted";
  } catch (const velk::json::json_error& e) {
    EXPECT_STREQ("Error in JSON parsing \nat offset 0: \nThe document is empty.\n",
                 e.what());
  }
}

TEST(JsonDataUserFiles, Utf8NamesAndEscapes) {
  // Python writes non-ASCII names as \u escapes; a member name with an
  // accent is not a variable name, inside a tuple it is kept as UTF-8.
  std::istringstream in(
      R"({"a\u00e9": 1, "t": {"\u00e9": 2, "\ud83d\ude00": 3}, "b": 4})");
  const velk::json::json_data data(in);
  std::vector<std::string> names;
  data.names_i(names);
  EXPECT_EQ(std::vector<std::string>(
                {"b", "t.\xc3\xa9", "t.\xf0\x9f\x98\x80"}),
            names);
}

}  // namespace
