#ifndef VELK_MODEL_INDEXING_INDEX_UNI_HPP
#define VELK_MODEL_INDEXING_INDEX_UNI_HPP

namespace velk {
namespace model {

// A single 1-based index of the model language.
struct index_uni {
  int n_;
  constexpr explicit index_uni(int n) : n_(n) {}
};

}  // namespace model
}  // namespace velk

#endif
