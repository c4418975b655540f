#ifndef VELK_CMDLINE_COMMAND_HPP
#define VELK_CMDLINE_COMMAND_HPP

namespace cmdvelk {

// Runs one analysis from the command line (argv[0] the program name):
// parses the argument tree, fixes the task scheduler at one thread, reads
// the data and builds the model, checks every file name and reads every
// input file, creates and heads the output files and runs the method.
//
// Returns 0 on success and after help, help-all and info; 1 for a parse
// failure, a choice no method handles, a failed log_prob evaluation or a
// gradient test with one failing entry; 78 for a failed Laplace
// approximation; otherwise the code of the service that ran (a count of
// failing entries for the gradient test). Every error the driver detects
// leaves as std::invalid_argument, and then no output file has been
// created or truncated unless the error is about writing one.
int command(int argc, const char* argv[]);

}  // namespace cmdvelk

#endif
