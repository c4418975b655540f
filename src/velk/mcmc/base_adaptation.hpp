#ifndef VELK_MCMC_BASE_ADAPTATION_HPP
#define VELK_MCMC_BASE_ADAPTATION_HPP

namespace velk {
namespace mcmc {

// The warm-up tuners an adapter holds as members. Adaptation objects are
// never owned or deleted through this base, hence the protected destructor.
class base_adaptation {
 public:
  // Forgets what was learnt so far; the settings stay.
  virtual void restart() = 0;

 protected:
  base_adaptation() = default;
  base_adaptation(const base_adaptation&) = default;
  base_adaptation& operator=(const base_adaptation&) = default;
  ~base_adaptation() = default;
};

}  // namespace mcmc
}  // namespace velk

#endif
