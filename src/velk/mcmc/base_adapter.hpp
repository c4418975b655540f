#ifndef VELK_MCMC_BASE_ADAPTER_HPP
#define VELK_MCMC_BASE_ADAPTER_HPP

namespace velk {
namespace mcmc {

// The warm-up switch of an adaptive sampler. While engaged, every transition
// is followed by one adaptation step; disengaging fixes what was learnt.
// Adapters are bases of their sampler and never deleted through this one,
// hence the protected destructor.
class base_adapter {
 public:
  virtual void engage_adaptation() { adapt_flag = true; }
  virtual void disengage_adaptation() { adapt_flag = false; }

  bool adapting() const { return adapt_flag; }

 protected:
  base_adapter() = default;
  base_adapter(const base_adapter&) = default;
  base_adapter& operator=(const base_adapter&) = default;
  ~base_adapter() = default;

  bool adapt_flag = false;
};

}  // namespace mcmc
}  // namespace velk

#endif
