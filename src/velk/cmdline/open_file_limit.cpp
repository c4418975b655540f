/*
 * Raises the process's soft limit on open files when a run's outputs, plus a fixed reserve, would
 * exceed it, and refuses the run if that cannot be done. The choice of the new limit is kept apart
 * from the system calls.
 */
#include <velk/cmdline/open_file_limit.hpp>

#include <sstream>
#include <stdexcept>

namespace cmdvelk {

namespace {

[[noreturn]] void throw_too_few(unsigned long long outputs,
                                unsigned long long limit, const char* which) {
  std::stringstream msg;
  msg << "This run needs " << outputs + reserved_files
      << " files open at once (" << outputs << " output files and "
      << reserved_files << " for the program itself), but the process may "
      << "open at most " << limit << " (its " << which
      << " of open files)." << std::endl;
  throw std::invalid_argument(msg.str());
}

}  // namespace

namespace internal {

rlim_t open_files_soft_limit(unsigned long long outputs, rlim_t soft,
                             rlim_t hard) {
  const unsigned long long need = outputs + reserved_files;
  if (soft == RLIM_INFINITY || need <= soft) return soft;
  // An unlimited hard limit is not copied; only the need is asked for. With need 2000 and soft
  // 1024, an unlimited hard limit gives 2000, and a hard limit of 4096 gives 4096.
  if (hard == RLIM_INFINITY) return static_cast<rlim_t>(need);
  if (need > hard) throw_too_few(outputs, hard, "hard limit");
  return hard;
}

}  // namespace internal

void reserve_open_files(unsigned long long outputs) {
  rlimit limits;
  if (::getrlimit(RLIMIT_NOFILE, &limits) != 0) return;
  const rlim_t soft
      = internal::open_files_soft_limit(outputs, limits.rlim_cur,
                                        limits.rlim_max);
  if (soft == limits.rlim_cur) return;
  // Kept because rlim_cur is overwritten next, and the error must name the limit still in force.
  const rlim_t old_soft = limits.rlim_cur;
  limits.rlim_cur = soft;
  // The kernel may cap the limit below the hard one (fs.nr_open).
  if (::setrlimit(RLIMIT_NOFILE, &limits) != 0)
    throw_too_few(outputs, old_soft, "limit");
}

}  // namespace cmdvelk
