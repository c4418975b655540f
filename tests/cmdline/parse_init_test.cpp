/*
 * Checks how the text of the init argument becomes a radius or a file name. Text that is a number
 * as a whole sets the radius, other text is kept as a file name, and a negative or non-finite
 * number throws.
 */
#include <velk/cmdline/parse_init.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(parse_init, a_whole_number_is_the_radius_anything_else_a_file) {
  struct init_case {
    std::string text;
    double radius;
    std::string file;
  };
  // A file name leaves the radius at 2, as does empty text. Hexadecimal 0x1p3 is 1 * 2^3 = 8, and
  // 1e-400 underflows to an accepted 0.
  const std::vector<init_case> cases = {
      {"2", 2, ""},
      {"0.5", 0.5, ""},
      {"0", 0, ""},
      {" 1.5", 1.5, ""},
      {"1.5 ", 1.5, ""},
      {"0x1p3", 8, ""},
      {"1e-400", 0, ""},
      // A name that begins with a number is still a file name.
      {"2chains.json", 2, "2chains.json"},
      {"0.5.json", 2, "0.5.json"},
      {"2 3", 2, "2 3"},
      {"inits.json", 2, "inits.json"},
      {"", 2, ""},
  };
  for (const auto& c : cases) {
    const cmdvelk::init_setting s = cmdvelk::parse_init(c.text);
    EXPECT_EQ(c.radius, s.radius) << c.text;
    EXPECT_EQ(c.file, s.file) << c.text;
  }
}

TEST(parse_init, a_negative_or_non_finite_radius_is_refused) {
  for (const std::string text :
       {"-1", "-0.5", "nan", "NAN", "inf", "-inf", "infinity", "1e400"}) {
    try {
      cmdvelk::parse_init(text);
      // Records the failure without leaving the loop, so the remaining texts still run.
      ADD_FAILURE() << text << " was accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ("Invalid init=" + text
                    + ": a radius of random initial values must be a finite "
                      "number, zero or more.",
                e.what());
    }
  }
}

}  // namespace
