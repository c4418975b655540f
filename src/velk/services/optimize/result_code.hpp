#ifndef VELK_SERVICES_OPTIMIZE_RESULT_CODE_HPP
#define VELK_SERVICES_OPTIMIZE_RESULT_CODE_HPP

namespace velk {
namespace services {
namespace optimize {

// What an optimize service returns to the driver.
enum result_code : int {
  run_succeeded = 0,
  run_failed = 70,    // the run started and ended in error
  cannot_start = 78,  // no usable initial values
};

}  // namespace optimize
}  // namespace services
}  // namespace velk

#endif
