/*
 * Runs the base callback classes on their own and checks that using them has no visible effect.
 * The calls are labelled lambdas passed in a list to expect_harmless, so a case is added by adding
 * an entry. The logger test also compares the state of its stream before and after the calls. The
 * interrupt test goes further and shows that a derived hook is reached through a base reference.
 */
#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/structured_writer.hpp>
#include <velk/callbacks/writer.hpp>

#include "expect_harmless.hpp"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <complex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using velk_test::expect_harmless;

// The bases are the null objects handed out for output nobody asked for:
// every operation is accepted through the interface and does nothing.
TEST(null_callbacks, base_writer_accepts_every_operation) {
  velk::callbacks::writer w;
  velk::callbacks::writer& base = w;
  Eigen::MatrixXd m = Eigen::MatrixXd::Zero(2, 2);
  expect_harmless({
      {"names", [&] { base(std::vector<std::string>{"a"}); }},
      {"values", [&] { base(std::vector<double>{1.0}); }},
      {"blank line", [&] { base(); }},
      {"text", [&] { base(std::string("text")); }},
      {"block", [&] { base(m); }},
  });
}

// The message streams handed to the base logger are left as they were:
// nothing read from them, nothing added, no error state set.
TEST(null_callbacks, base_logger_accepts_every_level) {
  velk::callbacks::logger log;
  std::stringstream ss;
  ss << "x";
  // After the insertion the read position is 0 and the write position is 1, so a move of either
  // one shows up below.
  const std::streampos read_at = ss.tellg();
  const std::streampos write_at = ss.tellp();
  expect_harmless({
      {"debug", [&] { log.debug("d"); }},
      {"debug stream", [&] { log.debug(ss); }},
      {"info", [&] { log.info("i"); }},
      {"info stream", [&] { log.info(ss); }},
      {"warn", [&] { log.warn("w"); }},
      {"warn stream", [&] { log.warn(ss); }},
      {"error", [&] { log.error("e"); }},
      {"error stream", [&] { log.error(ss); }},
      {"fatal", [&] { log.fatal("f"); }},
      {"fatal stream", [&] { log.fatal(ss); }},
  });
  // The text alone would not reveal a read, since str() returns the whole buffer wherever the read
  // position stands. Reading to the end would set eofbit and make good() false.
  EXPECT_EQ(ss.str(), "x");
  EXPECT_TRUE(ss.good());
  EXPECT_EQ(ss.tellg(), read_at);
  EXPECT_EQ(ss.tellp(), write_at);
}

TEST(null_callbacks, base_structured_writer_accepts_every_member) {
  velk::callbacks::structured_writer w;
  // The entries run in order as one nested sequence: two records are opened and the two end_record
  // calls at the bottom close them, inner one first. Zero() yields an Eigen expression, so eval()
  // turns it into a plain matrix or vector before the call.
  expect_harmless({
      {"record", [&] { w.begin_record(); }},
      {"named record", [&] { w.begin_record("r"); }},
      {"null", [&] { w.write("null"); }},
      {"string", [&] { w.write("s", std::string("x")); }},
      {"bool", [&] { w.write("b", true); }},
      {"int", [&] { w.write("i", 1); }},
      {"size_t", [&] { w.write("z", std::size_t{2}); }},
      {"long long", [&] { w.write("ll", 3LL); }},
      {"unsigned", [&] { w.write("u", 4U); }},
      {"double", [&] { w.write("d", 0.5); }},
      {"complex", [&] { w.write("c", std::complex<double>(1, 2)); }},
      {"vector of double", [&] { w.write("vd", std::vector<double>{1}); }},
      {"vector of string", [&] { w.write("vs", std::vector<std::string>{"a"}); }},
      {"vector of complex",
       [&] { w.write("vc", std::vector<std::complex<double>>{{1, 2}}); }},
      {"vector of int", [&] { w.write("vi", std::vector<int>{1}); }},
      {"matrix", [&] { w.write("m", Eigen::MatrixXd::Zero(1, 1).eval()); }},
      {"column vector", [&] { w.write("cv", Eigen::VectorXd::Zero(1).eval()); }},
      {"row vector", [&] { w.write("rv", Eigen::RowVectorXd::Zero(1).eval()); }},
      {"literal", [&] { w.write("p", "literal"); }},
      {"end named record", [&] { w.end_record(); }},
      {"end record", [&] { w.end_record(); }},
  });
}

// Counts its calls, which proves that a call through the base reference dispatches to the
// override.
class counting_interrupt : public velk::callbacks::interrupt {
 public:
  int calls = 0;
  void operator()() override { ++calls; }
};

TEST(null_callbacks, interrupt_is_called_through_the_base) {
  velk::callbacks::interrupt plain;
  expect_harmless({{"base interrupt", [&] { plain(); }}});
  counting_interrupt counting;
  velk::callbacks::interrupt& hook = counting;
  for (int i = 0; i < 3; ++i) hook();
  EXPECT_EQ(3, counting.calls);
}

}  // namespace
