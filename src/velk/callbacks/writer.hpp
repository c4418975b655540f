#ifndef VELK_CALLBACKS_WRITER_HPP
#define VELK_CALLBACKS_WRITER_HPP

#include <Eigen/Core>

#include <string>
#include <vector>

namespace velk {
namespace callbacks {

// A line-oriented sink for CSV-shaped output. The base discards everything
// and serves as the null writer for output nobody asked for.
class writer {
 public:
  virtual ~writer() {}

  // A row of names.
  virtual void operator()(const std::vector<std::string>& /*names*/) {}

  // A row of values.
  virtual void operator()(const std::vector<double>& /*state*/) {}

  // A blank comment line.
  virtual void operator()() {}

  // A comment line of text.
  virtual void operator()(const std::string& /*message*/) {}

  // A block of values, one output line per column.
  virtual void operator()(
      const Eigen::Ref<Eigen::Matrix<double, -1, -1>, 0, Eigen::OuterStride<>>&
      /*values*/) {}
};

}  // namespace callbacks
}  // namespace velk

#endif
