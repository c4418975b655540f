/*
 * Runs one No-U-Turn transition by growing a trajectory around the current draw and picking one of
 * its points. The transition loop owns the two ends and the running selection, and the recursive
 * builder extends one end by a subtree. Both work on the sampler's single point, which the builder
 * leaves at the outermost state it reached, so the loop loads an end before each call and saves it
 * afterwards. Weights are kept as logarithms relative to the starting energy, and every step adds
 * to the acceptance statistic.
 */
#ifndef VELK_MCMC_BASE_NUTS_IMPL_HPP
#define VELK_MCMC_BASE_NUTS_IMPL_HPP

#include <velk/math/prim/fun/log_sum_exp.hpp>
#include <velk/mcmc/base_hmc_impl.hpp>
#include <velk/mcmc/base_nuts.hpp>

#include <cmath>
#include <limits>

namespace velk {
namespace mcmc {

// The workspaces take their size from the point, which the base class has built by then. The
// recursion levels start empty and grow on demand.
template <class Model, template <class, class> class Hamiltonian,
          template <class> class Integrator, class BaseRNG>
base_nuts<Model, Hamiltonian, Integrator, BaseRNG>::base_nuts(
    const Model& model, BaseRNG& rng)
    : base_hmc<Model, Hamiltonian, Integrator, BaseRNG>(model, rng),
      depth(0),
      max_depth(5),
      max_energy_error(1000),
      n_leapfrog(0),
      divergent(false),
      energy(0),
      forward_end(this->point.q.size()),
      backward_end(this->point.q.size()),
      selected(this->point.q.size()),
      proposal(this->point.q.size()),
      p_sum(this->point.q.size()),
      p_sum_forward(this->point.q.size()),
      p_sum_backward(this->point.q.size()),
      p_forward_outer(this->point.q.size()),
      p_forward_inner(this->point.q.size()),
      p_backward_inner(this->point.q.size()),
      p_backward_outer(this->point.q.size()),
      v_forward_outer(this->point.q.size()),
      v_forward_inner(this->point.q.size()),
      v_backward_inner(this->point.q.size()),
      v_backward_outer(this->point.q.size()),
      rho(this->point.q.size()) {}

// Growing the vector can move its elements, so a reference to a level must be taken only after the
// last call that can grow it.
template <class Model, template <class, class> class Hamiltonian,
          template <class> class Integrator, class BaseRNG>
void base_nuts<Model, Hamiltonian, Integrator, BaseRNG>::reserve_levels(int d) {
  // levels[0] stands for the single step, which needs no storage.
  while (static_cast<int>(levels.size()) <= d)
    levels.emplace_back(this->point.q.size());
}

template <class Model, template <class, class> class Hamiltonian,
          template <class> class Integrator, class BaseRNG>
sample base_nuts<Model, Hamiltonian, Integrator, BaseRNG>::transition(
    sample& init_sample, callbacks::logger& logger) {
  this->sample_stepsize();
  this->point.q = init_sample.params();
  this->metric.sample_p(this->point, this->rng);
  // Potential and gradient must match the new position before H is evaluated or a step is taken.
  this->metric.update_potential_gradient(this->point, logger);

  forward_end = this->point;
  backward_end = this->point;
  selected = this->point;
  proposal = this->point;

  // With a single point, both ends and both sides of the join coincide.
  p_forward_outer = this->point.p;
  p_forward_inner = p_forward_outer;
  p_backward_inner = p_forward_outer;
  p_backward_outer = p_forward_outer;
  v_forward_outer.noalias() = this->metric.dtau_dp_expr(this->point);
  v_forward_inner = v_forward_outer;
  v_backward_inner = v_forward_outer;
  v_backward_outer = v_forward_outer;
  p_sum = this->point.p;

  const double H0 = this->metric.H(this->point);
  int n_leapfrog_count = 0;
  double sum_metro_prob = 0;
  // The starting point's weight is exp(H0 - H0) = 1.
  double log_sum_weight = 0;
  depth = 0;
  divergent = false;

  while (depth < max_depth) {
    reserve_levels(depth);
    // build_tree adds to the sum it is given, so the new side must start at zero; the other side
    // is overwritten with the old trajectory's sum.
    p_sum_forward.setZero();
    p_sum_backward.setZero();
    double log_sum_weight_subtree = -std::numeric_limits<double>::infinity();
    bool valid_subtree;

    if (this->uniform01() > 0.5) {
      // Forward: the old trajectory becomes the backward part.
      assign_position(forward_end);
      p_sum_backward = p_sum;
      // The old outer end becomes the neighbour of the join. It has to be copied before build_tree
      // overwrites the outer momentum and velocity.
      p_backward_inner = p_forward_outer;
      v_backward_inner = v_forward_outer;
      valid_subtree = build_tree(
          depth, proposal, v_forward_inner, v_forward_outer, p_sum_forward,
          p_forward_inner, p_forward_outer, H0, 1, n_leapfrog_count,
          log_sum_weight_subtree, sum_metro_prob, logger);
      forward_end = this->point;
    } else {
      // Backward: the old trajectory becomes the forward part.
      assign_position(backward_end);
      p_sum_forward = p_sum;
      p_forward_inner = p_backward_outer;
      v_forward_inner = v_backward_outer;
      valid_subtree = build_tree(
          depth, proposal, v_backward_inner, v_backward_outer, p_sum_backward,
          p_backward_inner, p_backward_outer, H0, -1, n_leapfrog_count,
          log_sum_weight_subtree, sum_metro_prob, logger);
      backward_end = this->point;
    }

    // A rejected subtree takes no part in the selection.
    if (!valid_subtree) break;
    // Counts completed doublings only, whereas the leapfrog count and acceptance sum also include
    // the steps of a rejected subtree.
    ++depth;

    // Biased progressive sampling: the subtree's proposal replaces the
    // selection with probability min(1, w_subtree / w_old), which favours
    // points far from the start.
    if (log_sum_weight_subtree > log_sum_weight) {
      selected = proposal;
    } else {
      // With an old weight of 4 and a subtree weight of 2, the log difference is about -0.69 and
      // the subtree's proposal wins with probability 0.5.
      const double accept_prob =
          std::exp(log_sum_weight_subtree - log_sum_weight);
      if (accept_prob > this->uniform01()) selected = proposal;
    }

    // Merged only after the selection, which compares the subtree with the old trajectory alone.
    log_sum_weight = math::log_sum_exp(log_sum_weight, log_sum_weight_subtree);
    p_sum = p_sum_backward + p_sum_forward;

    // All three tests are evaluated, without a short cut.
    const bool whole =
        compute_criterion(v_backward_outer, v_forward_outer, p_sum);
    rho = p_sum_backward + p_forward_inner;
    const bool backward_extended =
        compute_criterion(v_backward_outer, v_forward_inner, rho);
    rho = p_sum_forward + p_backward_inner;
    const bool forward_extended =
        compute_criterion(v_backward_inner, v_forward_outer, rho);
    // A failed test here ends the growth but keeps the doubling: its points have already taken
    // part in the selection.
    if (!(whole && backward_extended && forward_extended)) break;
  }

  n_leapfrog = n_leapfrog_count;
  // The count is at least 1, since max_depth starts at 5 and its setter takes only positive
  // values. The mean runs over all steps taken, not just those of accepted subtrees.
  const double accept_prob = sum_metro_prob / static_cast<double>(n_leapfrog);

  assign_position(selected);
  // The selected state carries its own potential and momentum, so H needs no new model evaluation.
  energy = this->metric.H(this->point);
  return sample(this->point.q, -this->point.V, accept_prob);
}

// Depth d splits into two halves of depth d - 1, built one after the other in the same direction;
// depth 2 takes up to four steps and uses levels 2 and 1. On failure the step count and acceptance
// sum have still advanced, but above depth 0 the caller's momentum sum and weight are left
// untouched.
template <class Model, template <class, class> class Hamiltonian,
          template <class> class Integrator, class BaseRNG>
bool base_nuts<Model, Hamiltonian, Integrator, BaseRNG>::build_tree(
    int subtree_depth, ps_point& z_propose, Eigen::VectorXd& v_begin,
    Eigen::VectorXd& v_end, Eigen::VectorXd& p_sum, Eigen::VectorXd& p_begin,
    Eigen::VectorXd& p_end, double H0, double direction, int& n_leapfrog_count,
    double& log_sum_weight, double& sum_metro_prob, callbacks::logger& logger) {
  if (subtree_depth == 0) {
    this->integrator.evolve(this->point, this->metric,
                            direction * this->stepsize, logger);
    ++n_leapfrog_count;

    double h = this->metric.H(this->point);
    if (std::isnan(h)) h = std::numeric_limits<double>::infinity();
    // With H0 = 10, an h of 1011 diverges at the default limit of 1000 and an h of 1009 does not.
    // A NaN energy, made infinite above, diverges for a finite H0.
    if (h - H0 > max_energy_error) divergent = true;

    // A divergent step is weighed and proposed like any other; its subtree
    // is discarded by the callers.
    log_sum_weight = math::log_sum_exp(log_sum_weight, H0 - h);
    // Adds min(1, exp(H0 - h)): a step that lowers H counts 1, one that raises it by 0.5 counts
    // about 0.61.
    if (H0 - h > 0)
      sum_metro_prob += 1;
    else
      sum_metro_prob += std::exp(H0 - h);

    z_propose = this->point;
    // Copied at once, because the metric may return a reference to scratch that its next call
    // overwrites.
    v_begin.noalias() = this->metric.dtau_dp_expr(this->point);
    v_end = v_begin;
    p_sum += this->point.p;
    p_begin = this->point.p;
    p_end = p_begin;
    return !divergent;
  }

  // A caller may start at any depth; the recursion below only goes
  // shallower, so the reference stays valid.
  reserve_levels(subtree_depth);
  level& w = levels[subtree_depth];

  // First half, next to the existing trajectory.
  double log_sum_weight_first = -std::numeric_limits<double>::infinity();
  w.p_sum_first.setZero();
  if (!build_tree(subtree_depth - 1, z_propose, v_begin, w.v_first_end,
                  w.p_sum_first, p_begin, w.p_first_end, H0, direction,
                  n_leapfrog_count, log_sum_weight_first, sum_metro_prob,
                  logger))
    return false;

  // Second half, outermost; its proposal is set by its first step.
  double log_sum_weight_second = -std::numeric_limits<double>::infinity();
  w.p_sum_second.setZero();
  // Continues from the point where the first half stopped, so the order of the two calls fixes
  // which half lies outermost.
  if (!build_tree(subtree_depth - 1, w.second_proposal, w.v_second_begin, v_end,
                  w.p_sum_second, w.p_second_begin, p_end, H0, direction,
                  n_leapfrog_count, log_sum_weight_second, sum_metro_prob,
                  logger))
    return false;

  const double log_sum_weight_merged =
      math::log_sum_exp(log_sum_weight_first, log_sum_weight_second);
  log_sum_weight = math::log_sum_exp(log_sum_weight, log_sum_weight_merged);

  // Uniform progressive sampling: the second half's proposal wins with
  // probability w_second / (w_first + w_second).
  if (log_sum_weight_second > log_sum_weight_merged) {
    z_propose = w.second_proposal;
  } else {
    // Weights of 3 and 1 merge to 4, so the second half's proposal wins with probability 0.25.
    const double accept_prob =
        std::exp(log_sum_weight_second - log_sum_weight_merged);
    if (accept_prob > this->uniform01()) z_propose = w.second_proposal;
  }

  p_sum += w.p_sum_first + w.p_sum_second;

  // The whole subtree, then each half extended by the neighbouring point
  // of the other.
  rho = w.p_sum_first + w.p_sum_second;
  const bool whole = compute_criterion(v_begin, v_end, rho);
  // Catches a turn around the join that the whole span can miss. At depth 1 each half is one
  // point, and all three tests use the same sum and velocities.
  rho = w.p_sum_first + w.p_second_begin;
  const bool first_extended = compute_criterion(v_begin, w.v_second_begin, rho);
  rho = w.p_sum_second + w.p_first_end;
  const bool second_extended = compute_criterion(w.v_first_end, v_end, rho);
  return whole && first_extended && second_extended;
}

}  // namespace mcmc
}  // namespace velk

#endif
