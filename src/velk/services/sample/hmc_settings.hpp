#ifndef VELK_SERVICES_SAMPLE_HMC_SETTINGS_HPP
#define VELK_SERVICES_SAMPLE_HMC_SETTINGS_HPP

namespace velk {
namespace services {
namespace internal {

// The numeric settings of one Hamiltonian chain, gathered from a service's
// argument list once; members that a sampler has no use for are ignored.
struct hmc_settings {
  hmc_settings(int num_warmup, int num_samples, int num_thin, bool save_warmup,
               int refresh, double stepsize, double stepsize_jitter)
      : num_warmup(num_warmup),
        num_samples(num_samples),
        num_thin(num_thin),
        save_warmup(save_warmup),
        refresh(refresh),
        stepsize(stepsize),
        stepsize_jitter(stepsize_jitter) {}

  hmc_settings& with_adaptation(double delta_, double gamma_, double kappa_,
                                double t0_) {
    delta = delta_;
    gamma = gamma_;
    kappa = kappa_;
    t0 = t0_;
    return *this;
  }

  hmc_settings& with_windows(unsigned int init_buffer_,
                             unsigned int term_buffer_, unsigned int window_) {
    init_buffer = init_buffer_;
    term_buffer = term_buffer_;
    window = window_;
    return *this;
  }

  int num_warmup;
  int num_samples;
  int num_thin;
  bool save_warmup;
  int refresh;
  double stepsize;         // nominal step size
  double stepsize_jitter;  // relative uniform jitter
  int max_depth = 0;       // No-U-Turn tree-depth limit
  double int_time = 0;     // static HMC integration time
  double delta = 0;        // dual averaging: target acceptance statistic
  double gamma = 0;        // dual averaging: shrinkage scale
  double kappa = 0;        // dual averaging: decay exponent of the weights
  double t0 = 0;           // dual averaging: iteration offset
  unsigned int init_buffer = 0;  // metric adaptation: first fast interval
  unsigned int term_buffer = 0;  // metric adaptation: last fast interval
  unsigned int window = 0;       // metric adaptation: first slow window
};

}  // namespace internal
}  // namespace services
}  // namespace velk

#endif
