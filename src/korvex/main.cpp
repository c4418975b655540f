// The korvex program: one analysis per process, described by the words of
// the command line.
#include <velk/cmdline/command.hpp>
#include <velk/cmdline/start_up.hpp>

#include <exception>
#include <iostream>
#include <new>
#include <typeinfo>

int main(int argc, char* argv[]) {
  // Links the tape observer, which made the tape before main began.
  cmdvelk::tape_observer();
  try {
    return cmdvelk::command(argc, const_cast<const char**>(argv)) == 0 ? 0
                                                                       : 1;
  } catch (const std::exception& e) {
    // The library's bare text for memory that ran out where no setting or
    // input names the request; the derived forms carry their own sentence.
    if (typeid(e) == typeid(std::bad_alloc))
      std::cerr << "Not enough memory to go on with the run." << std::endl;
    else
      std::cerr << e.what() << std::endl;
    return 1;
  }
}
