#ifndef VELK_TESTS_CALLBACKS_COUNTING_BUFFER_HPP
#define VELK_TESTS_CALLBACKS_COUNTING_BUFFER_HPP

#include <sstream>

namespace velk_test {

// A string buffer that counts how often its stream was flushed.
class counting_buffer : public std::stringbuf {
 public:
  int flushes = 0;

 protected:
  int sync() override {
    ++flushes;
    return std::stringbuf::sync();
  }
};

}  // namespace velk_test

#endif
