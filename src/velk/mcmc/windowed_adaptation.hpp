#ifndef VELK_MCMC_WINDOWED_ADAPTATION_HPP
#define VELK_MCMC_WINDOWED_ADAPTATION_HPP

#include <velk/callbacks/logger.hpp>
#include <velk/mcmc/base_adaptation.hpp>

#include <cstdint>
#include <string>

namespace velk {
namespace mcmc {

// The warm-up schedule of metric adaptation: an initial buffer in which
// only the step size adapts, then estimation windows whose size doubles
// from one to the next (the last one stretched to the end of the stage),
// then a terminal buffer. window_counter counts learning calls, so the
// schedule assumes exactly one call per warm-up iteration; a draw taken at
// the call on which a window closes belongs to that window.
//
// Until set_window_params succeeds, next_window_end is the largest unsigned
// value, which the counter never reaches: no window ever closes.
class windowed_adaptation : public base_adaptation {
 public:
  explicit windowed_adaptation(std::string name);

  // Sets the schedule and restarts it. Every value must fit an unsigned
  // 32-bit integer, and a window that is stored as given must be at least
  // 1; otherwise std::invalid_argument names the setting and its value, and
  // the schedule is unchanged. With num_warmup < 20 no estimation is done
  // and nothing is stored; when the three stages do not fit in num_warmup
  // they are re-split 15%/75%/10%, the given window aside. Both cases are
  // announced through the logger at info level.
  void set_window_params(long long num_warmup, long long init_buffer,
                         long long term_buffer, long long base_window,
                         callbacks::logger& logger);

  void restart() override;

  // The current call falls in an estimation window.
  bool in_window() const {
    return window_counter >= init_buffer &&
           window_counter < num_warmup - term_buffer &&
           window_counter != num_warmup;
  }

  // The current call closes the current window.
  bool window_end_reached() const {
    return window_counter == next_window_end && window_counter != num_warmup;
  }

  // Schedules the window after the one closing now: twice as long, or
  // stretched to the terminal buffer when the window after it would not
  // fit before that buffer.
  void advance_window();

 protected:
  // The estimate went non-finite; raises std::runtime_error.
  [[noreturn]] static void throw_metric_overflow();

  std::string estimator_name;
  std::uint32_t num_warmup;
  std::uint32_t init_buffer;
  std::uint32_t term_buffer;
  std::uint32_t base_window;
  std::uint32_t window_counter;
  std::uint32_t next_window_end;
  std::uint32_t window_size;
};

}  // namespace mcmc
}  // namespace velk

#endif
