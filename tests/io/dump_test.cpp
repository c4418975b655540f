/*
 * Pins down how dump text in the style of R is parsed into typed, shaped variables, and how the
 * resulting context answers queries. Many tests are tables of input and expected result: the text
 * goes through read, or through read_error where a message is expected. Three outcomes are told
 * apart: a value is read, reading stops quietly at text that is not a statement, or a malformed
 * value raises std::invalid_argument with the variable's name. Integer and real variables are
 * listed apart, but integer ones also answer real queries. The tests share only constants and
 * helpers, so they do not depend on their order.
 */
#include <velk/io/dump.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velk::io::dump;
using dims_t = std::vector<std::size_t>;

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// Parses the text as a whole input. The stream is local, so the context returned must not need it
// any more.
dump read(const std::string& text) {
  std::istringstream in(text);
  return dump(in);
}

// Gives the message of the failure, or a marker that matches no expected message when the text is
// read without error. Other exception types are not caught and fail the test.
std::string read_error(const std::string& text) {
  try {
    read(text);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "(no error)";
}

// Equal element by element, NaN equal to NaN.
bool same_values(const std::vector<double>& a, const std::vector<double>& b) {
  // The sizes must agree before the loop, which indexes b by the length of a.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))))
      return false;
  return true;
}

// One statement and what must come of it. The values are doubles even for integer variables, since
// a double holds every 32-bit int exactly. Empty dims mean a scalar, so "x <- 5" has dims {} while
// "y <- c(5)" has dims {1}.
struct form_case {
  const char* text;
  bool is_int;
  std::vector<double> values;
  dims_t dims;
};

TEST(Dump, ReadsEveryValueForm) {
  // A value is an integer only if it is written as plain digits, with an optional L, so 5.0 and
  // 1e3 are real. One real element makes the whole vector real, but empty vectors count as
  // integer, even double(0). "1-2" reads as the real 1, and reading then stops at "-2". Blanks
  // inside a count are skipped, so double(1 2) has twelve zeros. A range given as .Dim lists the
  // dims themselves: 0:2 means dims 0, 1 and 2, not a span of sizes.
  const std::vector<form_case> table = {
      {"x <- 5", true, {5}, {}},
      {"x <- 5L", true, {5}, {}},
      {"x <- 5l", true, {5}, {}},
      {"x <- 5.0", false, {5}, {}},
      {"x <- -3", true, {-3}, {}},
      {"x <- - 3", true, {-3}, {}},
      {"x <- +3", true, {3}, {}},
      {"x <- +-3", false, {-3}, {}},
      {"x <- 007", true, {7}, {}},
      {"x <- 2147483647", true, {2147483647}, {}},
      {"x <- -2147483648", true, {-2147483648.0}, {}},
      {"x <- 1e3", false, {1000}, {}},
      {"x <- .5", false, {0.5}, {}},
      {"x <- -2.5E-1", false, {-0.25}, {}},
      {"x <- 0.0e5", false, {0}, {}},
      {"x <- 1.7976931348623157e308", false, {1.7976931348623157e308}, {}},
      {"x <- 4.9e-324", false, {4.9e-324}, {}},
      {"x <- 1-2", false, {1}, {}},
      {"x <- Inf", false, {inf}, {}},
      {"x <- -Infinity", false, {-inf}, {}},
      {"x <- NaN", false, {nan}, {}},
      {"x <- nan", false, {nan}, {}},
      {"x <- -NAN", false, {nan}, {}},
      {"y <- c(1, 2.5, 3)", false, {1, 2.5, 3}, {3}},
      {"y <- c(1, Inf)", false, {1, inf}, {2}},
      {"y <- c(Inf, 1)", false, {inf, 1}, {2}},
      {"y <- c(-Inf, NaN, 2)", false, {-inf, nan, 2}, {3}},
      {"y <- c(1, NaN)", false, {1, nan}, {2}},
      {"y <- c(5)", true, {5}, {1}},
      {"y <- c(1L, -2L, 3)", true, {1, -2, 3}, {3}},
      {"y <- c (\n 1 ,\t2\n)", true, {1, 2}, {2}},
      {"s <- 3:1", true, {3, 2, 1}, {3}},
      {"s <- -1:1", true, {-1, 0, 1}, {3}},
      {"s <- 2:2", true, {2}, {1}},
      {"e <- c()", true, {}, {0}},
      {"e <- integer(0)", true, {}, {0}},
      {"e <- integer()", true, {}, {0}},
      {"e <- double(0)", true, {}, {0}},
      {"e <- double()", true, {}, {0}},
      {"i <- integer(2)", true, {0, 0}, {2}},
      {"d <- double(3)", false, {0, 0, 0}, {3}},
      {"d <- double(1 2)", false, std::vector<double>(12, 0.0), {12}},
      {"d <- integer ( 2 )", true, {0, 0}, {2}},
      {"z <- structure(c(1, 2, 3, 4, 5, 6), .Dim = c(2, 3))", true,
       {1, 2, 3, 4, 5, 6}, {2, 3}},
      {"z <- structure(c(1, 2, 3, 4, 5, 6), .Dim = c(2L, 3L))", true,
       {1, 2, 3, 4, 5, 6}, {2, 3}},
      {"z <- structure(c(1, 2, 3, 4, 5, 6), .Dim = 2:3)", true,
       {1, 2, 3, 4, 5, 6}, {2, 3}},
      {"z <- structure(c(6, 5, 4, 3, 2, 1), .Dim = 3:2)", true,
       {6, 5, 4, 3, 2, 1}, {3, 2}},
      {"z <- structure(c(1.5, 2, 3, 4), .Dim = c(2, 2))", false,
       {1.5, 2, 3, 4}, {2, 2}},
      {"z <- structure(1:6, .Dim = c(3, 2))", true, {1, 2, 3, 4, 5, 6},
       {3, 2}},
      {"z <- structure(3:1, .Dim = c(3))", true, {3, 2, 1}, {3}},
      {"z <- structure(integer(4), .Dim = c(2, 2))", true, {0, 0, 0, 0},
       {2, 2}},
      {"z <- structure(double(2), .Dim = c(1, 2))", false, {0, 0}, {1, 2}},
      {"z <- structure(c(), .Dim = c(0))", true, {}, {0}},
      {"z <- structure(integer(0), .Dim = c(2, 0))", true, {}, {2, 0}},
      {"z <- structure(c(), .Dim = 0:2)", true, {}, {0, 1, 2}},
      {"z<-structure(c(1,2),.Dim=c(2))", true, {1, 2}, {2}},
      // R's own dump of an array of one element: a bare number.
      {"z <- structure(60, .Dim = c(1, 1, 1))", true, {60}, {1, 1, 1}},
      {"z <- structure(60L, .Dim = c(1L, 1L, 1L))", true, {60}, {1, 1, 1}},
      {"z <- structure( -2.5 , .Dim = c(1, 1))", false, {-2.5}, {1, 1}},
      {"z <- structure(Inf, .Dim = 1:1)", false, {inf}, {1}},
      {"z <- structure(NaN, .Dim = c(1))", false, {nan}, {1}},
      {"z <- structure ( c ( 1 , 2 ) , . Dim = c ( 1 , 2 ) )", true, {1, 2},
       {1, 2}},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.text);
    const dump context = read(c.text);
    std::vector<std::string> names;
    context.names_r(names);
    std::vector<std::string> int_names;
    context.names_i(int_names);
    // Exactly one variable must result, and it may appear in only one of the two lists.
    ASSERT_EQ(names.size() + int_names.size(), 1u);
    const std::string name = c.is_int ? int_names[0] : names[0];
    EXPECT_EQ(context.contains_i(name), c.is_int);
    EXPECT_TRUE(context.contains_r(name));
    // Real queries are made for integer variables too, since these must answer in both forms.
    EXPECT_TRUE(same_values(context.vals_r(name), c.values));
    EXPECT_EQ(context.dims_r(name), c.dims);
    if (c.is_int) {
      EXPECT_EQ(context.vals_i(name),
                std::vector<int>(c.values.begin(), c.values.end()));
      EXPECT_EQ(context.dims_i(name), c.dims);
    } else {
      // A real variable gives empty results to integer queries; it is neither rounded nor a reason
      // to throw.
      EXPECT_TRUE(context.vals_i(name).empty());
      EXPECT_TRUE(context.dims_i(name).empty());
    }
  }
}

TEST(Dump, ReadsQuotedAndDottedNames) {
  // The last statement has a blank inside its arrow and must still be read as an assignment to v.
  const dump context = read("\"q\" <- 1\n'r' <- 2\nx.y_2 <- 3\nu<-4\nv < - 5");
  std::vector<std::string> names;
  context.names_i(names);
  // The names come back sorted, not in the order of the text: x.y_2 was read before u and v.
  EXPECT_EQ(names, (std::vector<std::string>{"q", "r", "u", "v", "x.y_2"}));
}

TEST(Dump, PartlyMatchedKeywordIsUndoneWhole) {
  // After Inf the reader tries "inity" and must give back all of "initi"
  // (and the newline before it is only whitespace).
  const dump context = read("x <- Inf\ninitial <- 3\ny <- -Inf\ninfo <- 2\n");
  std::vector<std::string> names;
  context.names_i(names);
  EXPECT_EQ(names, (std::vector<std::string>{"info", "initial"}));
  context.names_r(names);
  EXPECT_EQ(names, (std::vector<std::string>{"x", "y"}));
  // Here Inf is read and the "in" after it is given back, so the reader finds a letter where a
  // comma or closing parenthesis must stand.
  EXPECT_EQ(read_error("x <- c(Infin)"), "data x syntax error");
}

TEST(Dump, IntegerVariablesReadAsRealButAreListedAsIntegers) {
  const dump context = read("a <- 1\nb <- 2.5\n");
  std::vector<std::string> names = {"stale"};
  // Names already in the vector are replaced, not added to. The integer variable a is left out of
  // this list although contains_r below says yes to it, so names_r alone does not show everything
  // that can be read as real.
  context.names_r(names);
  EXPECT_EQ(names, (std::vector<std::string>{"b"}));
  context.names_i(names);
  EXPECT_EQ(names, (std::vector<std::string>{"a"}));
  EXPECT_TRUE(context.contains_r("a"));
  EXPECT_EQ(context.vals_r("a"), (std::vector<double>{1}));
  // The fallback works one way only: an integer can be read as real, but not a real as an integer.
  EXPECT_FALSE(context.contains_i("b"));
  EXPECT_FALSE(context.contains_r("c"));
  // An unknown name gives empty vectors, the same as a variable without values, so contains_r is
  // needed to tell the two apart.
  EXPECT_TRUE(context.vals_r("c").empty());
  EXPECT_TRUE(context.dims_r("c").empty());
}

TEST(Dump, LaterStatementReplacesEarlierOfSameType) {
  const dump twice = read("n <- 1\nn <- 2\n");
  EXPECT_EQ(twice.vals_i("n"), (std::vector<int>{2}));

  // Once integer and once real: held in both maps.
  const dump both = read("n <- 1\nn <- c(2.5, 3)\n");
  // Real queries prefer the real entry and fall back to the integer one only when there is none,
  // so the older integer value is hidden here but still answers integer queries.
  EXPECT_EQ(both.vals_r("n"), (std::vector<double>{2.5, 3}));
  EXPECT_EQ(both.dims_r("n"), (dims_t{2}));
  EXPECT_EQ(both.vals_i("n"), (std::vector<int>{1}));
  EXPECT_EQ(both.dims_i("n"), dims_t{});
  EXPECT_TRUE(both.contains_i("n"));
}

// Text that must be accepted up to some point without an exception, with what is kept from before
// that point.
struct stop_case {
  const char* text;
  std::vector<std::string> names;  // integer variables read before the stop
};

TEST(Dump, StopsSilentlyAtTextThatIsNotAStatement) {
  // Statements need no separator, so "x <- 1 y <- 2" gives both variables, while a semicolon or a
  // comment ends the reading. In "x <- 5 6 <- 7" the value 5 is complete, and 6 cannot begin a
  // name, so only x is kept. A quoted name must close with the quote it opened with and may not
  // contain a blank.
  const std::vector<stop_case> table = {
      {"", {}},
      {" \n\t\r\n", {}},
      {"a <- 1; b <- 2", {"a"}},
      {"x = 1", {}},
      {"# comment\nx <- 1", {}},
      {"x <- 1\n# comment\ny <- 2", {"x"}},
      {"x <- 1\n5\ny <- 2", {"x"}},
      {"x <- 5 6 <- 7", {"x"}},
      {"x <- 1 y <- 2", {"x", "y"}},
      {"\"q <- 1", {}},
      {"\"two words\" <- 1", {}},
      {"'q\" <- 1", {}},
      {"_x <- 1", {}},
      {"x", {}},
      {"x <", {}},
      {"x - 1", {}},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.text);
    const dump context = read(c.text);
    std::vector<std::string> names;
    context.names_i(names);
    EXPECT_EQ(names, c.names);
    // The statements kept from this table all hold integers, so a name listed as real would mean a
    // wrong type or a statement read too far.
    context.names_r(names);
    EXPECT_TRUE(names.empty());
  }
}

// Where reading stopped, for the driver's warning: the line of the first
// text that is not a statement and that text to the end of its line.
TEST(Dump, TellsWhereReadingStopped) {
  struct where_case {
    std::string text;
    std::vector<std::string> names;
    std::size_t line;
    std::string shown;
  };
  const std::vector<where_case> table = {
      {"", {}, 0, ""},
      {"x <- 1\n  \t\r\n", {"x"}, 0, ""},
      {"x <- 1\n# corrected\nx <- 3\n", {"x"}, 2, "# corrected"},
      {"# first line\nN <- 4", {}, 1, "# first line"},
      {"a <- 1; b <- 2", {"a"}, 1, "; b <- 2"},
      {"a <- 1\n\n\n  x = 1  \r\n", {"a"}, 4, "x = 1"},
      // A hexadecimal number reads as 0, then a statement named x4.
      {"n <- 0x4\nm <- 1", {"n"}, 1, "x4"},
      {"\"q <- 1", {}, 1, "\"q <- 1"},
      {"x <- 1\r\ny <- 2\r\n5\r\n", {"x", "y"}, 3, "5"},
      {std::string("x <- 1\n\x01\x7f\0z", 11), {"x"}, 2,
       "\\x01\\x7f\\x00z"},
      {"x <- 1\n" + std::string(60, '#') + "\n", {"x"}, 2,
       std::string(60, '#')},
      {"x <- 1\n" + std::string(61, '#') + "\n", {"x"}, 2,
       std::string(60, '#') + "..."},
      {"y <- c(1,\n2)\n% end", {"y"}, 3, "% end"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.text);
    const dump context = read(c.text);
    std::vector<std::string> names;
    context.names_i(names);
    EXPECT_EQ(c.names, names);
    EXPECT_EQ(c.line, context.stop_line());
    EXPECT_EQ(c.shown, context.stop_text());
  }
}

// The message is compared whole, so any change of wording in the reader must be made here as well.
struct error_case {
  const char* text;
  const char* message;
};

TEST(Dump, MalformedValuesRaiseWithTheVariableName) {
  // A leading sign is taken off before the number is read, so the error for -1e400 shows 1e400,
  // and "-+-5" shows "+-5". Once 1.5 has made a vector real, a later 2L is a syntax error. The
  // limits are tried one past the edge: 2147483648 for int, 2147483649 after a minus, and
  // 18446744073709551616, which is 2^64, for a dimension. A range inside structure may not begin
  // with a minus, although a bare -1:1 is accepted. The last case shows that the message names the
  // failing variable and not the one before it.
  const std::vector<error_case> table = {
      {"s <- 1.5:3", "data s syntax error"},
      {"s <- 1:2.5", "data s syntax error"},
      {"s <- 1:Inf", "data s syntax error"},
      {"x <- c(1, 2", "data x syntax error"},
      {"x <- c(1 2)", "data x syntax error"},
      {"x <- c 1", "data x syntax error"},
      {"x <- cat", "data x syntax error"},
      {"x <- c(1.5, 2L)", "data x syntax error"},
      {"x <- integer(3", "data x syntax error"},
      {"x <- integer 3", "data x syntax error"},
      {"x <- double(3]", "data x syntax error"},
      {"x <- structure c(1)", "data x syntax error"},
      {"x <- structure(c(1, 2), .Dim = c(2)", "data x syntax error"},
      {"x <- structure(c(1, 2), Dim = c(2))", "data x syntax error"},
      {"x <- structure(c(1, 2), .dim = c(2))", "data x syntax error"},
      {"x <- structure(c(1, 2), .Dim = 2)", "data x syntax error"},
      {"x <- structure(c(1, 2), .Dim = c(2) , .Dimnames = 1)",
       "data x syntax error"},
      {"x <- structure(c(1, 2 .Dim = c(2)))", "data x syntax error"},
      {"x <- 1e400", "data x value 1e400 beyond numeric range"},
      {"x <- -1e400", "data x value 1e400 beyond numeric range"},
      {"x <- 1e-400", "data x value 1e-400 beyond numeric range"},
      {"x <- c(1.5, 1e999)", "data x value 1e999 beyond numeric range"},
      {"x <- 1.7976931348623159e308",
       "data x value 1.7976931348623159e308 beyond numeric range"},
      {"x <- .", "data x value . beyond numeric range"},
      {"x <- 1:-", "data x expected a number, found the end of the input"},
      {"x <- -+-5", "data x value +-5 beyond numeric range"},
      {"x <- -+", "data x value + beyond numeric range"},
      {"x <- 0-5", "data x value 0-5 beyond numeric range"},
      {"x <- 2147483648", "data x value 2147483648 beyond int range"},
      {"x <- -2147483649", "data x value 2147483649 beyond int range"},
      {"x <- 99999999999999999999999",
       "data x value 99999999999999999999999 beyond int range"},
      {"x <- TRUE", "data x expected a number, found 'TRUE'"},
      {"x <- NA", "data x expected a number, found 'NA'"},
      {"x <- inf", "data x expected a number, found 'inf'"},
      {"x <- c(1, , 2)", "data x expected a number, found ', 2)'"},
      {"x <- c(", "data x expected a number, found the end of the input"},
      {"x <- ", "data x expected a number, found the end of the input"},
      {"x <-", "data x expected a number, found the end of the input"},
      {"x <- integer(-1)",
       "data x expected a non-negative integer, found '-1)'"},
      {"x <- integer(2147483648)", "data x value 2147483648 beyond int range"},
      {"x <- structure(-1:1, .Dim = c(3))",
       "data x expected a non-negative integer, found '-1:1, .Dim = c(3))'"},
      {"x <- structure(c(1, 2), .Dim = c(-2))",
       "data x expected an array dimension, found '-2))'"},
      {"x <- structure(c(1, 2), .Dim = c())",
       "data x expected an array dimension, found '))'"},
      {"x <- structure(c(1, 2), .Dim = c(18446744073709551616))",
       "data x value 18446744073709551616 beyond array dimension range"},
      {"x <- structure(c(1, 2), .Dim = c(2, 1 8446744073709551616L))",
       "data x value 18446744073709551616 beyond array dimension range"},
      {"y <- 1\nx <- c(1, 2\n", "data x syntax error"},
  };
  for (const auto& c : table) EXPECT_EQ(read_error(c.text), c.message) << c.text;
}

// Where a number, count or dimension has no digits at all the message
// shows what stands there instead (it used to read "value  beyond int
// range", with nothing between the words).
TEST(Dump, ValueWithoutDigitsShowsTheTextFound) {
  // The text found is shown up to the end of its line and at most 20 characters long. "list(a = 1,
  // b = 2)" has 18 and is shown whole, while the longer list is cut after "beta" and marked with
  // dots. Whitespace is skipped first, so a minus followed only by blanks and a newline reports
  // the end of the input.
  const std::vector<error_case> table = {
      {"x <- TRUE\ny <- 1", "data x expected a number, found 'TRUE'"},
      {"x <- \"4\"", "data x expected a number, found '\"4\"'"},
      {"x <- c(1, NA, 3)", "data x expected a number, found 'NA, 3)'"},
      {"x <- c(1.5, FALSE)", "data x expected a number, found 'FALSE)'"},
      {"x <- list(a = 1, b = 2)",
       "data x expected a number, found 'list(a = 1, b = 2)'"},
      {"x <- list(alpha = 1, beta = 2)",
       "data x expected a number, found 'list(alpha = 1, beta...'"},
      {"x <- \x01", "data x expected a number, found '\\x01'"},
      {"x <- -  \n", "data x expected a number, found the end of the input"},
      {"x <- integer(TRUE)",
       "data x expected a non-negative integer, found 'TRUE)'"},
      {"x <- double(n)", "data x expected a non-negative integer, found 'n)'"},
      {"x <- structure(c(1), .Dim = c(NA))",
       "data x expected an array dimension, found 'NA))'"},
      {"x <- structure(c(1), .Dim = 1:L)",
       "data x expected an array dimension, found 'L)'"},
  };
  for (const auto& c : table) EXPECT_EQ(c.message, read_error(c.text)) << c.text;
}

TEST(Dump, StructureValueCountMustMatchItsDims) {
  // The values needed are the product of the dims. 4294967296 is 2^32, so two such dims need 2^64,
  // one more than 64 bits can hold, and the message must say so instead of showing a wrapped 0.
  // With a zero among the dims the product is truly 0, however large the others are.
  const std::vector<error_case> table = {
      {"x <- structure(c(1, 2), .Dim = c(3))",
       "data x structure has value count 2, but its dims (3) need 3"},
      {"x <- structure(c(1, 2, 3, 4, 5, 6, 7), .Dim = c(2, 3))",
       "data x structure has value count 7, but its dims (2,3) need 6"},
      {"x <- structure(1:6, .Dim = 2:4)",
       "data x structure has value count 6, but its dims (2,3,4) need 24"},
      {"x <- structure(c(1), .Dim = c(2, 0))",
       "data x structure has value count 1, but its dims (2,0) need 0"},
      // A lone number is one value.
      {"x <- structure(5, .Dim = c(2))",
       "data x structure has value count 1, but its dims (2) need 2"},
      {"x <- structure(5, .Dim = c(0))",
       "data x structure has value count 1, but its dims (0) need 0"},
      {"x <- structure(c(1), .Dim = c(4294967296, 4294967296))",
       "data x structure has value count 1, but its dims "
       "(4294967296,4294967296) need more than 18446744073709551615"},
      {"x <- structure(c(1), .Dim = c(0, 4294967296, 4294967296))",
       "data x structure has value count 1, but its dims "
       "(0,4294967296,4294967296) need 0"},
  };
  for (const auto& c : table) EXPECT_EQ(read_error(c.text), c.message) << c.text;
}

// A bare number that does not read as one keeps the messages of the
// forms tried after it.
TEST(Dump, StructureOfAMalformedBareNumber) {
  // The same text can fail differently inside structure: 1e400 is a plain syntax error here, while
  // as a bare value it is reported as beyond numeric range. Changing the order in which the forms
  // are tried would change these messages.
  const std::vector<error_case> table = {
      {"x <- structure(1e400, .Dim = c(1))", "data x syntax error"},
      {"x <- structure(5 6, .Dim = c(1))",
       "data x structure has value count 0, but its dims (1) need 1"},
      {"x <- structure(-5:1, .Dim = c(7))",
       "data x expected a non-negative integer, found '-5:1, .Dim = c(7))'"},
      {"x <- structure(., .Dim = c(1))",
       "data x expected a non-negative integer, found '., .Dim = c(1))'"},
      {"x <- structure(2147483648, .Dim = c(1))",
       "data x value 2147483648 beyond int range"},
      {"x <- structure(5, 6, .Dim = c(1))", "data x syntax error"},
  };
  for (const auto& c : table) EXPECT_EQ(read_error(c.text), c.message) << c.text;
}

// A range is expanded in full: a few bytes must not ask for gigabytes.
TEST(Dump, RangeIsBounded) {
  // A range holds the distance between its ends plus one, in either direction, so 0:67108864 has
  // 67108865 values and is one over the bound of 2^26. The full int range has 4294967296 values, a
  // count that needs more than 32 bits. In the structure cases the dims agree with the length of
  // the range, so only the bound can be the reason for the error, and it must be checked before
  // the values are expanded.
  const std::vector<error_case> table = {
      {"x <- 1:2000000000",
       "data x range 1:2000000000 has 2000000000 values, more than the "
       "67108864 a range may hold"},
      {"x <- 2000000000:1",
       "data x range 2000000000:1 has 2000000000 values, more than the "
       "67108864 a range may hold"},
      {"x <- -2147483648:2147483647",
       "data x range -2147483648:2147483647 has 4294967296 values, more than "
       "the 67108864 a range may hold"},
      {"x <- 0:67108864",
       "data x range 0:67108864 has 67108865 values, more than the 67108864 "
       "a range may hold"},
      {"x <- structure(1:2000000000, .Dim = c(2000000000))",
       "data x range 1:2000000000 has 2000000000 values, more than the "
       "67108864 a range may hold"},
      {"x <- structure(2147483647:0, .Dim = c(2147483648))",
       "data x range 2147483647:0 has 2147483648 values, more than the "
       "67108864 a range may hold"},
  };
  // A range of exactly the bound is accepted: tests/io/solo/dump_range_bound
  // checks that without expanding 2^26 values.
  for (const auto& c : table) EXPECT_EQ(read_error(c.text), c.message) << c.text;
}

// So are the zero vectors, for the same reason.
TEST(Dump, ZeroVectorIsBounded) {
  // The count is judged after its blanks are dropped, so the spaced digits give the same message
  // as 67108865 written together. These counts all fit an int, which means the bound must be a
  // check of its own, apart from the int range.
  const std::vector<error_case> table = {
      {"x <- integer(2147483647)",
       "data x integer(2147483647) has 2147483647 values, more than the "
       "67108864 a zero vector may hold"},
      {"x <- double(67108865)",
       "data x double(67108865) has 67108865 values, more than the 67108864 "
       "a zero vector may hold"},
      {"x <- double(6 7 1 0 8 8 6 5)",
       "data x double(67108865) has 67108865 values, more than the 67108864 "
       "a zero vector may hold"},
      {"x <- structure(double(100000000), .Dim = c(100000000))",
       "data x double(100000000) has 100000000 values, more than the "
       "67108864 a zero vector may hold"},
      {"x <- structure(integer(100000000), .Dim = c(100000000))",
       "data x integer(100000000) has 100000000 values, more than the "
       "67108864 a zero vector may hold"},
      // A missing parenthesis is found first.
      {"x <- double(100000000", "data x syntax error"},
  };
  for (const auto& c : table) EXPECT_EQ(read_error(c.text), c.message) << c.text;
  const dump longest = read("x <- integer(67108864)");
  // The bound itself is allowed; 67108865, one more, is refused above.
  EXPECT_EQ(longest.dims_i("x"), std::vector<std::size_t>{67108864});
}

TEST(Dump, DimsRangeIsBounded) {
  // 0:64 lists 65 dims, one too many. The range from 0 to 18446744073709551615 has 2^64 entries, a
  // count that would wrap to 0 in 64 bits, so a reader that tested only the wrapped sum would let
  // it through.
  const std::vector<error_case> table = {
      {"x <- structure(c(), .Dim = 0:64)",
       "data x dims range 0:64 lists more than 64 dims"},
      {"x <- structure(c(), .Dim = 0:18446744073709551615)",
       "data x dims range 0:18446744073709551615 lists more than 64 dims"},
      {"x <- structure(c(), .Dim = 18446744073709551615:1)",
       "data x dims range 18446744073709551615:1 lists more than 64 dims"},
  };
  for (const auto& c : table) EXPECT_EQ(read_error(c.text), c.message) << c.text;
  // Counting down from 63 to 0 gives exactly 64 dims, the most allowed. The last of them is 0, so
  // the product is 0 and agrees with the empty c().
  const dump longest = read("x <- structure(c(), .Dim = 63:0)");
  EXPECT_EQ(longest.dims_i("x").size(), 64u);
  EXPECT_EQ(longest.dims_i("x").front(), 63u);
}

TEST(Dump, ErrorLeavesNoContextBehind) {
  // The failure of a later statement discards the earlier ones too.
  EXPECT_EQ(read_error("a <- 1\nb <- c(1, 2)\nc <- 1e999\n"),
            "data c value 1e999 beyond numeric range");
}

TEST(Dump, ComplexValuesPairConsecutiveEntries) {
  // The pairs are taken from the flat list of values whatever the dims are, so the 2 by 2 array z
  // gives two complex numbers.
  const dump context = read(
      "z <- structure(c(1, 2, 3, 4), .Dim = c(2, 2))\n"
      "r <- c(1.5, -2)\n"
      "odd <- c(1, 2, 3)\n");
  EXPECT_EQ(context.vals_c("z"),
            (std::vector<std::complex<double>>{{1, 2}, {3, 4}}));
  EXPECT_EQ(context.vals_c("r"),
            (std::vector<std::complex<double>>{{1.5, -2}}));
  // Three values cannot be paired, and the result is empty, just as for an unknown name; nothing
  // is thrown and no part of the values is returned.
  EXPECT_TRUE(context.vals_c("odd").empty());
  EXPECT_TRUE(context.vals_c("absent").empty());
}

TEST(Dump, ValidateDimsHasNoShortcutForSizeZero) {
  const dump context = read("n <- 3\nchoice <- structure(1:6, .Dim = c(2, 3))\n");
  // A scalar has no dims, so it matches an empty declaration.
  EXPECT_NO_THROW(
      context.validate_dims("data initialization", "n", "int", {}));
  // An integer variable satisfies a declaration of base type double, in line with its answering
  // real queries.
  EXPECT_NO_THROW(
      context.validate_dims("data initialization", "choice", "double", {2, 3}));
  std::string what;
  try {
    context.validate_dims("data initialization", "absent", "int", {0});
  } catch (const std::runtime_error& e) {
    what = e.what();
  }
  EXPECT_EQ(what,
            "variable does not exist; processing stage=data initialization; "
            "variable name=absent; base type=int");
  // Without this, the message of the first failure would still be here if the next call did not
  // throw.
  what.clear();
  try {
    // The dims have the same product but a different order. They are compared one by one, and
    // position 0 is the first that differs: 3 declared, 2 found.
    context.validate_dims("data initialization", "choice", "int", {3, 2});
  } catch (const std::runtime_error& e) {
    what = e.what();
  }
  EXPECT_EQ(what,
            "mismatch in dimension declared and found in context; processing "
            "stage=data initialization; variable name=choice; position=0; "
            "dims declared=(3,2); dims found=(2,3)");
}

TEST(Dump, ReadsAFileAsWrittenByR) {
  // Named after the process: other test processes share the directory.
  const std::string path = ::testing::TempDir() + "dump_test_data_"
                           + std::to_string(::getpid()) + ".R";
  {
    // This stream lives in its own block so that it is flushed and closed before the file is
    // opened for reading.
    std::ofstream out(path);
    // R may break the line after the arrow, so a value must also be found on the line below its
    // name.
    out << "nSubjects <-\n2L\n"
           "nTrials <- 3L\n"
           "nConditions <- 1L\n"
           "choice <- \nstructure(c(1L, 2L, 3L, 4L, 1L, 2L), .Dim = c(1L, 2L, "
           "3L))\n"
           "reward <- \nstructure(c(0.5, -1.25, 2, 0, 1e-3, 3.5), .Dim = "
           "c(1L, 2L, 3L))\n";
  }
  std::ifstream in(path);
  const dump context(in);
  EXPECT_EQ(context.vals_i("nSubjects"), (std::vector<int>{2}));
  EXPECT_EQ(context.vals_i("choice"), (std::vector<int>{1, 2, 3, 4, 1, 2}));
  EXPECT_EQ(context.dims_i("choice"), (dims_t{1, 2, 3}));
  EXPECT_EQ(context.vals_r("reward"),
            (std::vector<double>{0.5, -1.25, 2, 0, 1e-3, 3.5}));
  // The elements 2 and 0 look like integers, but 0.5 makes the whole array real.
  EXPECT_FALSE(context.contains_i("reward"));
  // The EXPECT checks above do not leave the test when they fail, so the file is removed in that
  // case too.
  std::remove(path.c_str());
}

TEST(Dump, UnopenedFileGivesEmptyContext) {
  // A stream that failed to open yields no characters, so it looks like empty input. Callers who
  // want an error for a missing file must check the stream themselves.
  std::ifstream in("/nonexistent/dir/data.R");
  const dump context(in);
  std::vector<std::string> names = {"stale"};
  context.names_r(names);
  EXPECT_TRUE(names.empty());
}

}  // namespace
