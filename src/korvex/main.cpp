// The korvex program: one analysis per process, described by the words of
// the command line.
#include <velk/cmdline/command.hpp>
#include <velk/cmdline/start_up.hpp>

#include <exception>
#include <iostream>

int main(int argc, char* argv[]) {
  // Links the tape observer, which made the tape before main began.
  cmdvelk::tape_observer();
  try {
    return cmdvelk::command(argc, const_cast<const char**>(argv)) == 0 ? 0
                                                                       : 1;
  } catch (const std::exception& e) {
    std::cerr << e.what() << std::endl;
    return 1;
  }
}
