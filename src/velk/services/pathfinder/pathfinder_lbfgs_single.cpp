#include <velk/services/pathfinder/pathfinder_lbfgs_single_impl.hpp>

namespace velk {
namespace services {
namespace pathfinder {

template VELK_PATHFINDER_SINGLE_INSTANCE(false);
template VELK_PATHFINDER_SINGLE_INSTANCE(true);

}  // namespace pathfinder
}  // namespace services
}  // namespace velk
