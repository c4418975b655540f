// Failure routines of the deserializer and the serializer.
#include <velk/model/transform/deserializer.hpp>
#include <velk/model/transform/serializer.hpp>

#include <sstream>
#include <stdexcept>

namespace velk {
namespace io {
namespace internal {

// The [[noreturn]] on the header's declaration holds for this definition too, so it must leave by
// throwing; returning would be undefined behaviour.
void throw_no_more_scalars() {
  throw std::runtime_error("no more scalars to read");
}

// All three numbers count values, not bytes: a third single write into storage for two reports
// capacity 2, size 1, position 2.
void throw_serializer_capacity(std::size_t capacity, std::size_t size,
                               std::size_t position) {
  std::ostringstream msg;
  msg << "In serializer: Storage capacity [" << capacity
      << "] exceeded while writing value of size [" << size
      << "] from position [" << position
      << "]. This is an internal error, if you see it please report it as"
      << " an issue on the Velk github repository.";
  throw std::runtime_error(msg.str());
}

}  // namespace internal
}  // namespace io
}  // namespace velk
