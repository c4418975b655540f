#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/structured_writer.hpp>
#include <velk/callbacks/writer.hpp>

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <complex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The bases are the null objects handed out for output nobody asked for:
// every operation is accepted through the interface and does nothing.
TEST(null_callbacks, base_writer_accepts_every_operation) {
  velk::callbacks::writer w;
  velk::callbacks::writer& base = w;
  base(std::vector<std::string>{"a"});
  base(std::vector<double>{1.0});
  base();
  base(std::string("text"));
  Eigen::MatrixXd m = Eigen::MatrixXd::Zero(2, 2);
  base(m);
}

TEST(null_callbacks, base_logger_accepts_every_level) {
  velk::callbacks::logger log;
  std::stringstream ss;
  ss << "x";
  log.debug("d");
  log.debug(ss);
  log.info("i");
  log.info(ss);
  log.warn("w");
  log.warn(ss);
  log.error("e");
  log.error(ss);
  log.fatal("f");
  log.fatal(ss);
}

TEST(null_callbacks, base_structured_writer_accepts_every_member) {
  velk::callbacks::structured_writer w;
  w.begin_record();
  w.begin_record("r");
  w.write("null");
  w.write("s", std::string("x"));
  w.write("b", true);
  w.write("i", 1);
  w.write("z", std::size_t{2});
  w.write("ll", 3LL);
  w.write("u", 4U);
  w.write("d", 0.5);
  w.write("c", std::complex<double>(1, 2));
  w.write("vd", std::vector<double>{1});
  w.write("vs", std::vector<std::string>{"a"});
  w.write("vc", std::vector<std::complex<double>>{{1, 2}});
  w.write("vi", std::vector<int>{1});
  w.write("m", Eigen::MatrixXd::Zero(1, 1).eval());
  w.write("cv", Eigen::VectorXd::Zero(1).eval());
  w.write("rv", Eigen::RowVectorXd::Zero(1).eval());
  w.write("p", "literal");
  w.end_record();
  w.end_record();
}

class counting_interrupt : public velk::callbacks::interrupt {
 public:
  int calls = 0;
  void operator()() override { ++calls; }
};

TEST(null_callbacks, interrupt_is_called_through_the_base) {
  velk::callbacks::interrupt plain;
  plain();
  counting_interrupt counting;
  velk::callbacks::interrupt& hook = counting;
  for (int i = 0; i < 3; ++i) hook();
  EXPECT_EQ(3, counting.calls);
}

}  // namespace
