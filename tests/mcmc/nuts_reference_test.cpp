// The No-U-Turn transition against a plain implementation that stores the
// whole trajectory as a list of points and runs each no-U-turn test over an
// explicit range of it, with weights summed afresh at every selection. Both
// draw from their own engine with the same seed; agreeing draw for draw over
// hundreds of transitions on several targets pins the tree building, the
// three tests per merge, the selection and the order of random draws.

#include <velk/mcmc/dense_e_nuts.hpp>
#include <velk/mcmc/diag_e_nuts.hpp>
#include <velk/mcmc/expl_leapfrog.hpp>
#include <velk/mcmc/unit_e_nuts.hpp>
#include <velk/model/model_base.hpp>

#include <mcmc/analytic_model.hpp>
#include <mcmc/capture_logger.hpp>

#include <boost/random/mixmax.hpp>
#include <boost/random/uniform_01.hpp>
#include <boost/random/variate_generator.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using rng_t = boost::random::mixmax;
using velk::mcmc::ps_point;
using velk::mcmc::sample;
using velk::model::model_base;
using velk_test::analytic_model;
using velk_test::capture_logger;

// Why a reference transition stopped: the depth limit, a divergent step,
// or a failed merge inside a subtree or at the top, with the tests that
// failed there (bit 0: the whole span, bit 1: the first or backward part
// extended, bit 2: the second or forward part extended).
struct stop_reason {
  std::string where = "depth limit";
  int failed = 0;
  std::string label() const {
    return failed == 0 ? where : where + " " + std::to_string(failed);
  }
};

struct reference_draw {
  Eigen::VectorXd q;
  double log_density, accept_stat, stepsize, energy;
  int depth, n_leapfrog;
  bool divergent;
  stop_reason stop;
};

template <class Metric>
class reference_nuts {
  using point = typename Metric::PointType;

  struct node {
    ps_point z;
    double H;
    Eigen::VectorXd v;
  };

 public:
  reference_nuts(const model_base& model, rng_t& rng, const point& metric_point)
      : metric(model),
        cursor(metric_point),
        rng(rng),
        uniform(rng, boost::uniform_01<>()) {}

  double nominal_stepsize = 0.1, jitter = 0;
  int max_depth = 5;

  reference_draw transition(const Eigen::VectorXd& q0) {
    reference_draw out;
    stepsize = nominal_stepsize;
    if (jitter != 0) stepsize *= 1 + jitter * (2 * uniform() - 1);
    cursor.q = q0;
    metric.sample_p(cursor, rng);
    metric.update_potential_gradient(cursor, logger);
    H0 = metric.H(cursor);
    std::deque<node> trajectory{node_here(H0)};
    ps_point selected = cursor;
    n_leapfrog = 0;
    accept_sum = 0;
    divergent = false;
    int depth = 0;
    stop_reason stop;

    while (depth < max_depth) {
      const double direction = uniform() > 0.5 ? 1 : -1;
      static_cast<ps_point&>(cursor) =
          direction > 0 ? trajectory.back().z : trajectory.front().z;
      std::vector<node> subtree;
      std::size_t chosen;
      if (!build(depth, direction, subtree, chosen, stop)) break;
      ++depth;

      const double lw_old = log_weight(trajectory.begin(), trajectory.end());
      const double lw_new = log_weight(subtree.begin(), subtree.end());
      if (lw_new > lw_old) {
        selected = subtree[chosen].z;
      } else {
        const double a = std::exp(lw_new - lw_old);
        if (a > uniform()) selected = subtree[chosen].z;
      }

      std::size_t backward_size;
      if (direction > 0) {
        backward_size = trajectory.size();
        trajectory.insert(trajectory.end(), subtree.begin(), subtree.end());
      } else {
        backward_size = subtree.size();
        trajectory.insert(trajectory.begin(), subtree.rbegin(), subtree.rend());
      }
      const std::size_t size = trajectory.size();
      const node& b_outer = trajectory.front();
      const node& b_inner = trajectory[backward_size - 1];
      const node& f_inner = trajectory[backward_size];
      const node& f_outer = trajectory.back();
      const bool whole =
          criterion(b_outer.v, f_outer.v, p_sum(trajectory, 0, size));
      const bool backward =
          criterion(b_outer.v, f_inner.v,
                    p_sum(trajectory, 0, backward_size) + f_inner.z.p);
      const bool forward =
          criterion(b_inner.v, f_outer.v,
                    p_sum(trajectory, backward_size, size) + b_inner.z.p);
      if (!(whole && backward && forward)) {
        stop.where = "top";
        stop.failed = !whole + 2 * !backward + 4 * !forward;
        break;
      }
    }

    static_cast<ps_point&>(cursor) = selected;
    out.q = cursor.q;
    out.log_density = -cursor.V;
    out.accept_stat = accept_sum / n_leapfrog;
    out.stepsize = stepsize;
    out.energy = metric.H(cursor);
    out.depth = depth;
    out.n_leapfrog = n_leapfrog;
    out.divergent = divergent;
    out.stop = stop;
    return out;
  }

 private:
  node node_here(double H) { return {cursor, H, metric.dtau_dp(cursor)}; }

  // Appends the subtree's points in the order they are made.
  bool build(int depth, double direction, std::vector<node>& subtree,
             std::size_t& chosen, stop_reason& stop) {
    if (depth == 0) {
      integrator.evolve(cursor, metric, direction * stepsize, logger);
      ++n_leapfrog;
      double h = metric.H(cursor);
      if (std::isnan(h)) h = std::numeric_limits<double>::infinity();
      accept_sum += std::min(1.0, std::exp(H0 - h));
      subtree.push_back(node_here(h));
      chosen = subtree.size() - 1;
      if (h - H0 > 1000) {
        divergent = true;
        stop.where = "divergence";
        return false;
      }
      return true;
    }
    const std::size_t begin = subtree.size();
    std::size_t chosen_first, chosen_second;
    if (!build(depth - 1, direction, subtree, chosen_first, stop)) return false;
    const std::size_t mid = subtree.size();
    if (!build(depth - 1, direction, subtree, chosen_second, stop))
      return false;
    const std::size_t end = subtree.size();

    const double lw_first =
        log_weight(subtree.begin() + begin, subtree.begin() + mid);
    const double lw_second =
        log_weight(subtree.begin() + mid, subtree.begin() + end);
    const double lw_both =
        log_weight(subtree.begin() + begin, subtree.begin() + end);
    (void)lw_first;
    const double a = std::exp(lw_second - lw_both);
    chosen = a > uniform() ? chosen_second : chosen_first;

    const bool whole = criterion(subtree[begin].v, subtree[end - 1].v,
                                 p_sum(subtree, begin, end));
    const bool first = criterion(subtree[begin].v, subtree[mid].v,
                                 p_sum(subtree, begin, mid) + subtree[mid].z.p);
    const bool second =
        criterion(subtree[mid - 1].v, subtree[end - 1].v,
                  p_sum(subtree, mid, end) + subtree[mid - 1].z.p);
    if (!(whole && first && second)) {
      stop.where = "subtree";
      stop.failed = !whole + 2 * !first + 4 * !second;
      return false;
    }
    return true;
  }

  // log sum exp(H0 - H) over the range, from its largest term.
  template <class It>
  double log_weight(It begin, It end) const {
    double m = -std::numeric_limits<double>::infinity();
    for (It i = begin; i != end; ++i) m = std::max(m, H0 - i->H);
    double s = 0;
    for (It i = begin; i != end; ++i) s += std::exp(H0 - i->H - m);
    return m + std::log(s);
  }

  template <class C>
  static Eigen::VectorXd p_sum(const C& nodes, std::size_t begin,
                               std::size_t end) {
    Eigen::VectorXd s = Eigen::VectorXd::Zero(nodes[begin].z.p.size());
    for (std::size_t i = begin; i < end; ++i) s += nodes[i].z.p;
    return s;
  }

  static bool criterion(const Eigen::VectorXd& a, const Eigen::VectorXd& b,
                        const Eigen::VectorXd& rho) {
    return a.dot(rho) > 0 && b.dot(rho) > 0;
  }

  Metric metric;
  velk::mcmc::expl_leapfrog<Metric> integrator;
  point cursor;
  rng_t& rng;
  boost::variate_generator<rng_t&, boost::uniform_01<>> uniform;
  capture_logger logger;
  double stepsize = 0, H0 = 0, accept_sum = 0;
  int n_leapfrog = 0;
  bool divergent = false;
};

struct settings {
  double stepsize, jitter;
  int max_depth, transitions;
  std::uint32_t seed;
};

// Runs both from the same start and seed; counts the reference's stop
// reasons into `stops`.
template <class Sampler, class Metric>
void compare(const analytic_model& model,
             const typename Metric::PointType::inv_metric_type& inv_metric,
             const Eigen::VectorXd& start, const settings& s,
             std::map<std::string, int>& stops) {
  rng_t rng_real(0, 1, s.seed, 1), rng_ref(0, 1, s.seed, 1);
  Sampler sampler(model, rng_real);
  sampler.set_inv_metric(inv_metric);
  sampler.set_nominal_stepsize(s.stepsize);
  sampler.set_stepsize_jitter(s.jitter);
  sampler.set_max_depth(s.max_depth);

  typename Metric::PointType metric_point(start.size());
  metric_point.inv_metric = inv_metric;
  reference_nuts<Metric> reference(model, rng_ref, metric_point);
  reference.nominal_stepsize = s.stepsize;
  reference.jitter = s.jitter;
  reference.max_depth = s.max_depth;

  capture_logger logger;
  sample current(start, 0, 0);
  for (int i = 0; i < s.transitions; ++i) {
    const reference_draw expected = reference.transition(current.params());
    current = sampler.transition(current, logger);
    std::vector<double> c;
    sampler.get_sampler_params(c);
    ASSERT_EQ(current.params(), expected.q) << "transition " << i;
    ASSERT_EQ(current.log_density(), expected.log_density) << i;
    ASSERT_DOUBLE_EQ(current.accept_stat(), expected.accept_stat) << i;
    ASSERT_EQ(c[0], expected.stepsize) << i;
    ASSERT_EQ(c[1], expected.depth) << i;
    ASSERT_EQ(c[2], expected.n_leapfrog) << i;
    ASSERT_EQ(c[3], expected.divergent) << i;
    ASSERT_DOUBLE_EQ(c[4], expected.energy) << i;
    ++stops[expected.stop.label()];
  }
  ASSERT_TRUE(rng_real == rng_ref);
}

using unit_metric = velk::mcmc::unit_e_metric<model_base, rng_t>;
using diag_metric = velk::mcmc::diag_e_metric<model_base, rng_t>;
using dense_metric = velk::mcmc::dense_e_metric<model_base, rng_t>;
using unit_nuts = velk::mcmc::unit_e_nuts<model_base, rng_t>;
using diag_nuts = velk::mcmc::diag_e_nuts<model_base, rng_t>;
using dense_nuts = velk::mcmc::dense_e_nuts<model_base, rng_t>;

Eigen::MatrixXd correlated(int n, double rho) {
  Eigen::MatrixXd c(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) c(i, j) = std::pow(rho, std::abs(i - j));
  return c;
}

TEST(nuts_reference, agrees_draw_for_draw) {
  std::map<std::string, int> stops;

  // A standard normal over a spread of step sizes, with jitter.
  analytic_model normal(3, velk_test::standard_normal_density());
  for (double e : {0.05, 0.3, 0.9, 1.6})
    compare<unit_nuts, unit_metric>(normal, Eigen::VectorXd::Ones(3),
                                    Eigen::VectorXd::Constant(3, 0.5),
                                    {e, 0.3, 10, 150, 1}, stops);

  // A strongly correlated Gaussian under the unit metric: long, curved
  // trajectories on which the extended tests catch turns the whole-span
  // test misses.
  analytic_model narrow(2, velk_test::gaussian_density(Eigen::VectorXd::Zero(2),
                                                       correlated(2, 0.99)));
  for (double e : {0.02, 0.1, 0.25})
    compare<unit_nuts, unit_metric>(narrow, Eigen::VectorXd::Ones(2),
                                    Eigen::VectorXd::Constant(2, 0.3),
                                    {e, 0, 10, 300, 2}, stops);

  // Different scales under a diagonal metric that only partly fits them.
  Eigen::VectorXd sd(5);
  sd << 0.1, 0.5, 1, 3, 10;
  analytic_model scaled(5, velk_test::gaussian_density(
                               Eigen::VectorXd::LinSpaced(5, -2, 2),
                               sd.array().square().matrix().asDiagonal()));
  Eigen::VectorXd m(5);
  m << 0.04, 0.25, 1, 1, 1;
  compare<diag_nuts, diag_metric>(scaled, m, Eigen::VectorXd::Zero(5),
                                  {0.3, 0.1, 8, 300, 3}, stops);

  // Dense metric near, not at, the covariance.
  Eigen::MatrixXd cov = correlated(3, 0.9);
  analytic_model corr3(
      3, velk_test::gaussian_density(Eigen::VectorXd::Zero(3), cov));
  Eigen::MatrixXd A = correlated(3, 0.7);
  A(0, 0) = 2;
  compare<dense_nuts, dense_metric>(corr3, A, Eigen::VectorXd::Constant(3, 1),
                                    {0.5, 0.2, 10, 300, 4}, stops);

  // The funnel diverges in its neck; the cliff rejects points beyond it.
  analytic_model funnel(4, velk_test::funnel_density());
  Eigen::VectorXd funnel_start = Eigen::VectorXd::Constant(4, 0.2);
  funnel_start(0) = -1.5;
  compare<unit_nuts, unit_metric>(funnel, Eigen::VectorXd::Ones(4),
                                  funnel_start, {0.6, 0, 10, 300, 5}, stops);
  analytic_model cliff(2, velk_test::cliff_density(0.5));
  compare<diag_nuts, diag_metric>(cliff, Eigen::VectorXd::Ones(2),
                                  Eigen::VectorXd::Zero(2),
                                  {0.4, 0, 10, 300, 6}, stops);

  // Depth limits, too small for the trajectories.
  compare<unit_nuts, unit_metric>(normal, Eigen::VectorXd::Ones(3),
                                  Eigen::VectorXd::Constant(3, 0.5),
                                  {0.05, 0, 3, 100, 7}, stops);

  // The targets reach every way of stopping, among them turns that only
  // one of the extended tests sees, at the top and inside a subtree.
  for (const char* reason : {"depth limit", "divergence", "top 1", "top 2",
                             "top 4", "subtree 1", "subtree 2", "subtree 4"})
    EXPECT_GT(stops[reason], 0) << reason;
}

}  // namespace
