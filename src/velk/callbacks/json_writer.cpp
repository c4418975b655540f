#include <velk/callbacks/json_writer.hpp>

namespace velk {
namespace callbacks {

template class json_writer<std::ofstream>;
template class json_writer<std::ostream>;

}  // namespace callbacks
}  // namespace velk
