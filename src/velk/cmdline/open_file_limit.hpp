#ifndef VELK_CMDLINE_OPEN_FILE_LIMIT_HPP
#define VELK_CMDLINE_OPEN_FILE_LIMIT_HPP

#include <sys/resource.h>

namespace cmdvelk {

// Files a run opens besides its outputs: the standard streams, the profile
// file and what the libraries open for themselves. Inputs are closed
// before the first output file is created.
constexpr unsigned long long reserved_files = 16;

// Makes room for a run that holds `outputs` output files open at once:
// when the soft limit of open files (RLIMIT_NOFILE) is below outputs +
// reserved_files, raises it to the hard limit. When the hard limit is
// lower too, raises std::invalid_argument, before any file is touched:
//   This run needs <n> files open at once (<outputs> output files and
//   <reserved_files> for the program itself), but the process may open at
//   most <hard> (its hard limit of open files).\n
void reserve_open_files(unsigned long long outputs);

namespace internal {

// The soft limit that a run of `outputs` output files needs set under the
// limits `soft` and `hard`: `soft` itself when it suffices, otherwise the
// hard limit (or the need, for an unlimited hard limit). Raises the error
// above when the hard limit is too low.
rlim_t open_files_soft_limit(unsigned long long outputs, rlim_t soft,
                             rlim_t hard);

}  // namespace internal
}  // namespace cmdvelk

#endif
