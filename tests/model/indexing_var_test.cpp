/*
 * Checks indexing and assignment on autodiff variables by counting tape nodes and comparing node
 * pointers. Reading, writing or assigning a variable must pass on its existing node, while
 * assigning plain doubles creates one new node per element.
 */
#include <velk/math/rev.hpp>
#include <velk/model/indexing/assign.hpp>
#include <velk/model/indexing/rvalue.hpp>

#include <gtest/gtest.h>

#include <Eigen/Core>

#include <vector>

namespace {

using velk::math::tape;
using velk::math::var;
using velk::model::assign;
using velk::model::index_uni;
using velk::model::rvalue;
using velk::model::internal::assign_impl;
using vector_v = Eigen::Matrix<var, Eigen::Dynamic, 1>;

class IndexingVar : public ::testing::Test {
 protected:
  // The tape outlives each test, so its nodes are released here to keep tests independent.
  void TearDown() override { velk::math::recover_memory(); }
  // Both stacks are counted, so a new node shows up whichever of the two it lands on.
  std::size_t nodes() const {
    return tape().chain_stack.size() + tape().passive_stack.size();
  }
};

TEST_F(IndexingVar, ReadsReturnTheSameTapeNode) {
  std::vector<std::vector<var>> m = {{var(1.0), var(2.0)}, {var(3.0)}};
  vector_v v(2);
  v << var(4.0), var(5.0);
  // Taken after the variables are built, so only nodes made by the reads could change the count.
  const std::size_t before = nodes();
  EXPECT_EQ(rvalue(m, "m", index_uni(1), index_uni(2)).vi(), m[0][1].vi());
  EXPECT_EQ(rvalue(m[1], "m", index_uni(1)).vi(), m[1][0].vi());
  EXPECT_EQ(rvalue(v, "v", index_uni(2)).vi(), v(1).vi());
  EXPECT_EQ(nodes(), before);
}

TEST_F(IndexingVar, ConstantSourceMakesOneNodePerElement) {
  vector_v sig;
  const std::size_t before = nodes();
  // sig starts empty and takes length 4, with a fresh node for each constant.
  assign_impl(sig, Eigen::VectorXd::Constant(4, 3.0), "assigning variable sig");
  EXPECT_EQ(nodes(), before + 4);
  ASSERT_EQ(sig.size(), 4);
  for (Eigen::Index k = 0; k < 4; ++k) {
    EXPECT_EQ(sig(k).val(), 3.0);
    EXPECT_EQ(sig(k).adj(), 0.0);
  }
}

TEST_F(IndexingVar, DifferentiableSourceSharesItsNodes) {
  vector_v src(4);
  src << var(1.0), var(2.0), var(3.0), var(4.0);
  vector_v dest(4);
  dest << var(0.0), var(0.0), var(0.0), var(0.0);
  const std::size_t before = nodes();
  assign_impl(dest, src, "assigning variable v");
  EXPECT_EQ(nodes(), before);
  for (Eigen::Index k = 0; k < 4; ++k) EXPECT_EQ(dest(k).vi(), src(k).vi());

  vector_v short_src(3);
  short_src << var(1.0), var(2.0), var(3.0);
  EXPECT_THROW(assign_impl(dest, short_src, "assigning variable eb"),
               std::invalid_argument);
  // The mismatch, 4 against 3, must be found before any element is replaced, so dest still holds
  // the nodes from the first assignment.
  for (Eigen::Index k = 0; k < 4; ++k) EXPECT_EQ(dest(k).vi(), src(k).vi());
}

TEST_F(IndexingVar, ElementWriteStoresTheHandle) {
  vector_v v(2);
  v << var(1.0), var(2.0);
  var x(7.0);
  assign(v, x, "v", index_uni(2));
  // Sharing the node lets adjoints that reach v(1) arrive at x.
  EXPECT_EQ(v(1).vi(), x.vi());
  EXPECT_THROW(assign(v, x, "v", index_uni(3)), std::out_of_range);
}

}  // namespace
