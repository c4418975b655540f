#ifndef VELK_IO_VELK_CSV_TIMING_HPP
#define VELK_IO_VELK_CSV_TIMING_HPP

namespace velk {
namespace io {

// Elapsed seconds of warm-up and sampling, from an output CSV file's
// closing comment lines.
struct velk_csv_timing {
  double warmup = 0;
  double sampling = 0;
};

}  // namespace io
}  // namespace velk

#endif
