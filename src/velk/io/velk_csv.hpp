#ifndef VELK_IO_VELK_CSV_HPP
#define VELK_IO_VELK_CSV_HPP

#include <velk/io/velk_csv_adaptation.hpp>
#include <velk/io/velk_csv_metadata.hpp>
#include <velk/io/velk_csv_timing.hpp>

#include <Eigen/Core>

#include <string>
#include <vector>

namespace velk {
namespace io {

// An output CSV file read back: configuration, column names, adaptation
// result, draws (one row per draw, one column per name) and timing.
struct velk_csv {
  velk_csv_metadata metadata;
  std::vector<std::string> header;
  velk_csv_adaptation adaptation;
  Eigen::Matrix<double, -1, -1> samples;
  velk_csv_timing timing;
};

}  // namespace io
}  // namespace velk

#endif
