#ifndef VELK_IO_VELK_CSV_READER_HPP
#define VELK_IO_VELK_CSV_READER_HPP

#include <velk/io/velk_csv.hpp>

#include <Eigen/Core>

#include <istream>
#include <string>
#include <vector>

namespace velk {
namespace io {

// Reads the system's own output CSV files back, in four steps called in
// order on one stream: metadata, header, adaptation, samples. Each step
// consumes only its own lines and leaves the stream at the next one.
class velk_csv_reader {
 public:
  // The leading comment block: configuration lines "# key = value".
  static void read_metadata(std::istream& in, velk_csv_metadata& metadata);

  // The column-header line. False, consuming nothing, when the next
  // character is not a letter.
  static bool read_header(std::istream& in, std::vector<std::string>& header);

  // The comment block after the header: step size and inverse metric.
  static void read_adaptation(std::istream& in,
                              velk_csv_adaptation& adaptation);

  // The rest of the file: draws and the elapsed-time comment lines.
  // Raises std::invalid_argument when a draw's width differs from the
  // first draw's, or when a field holds no number:
  //   Error: no number in row <r>, column <c> (<name>): '<text>'
  // with the draw's number among the draws, the column's number, its name
  // from `names` (left out when names has no such column) and the field.
  static void read_samples(std::istream& in,
                           Eigen::Matrix<double, -1, -1>& samples,
                           velk_csv_timing& timing,
                           const std::vector<std::string>& names = {});
};

}  // namespace io
}  // namespace velk

#endif
