#ifndef VELK_CALLBACKS_INTERRUPT_HPP
#define VELK_CALLBACKS_INTERRUPT_HPP

namespace velk {
namespace callbacks {

// A hook the services call once per iteration; the base does nothing.
class interrupt {
 public:
  virtual void operator()() {}
  virtual ~interrupt() {}
};

}  // namespace callbacks
}  // namespace velk

#endif
