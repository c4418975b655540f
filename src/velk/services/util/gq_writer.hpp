#ifndef VELK_SERVICES_UTIL_GQ_WRITER_HPP
#define VELK_SERVICES_UTIL_GQ_WRITER_HPP

#include <Eigen/Core>
#include <boost/random/mixmax.hpp>
#include <cstddef>
#include <vector>
#include <velk/callbacks/logger.hpp>
#include <velk/callbacks/writer.hpp>
#include <velk/model/model_base.hpp>

namespace velk {
namespace services {
namespace util {

// Writes the model's generated quantities for fitted draws: a header of
// their names and one row per draw. The model's output row starts with
// parameter_column_count parameter values, which are left out. Every row is
// completed with NaN to the width of the header, so that the file keeps one
// line per fitted draw even when the model writes fewer values, or none.
// Borrows the writer and the logger, which must outlive it.
class gq_writer {
 public:
  gq_writer(callbacks::writer& sample_writer, callbacks::logger& logger,
            int parameter_column_count);

  // The header; fixes the width that every row is completed to.
  void write_gq_names(const model::model_base& model);

  // One row from an unconstrained draw, as a list of values. A
  // std::domain_error from write_array is logged at info and the row is
  // written with what was computed (NaN from the first value that was not);
  // any other exception is logged and passes on with no row written.
  void write_gq_values(const model::model_base& model,
                       boost::random::mixmax& rng, std::vector<double>& draw);

  // The same, sent to the writer's matrix operation as one column, which a
  // stream writer prints as one line of values joined by ", ".
  void write_gq_values(const model::model_base& model,
                       boost::random::mixmax& rng, Eigen::VectorXd& draw);

 private:
  callbacks::writer& sample_writer;
  callbacks::logger& logger;
  int parameter_column_count;
  std::size_t gq_column_count;
};

}  // namespace util
}  // namespace services
}  // namespace velk

#endif
