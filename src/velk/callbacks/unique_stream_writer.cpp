#include <velk/callbacks/unique_stream_writer.hpp>

namespace velk {
namespace callbacks {

template class unique_stream_writer<std::ofstream>;

}  // namespace callbacks
}  // namespace velk
