#include <velk/cmdline/parse_init.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(parse_init, a_leading_number_is_the_radius_anything_else_a_file) {
  struct init_case {
    std::string text;
    double radius;
    std::string file;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<init_case> cases = {
      {"2", 2, ""},
      {"0.5", 0.5, ""},
      {"0", 0, ""},
      {" 1.5", 1.5, ""},
      {"0x1p3", 8, ""},
      {"inf", inf, ""},
      {"2chains.json", 2, ""},
      {"inits.json", 2, "inits.json"},
      {"1e400", 2, "1e400"},
      {"1e-400", 2, "1e-400"},
      {"", 2, ""},
  };
  for (const auto& c : cases) {
    const cmdvelk::init_setting s = cmdvelk::parse_init(c.text);
    EXPECT_EQ(c.radius, s.radius) << c.text;
    EXPECT_EQ(c.file, s.file) << c.text;
  }
  EXPECT_TRUE(std::isnan(cmdvelk::parse_init("nan").radius));
}

}  // namespace
