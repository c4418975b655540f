#ifndef VELK_CALLBACKS_STRUCTURED_WRITER_HPP
#define VELK_CALLBACKS_STRUCTURED_WRITER_HPP

#include <Eigen/Core>

#include <complex>
#include <cstddef>
#include <string>
#include <vector>

namespace velk {
namespace callbacks {

// Keyed, nested record output: records hold named members, each a scalar,
// a string, a vector, a matrix or a nested record. The caller keeps
// begin_record and end_record balanced. The base discards everything.
class structured_writer {
 public:
  virtual ~structured_writer() {}

  // Opens an unnamed record.
  virtual void begin_record() {}
  // Opens a record as the member `key`.
  virtual void begin_record(const std::string& /*key*/) {}
  virtual void end_record() {}

  // A member whose value is null.
  virtual void write(const std::string& /*key*/) {}
  virtual void write(const std::string& /*key*/,
                     const std::string& /*value*/) {}
  virtual void write(const std::string& /*key*/, bool /*value*/) {}
  virtual void write(const std::string& /*key*/, int /*value*/) {}
  virtual void write(const std::string& /*key*/, std::size_t /*value*/) {}
  virtual void write(const std::string& /*key*/, long long /*value*/) {}
  virtual void write(const std::string& /*key*/, unsigned int /*value*/) {}
  virtual void write(const std::string& /*key*/, double /*value*/) {}
  virtual void write(const std::string& /*key*/,
                     std::complex<double> /*value*/) {}
  virtual void write(const std::string& /*key*/,
                     const std::vector<double>& /*values*/) {}
  virtual void write(const std::string& /*key*/,
                     const std::vector<std::string>& /*values*/) {}
  virtual void write(const std::string& /*key*/,
                     const std::vector<std::complex<double>>& /*values*/) {}
  virtual void write(const std::string& /*key*/,
                     const std::vector<int>& /*values*/) {}
  virtual void write(const std::string& /*key*/,
                     const Eigen::Matrix<double, -1, -1>& /*values*/) {}
  virtual void write(const std::string& /*key*/,
                     const Eigen::Matrix<double, -1, 1>& /*values*/) {}
  virtual void write(const std::string& /*key*/,
                     const Eigen::Matrix<double, 1, -1>& /*values*/) {}
  virtual void write(const std::string& /*key*/, const char* /*value*/) {}
};

}  // namespace callbacks
}  // namespace velk

#endif
