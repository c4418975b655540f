#!/usr/bin/env python3
"""Simulate the example data sets of the korvex model.

A restless four-armed bandit: every arm's mean reward decays towards 50 by
the factor 0.9836 per trial and takes a Gaussian diffusion step of standard
deviation 2.8; a pull pays the arm's mean plus Gaussian noise of standard
deviation 4, rounded and clipped to 0..120. Each simulated subject learns the
arms' values with the model's own Kalman filter and chooses by a softmax of
beta * (v + phi * sig); a few trials are missed (choice 0, reward 0), and on
those only the decay acts on the learner.

Standard library only and a fixed seed, so the files are reproducible:

    python3 examples/make_examples.py

writes, next to this script, <name>.data.json and <name>.data.R for the data
sets small (1 condition x 4 subjects x 50 trials), realistic (2 x 20 x 200)
and large (2 x 30 x 300).
"""

import math
import os
import random

SEED = 20240611

# The model's constants.
V_INIT = 50.0
SIG_INIT = 4.0
SIG_OBS = 4.0
SIG_DIFF = 2.8
DECAY = 0.9836
DECAY_CENTER = 50.0

N_ARMS = 4
MISS_RATE = 0.02

# Group-level parameters per condition: (beta_mu, beta_sd, phi_mu, phi_sd).
GROUP = [(0.25, 0.08, 1.0, 0.6), (0.18, 0.06, -0.5, 0.6)]

DATA_SETS = [("small", 1, 4, 50), ("realistic", 2, 20, 200), ("large", 2, 30, 300)]


def truncated_normal(rng, mu, sd, low, high):
    while True:
        x = rng.gauss(mu, sd)
        if low < x < high:
            return x


def softmax_draw(rng, logits):
    m = max(logits)
    weights = [math.exp(x - m) for x in logits]
    u = rng.random() * sum(weights)
    acc = 0.0
    for k, w in enumerate(weights):
        acc += w
        if u < acc:
            return k
    return len(weights) - 1


def simulate_subject(rng, n_trials, beta, phi):
    means = [rng.uniform(20.0, 80.0) for _ in range(N_ARMS)]
    v = [V_INIT] * N_ARMS
    sig = [SIG_INIT] * N_ARMS
    choices, rewards = [], []
    for _ in range(n_trials):
        if rng.random() < MISS_RATE:
            choices.append(0)
            rewards.append(0)
        else:
            logits = [beta * (v[k] + phi * sig[k]) for k in range(N_ARMS)]
            k = softmax_draw(rng, logits)
            r = int(round(means[k] + rng.gauss(0.0, SIG_OBS)))
            r = min(120, max(0, r))
            choices.append(k + 1)
            rewards.append(r)
            # Kalman update of the chosen arm.
            pe = r - v[k]
            kgain = sig[k] ** 2 / (sig[k] ** 2 + SIG_OBS ** 2)
            v[k] += kgain * pe
            sig[k] = math.sqrt((1.0 - kgain) * sig[k] ** 2)
        # The learner's prediction of the drift, and the drift itself.
        v = [DECAY * x + (1.0 - DECAY) * DECAY_CENTER for x in v]
        sig = [math.sqrt(DECAY ** 2 * s ** 2 + SIG_DIFF ** 2) for s in sig]
        means = [DECAY * m + (1.0 - DECAY) * DECAY_CENTER + rng.gauss(0.0, SIG_DIFF)
                 for m in means]
    return choices, rewards


def simulate(rng, n_conditions, n_subjects, n_trials):
    choice = []
    reward = []
    for c in range(n_conditions):
        beta_mu, beta_sd, phi_mu, phi_sd = GROUP[c % len(GROUP)]
        ch_c, rw_c = [], []
        for _ in range(n_subjects):
            beta = truncated_normal(rng, beta_mu, beta_sd, 0.0, 10.0)
            phi = rng.gauss(phi_mu, phi_sd)
            ch, rw = simulate_subject(rng, n_trials, beta, phi)
            ch_c.append(ch)
            rw_c.append(rw)
        choice.append(ch_c)
        reward.append(rw_c)
    return choice, reward


def json_array(nested, indent):
    if not isinstance(nested[0], list):
        return "[" + ", ".join(str(x) for x in nested) + "]"
    pad = " " * (indent + 2)
    inner = (",\n" + pad).join(json_array(x, indent + 2) for x in nested)
    return "[\n" + pad + inner + "\n" + " " * indent + "]"


def write_json(path, nc, ns, nt, choice, reward):
    with open(path, "w") as f:
        f.write("{\n")
        f.write('  "nSubjects": %d,\n' % ns)
        f.write('  "nTrials": %d,\n' % nt)
        f.write('  "nConditions": %d,\n' % nc)
        f.write('  "choice": %s,\n' % json_array(choice, 2))
        f.write('  "reward": %s\n' % json_array(reward, 2))
        f.write("}\n")


def column_major(nested, nc, ns, nt):
    # First index fastest, as R stores arrays.
    return [nested[c][s][t] for t in range(nt) for s in range(ns) for c in range(nc)]


def r_vector(values, per_line=20):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append(", ".join(str(x) for x in values[i:i + per_line]))
    return "c(" + ",\n".join(lines) + ")"


def write_rdump(path, nc, ns, nt, choice, reward):
    with open(path, "w") as f:
        f.write("nSubjects <- %d\n" % ns)
        f.write("nTrials <- %d\n" % nt)
        f.write("nConditions <- %d\n" % nc)
        for name, nested in (("choice", choice), ("reward", reward)):
            f.write("%s <-\nstructure(%s,\n.Dim = c(%d, %d, %d))\n"
                    % (name, r_vector(column_major(nested, nc, ns, nt)), nc, ns, nt))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    rng = random.Random(SEED)
    for name, nc, ns, nt in DATA_SETS:
        choice, reward = simulate(rng, nc, ns, nt)
        write_json(os.path.join(here, name + ".data.json"), nc, ns, nt, choice, reward)
        write_rdump(os.path.join(here, name + ".data.R"), nc, ns, nt, choice, reward)


if __name__ == "__main__":
    main()
