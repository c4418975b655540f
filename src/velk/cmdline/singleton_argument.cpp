/*
 * Compiles the template's members for six value types here, so that users of the header need not.
 */
#include <velk/cmdline/singleton_argument_impl.hpp>

namespace cmdvelk {

template class singleton_argument<std::string>;
template class singleton_argument<int>;
template class singleton_argument<double>;
template class singleton_argument<bool>;
template class singleton_argument<long long>;
template class singleton_argument<unsigned int>;

}  // namespace cmdvelk
