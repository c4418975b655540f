#ifndef VELK_MODEL_TEST_GRADIENTS_HPP
#define VELK_MODEL_TEST_GRADIENTS_HPP

#include <velk/callbacks/interrupt.hpp>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/model/finite_diff_grad.hpp>
#include <velk/model/log_prob_grad.hpp>

#include <cmath>
#include <cstddef>
#include <iomanip>
#include <sstream>
#include <vector>

namespace velk {
namespace model {

// Compares the reverse-mode gradient at params_r with central finite
// differences of step epsilon and reports one row per parameter to the
// writer and the logger. Returns the number of parameters whose two
// gradients differ by more than tolerance; a NaN on either side counts as a
// failure. Exceptions from the model pass on at once, before any report.
template <bool propto, bool jacobian, typename M>
int test_gradients(const M& model, const std::vector<double>& params_r,
                   const std::vector<int>& params_int, double epsilon,
                   double tolerance, callbacks::interrupt& interrupt,
                   callbacks::logger& logger, callbacks::writer& writer) {
  std::stringstream msg;
  std::vector<double> grad;
  const double lp =
      log_prob_grad<propto, jacobian>(model, params_r, params_int, grad, &msg);
  if (!msg.str().empty()) {
    logger.info(msg);
    writer(msg.str());
  }

  std::vector<double> grad_fd;
  finite_diff_grad<propto, jacobian>(model, interrupt, params_r, params_int,
                                     grad_fd, epsilon, &msg);
  // The buffer is not cleared: text from the first evaluation is reported
  // again together with that of the finite differences.
  if (!msg.str().empty()) {
    logger.info(msg);
    writer(msg.str());
  }

  std::stringstream lp_msg;
  lp_msg << " Log probability=" << lp;
  writer();
  writer(lp_msg.str());
  writer();
  logger.info("");
  logger.info(lp_msg);
  logger.info("");

  std::stringstream header;
  header << std::setw(10) << "param idx" << std::setw(16) << "value"
         << std::setw(16) << "model" << std::setw(16) << "finite diff"
         << std::setw(16) << "error";
  writer(header.str());
  logger.info(header);

  int num_failed = 0;
  for (std::size_t k = 0; k < params_r.size(); ++k) {
    const double diff = grad[k] - grad_fd[k];
    std::stringstream line;
    line << std::setw(10) << k << std::setw(16) << params_r[k] << std::setw(16)
         << grad[k] << std::setw(16) << grad_fd[k] << std::setw(16) << diff;
    writer(line.str());
    logger.info(line);
    // Written so that a NaN difference fails rather than passing silently.
    if (!(std::fabs(diff) <= tolerance)) ++num_failed;
  }
  return num_failed;
}

}  // namespace model
}  // namespace velk

#endif
