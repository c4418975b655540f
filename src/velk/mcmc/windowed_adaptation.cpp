#include <velk/mcmc/windowed_adaptation.hpp>

#include <limits>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace velk {
namespace mcmc {

namespace {

constexpr long long max_setting = std::numeric_limits<std::uint32_t>::max();

[[noreturn]] void throw_bad_setting(const char* name, long long value,
                                    long long low) {
  std::stringstream msg;
  msg << "set_window_params: " << name << " is " << value
      << ", but must be in the interval [" << low << ", " << max_setting << "]";
  throw std::invalid_argument(msg.str());
}

// A negative setting or one of 2^32 or more would wrap around in the
// schedule's unsigned arithmetic; a stored zero window would close before
// any draw and leave the schedule stuck. Both are refused rather than
// turned into a degenerate metric.
void check_setting(const char* name, long long value, long long low) {
  if (value < low || value > max_setting) throw_bad_setting(name, value, low);
}

}  // namespace

windowed_adaptation::windowed_adaptation(std::string name)
    : estimator_name(std::move(name)),
      num_warmup(0),
      init_buffer(0),
      term_buffer(0),
      base_window(0),
      window_counter(0),
      next_window_end(0),
      window_size(0) {
  restart();
}

void windowed_adaptation::set_window_params(long long warmup, long long init,
                                            long long term, long long window,
                                            callbacks::logger& logger) {
  check_setting("num_warmup", warmup, 0);
  check_setting("init_buffer", init, 0);
  check_setting("term_buffer", term, 0);
  // A zero window matters only where it is stored, below: a short warm-up
  // estimates nothing and a re-split replaces it. The message names the
  // bound that a stored window must meet.
  if (window < 0 || window > max_setting)
    throw_bad_setting("window", window, 1);

  if (warmup < 20) {
    logger.info("WARNING: No " + estimator_name + " estimation is");
    logger.info("         performed for num_warmup < 20");
    logger.info("");
    return;
  }

  // Summed in 64 bits: each term is below 2^32, so the sum cannot wrap and
  // oversized buffers take the re-split instead of a bogus schedule.
  const bool resplit = warmup < init + term + window;
  if (!resplit) check_setting("window", window, 1);

  num_warmup = static_cast<std::uint32_t>(warmup);
  if (resplit) {
    logger.info("WARNING: There aren't enough warmup iterations to fit the");
    logger.info(
        std::string("         three stages of adaptation as currently") +
        " configured.");
    init_buffer = static_cast<std::uint32_t>(0.15 * warmup);
    term_buffer = static_cast<std::uint32_t>(0.1 * warmup);
    base_window = num_warmup - (init_buffer + term_buffer);

    logger.info("         Reducing each adaptation stage to 15%/75%/10% of");
    logger.info("         the given number of warmup iterations:");
    std::stringstream init_msg;
    init_msg << "           init_buffer = " << init_buffer;
    logger.info(init_msg);
    std::stringstream window_msg;
    window_msg << "           adapt_window = " << base_window;
    logger.info(window_msg);
    std::stringstream term_msg;
    term_msg << "           term_buffer = " << term_buffer;
    logger.info(term_msg);
    logger.info("");
  } else {
    init_buffer = static_cast<std::uint32_t>(init);
    term_buffer = static_cast<std::uint32_t>(term);
    base_window = static_cast<std::uint32_t>(window);
  }
  restart();
}

void windowed_adaptation::restart() {
  window_counter = 0;
  window_size = base_window;
  // Wraps to the largest value while the schedule is unset (both 0).
  next_window_end = init_buffer + base_window - 1;
}

void windowed_adaptation::advance_window() {
  const std::uint32_t last = num_warmup - term_buffer - 1;
  if (next_window_end == last) return;
  // In 64 bits, so that doubling a window near 2^32 cannot wrap; a window
  // end past the last one is always stretched back to it.
  const std::uint64_t size = 2 * static_cast<std::uint64_t>(window_size);
  const std::uint64_t next = window_counter + size;
  const std::uint64_t stage_end =
      static_cast<std::uint64_t>(num_warmup) - term_buffer;
  window_size = size > max_setting ? std::numeric_limits<std::uint32_t>::max()
                                   : static_cast<std::uint32_t>(size);
  if (next + 2 * size >= stage_end)
    next_window_end = last;
  else
    next_window_end = static_cast<std::uint32_t>(next);
}

void windowed_adaptation::throw_metric_overflow() {
  throw std::runtime_error(
      "Numerical overflow in metric adaptation. This occurs when the sampler "
      "encounters extreme values on the unconstrained space; this may happen "
      "when the posterior density function is too wide or improper. There "
      "may be problems with your model specification.");
}

}  // namespace mcmc
}  // namespace velk
