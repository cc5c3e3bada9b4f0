#!/usr/bin/python3
"""An independent optimiser for the tests of the histogram fits.

Reads one JSON request on standard input:
  {"kind": "gaussian", "origin": o, "binWidth": w, "leastSd": s,
   "counts": [...], "excluded": [0/1, ...], "start": [w1, mean1, sd1, ...]}
or
  {"kind": "exponential", "firstDecade": d, "decadesPerBin": b,
   "counts": [...], "excluded": [...], "start": [tau1, w1, ...]}
and prints {"start": F(start), "optimum": F at the best point found from the
start}, where F is the binned negative log-likelihood that both programs
minimise: N ln M - sum over included bins with counts of n_i ln P_i (P_i the
mixture's mass in bin i, M the mass over the included bins; a Gaussian term's
mass uses erfc with the scale 1.4142 sd, as the programs do). Weights are
kept at 0 or above, standard deviations at the least one the programs allow.
The search is scipy's L-BFGS-B, restarted from its own end until it gains
nothing, then Nelder-Mead from there: nothing of the programs' engine."""
import json
import sys

import numpy as np
from scipy.optimize import minimize
from scipy.special import erfc


def masses(kind, request, p):
    counts = np.asarray(request["counts"], float)
    n = len(counts)
    total = np.zeros(n)
    if kind == "gaussian":
        edges = request["origin"] + request["binWidth"] * np.arange(n + 1)
        for j in range(len(p) // 3):
            weight, mean, sd = p[3 * j], p[3 * j + 1], p[3 * j + 2]
            s = 1.4142 * sd
            lower = erfc(-(edges - mean) / s) / 2.0  # mass below each edge
            upper = erfc((edges - mean) / s) / 2.0  # mass above each edge
            # Each bin from the tail it lies in, so that far tails keep their precision.
            mass = np.where(edges[1:] <= mean, lower[1:] - lower[:-1], upper[:-1] - upper[1:])
            total += weight * mass
    else:
        edges = 10.0 ** (request["firstDecade"] + request["decadesPerBin"] * np.arange(n + 1))
        for j in range(len(p) // 2):
            tau, weight = p[2 * j], p[2 * j + 1]
            total += weight * (np.exp(-edges[:-1] / tau) - np.exp(-edges[1:] / tau))
    return total


def objective(kind, request, p):
    counts = np.asarray(request["counts"], float)
    included = np.asarray(request["excluded"]) == 0
    probability = masses(kind, request, p)
    mass = probability[included].sum()
    if not mass > 0.0 or not np.all(np.isfinite(probability)):
        return 1e300
    with np.errstate(divide="ignore"):
        logs = np.where(probability > 0.0, np.log(np.maximum(probability, 1e-300)), -12000.0)
    seen = included & (counts > 0)
    return counts[included].sum() * np.log(mass) - np.sum(counts[seen] * logs[seen])


def search(kind, request, start):
    start = np.asarray(start, float)
    if kind == "gaussian":
        # Means and widths in bins, weights as they are.
        width = request["binWidth"]
        scale = np.array([1.0, width, width] * (len(start) // 3))
        bounds = [(0.0, None), (None, None), (request["leastSd"] / width, None)] * (len(start) // 3)
        to_p = lambda x: x * scale
        x0 = start / scale
    else:
        # Time constants by their logarithm, weights as they are.
        bounds = [(None, None), (0.0, None)] * (len(start) // 2)
        to_p = lambda x: np.array([np.exp(v) if i % 2 == 0 else v for i, v in enumerate(x)])
        x0 = np.array([np.log(v) if i % 2 == 0 else v for i, v in enumerate(start)])
    f = lambda x: objective(kind, request, to_p(x))
    best, x = f(x0), x0
    for _ in range(20):
        r = minimize(f, x, method="L-BFGS-B", bounds=bounds,
                     options={"maxiter": 20000, "maxfun": 200000, "ftol": 1e-15, "gtol": 1e-9})
        if not r.fun < best - 1e-7:
            break
        best, x = r.fun, r.x
    r = minimize(lambda y: f(np.clip(y, [b[0] if b[0] is not None else -np.inf for b in bounds],
                                     [b[1] if b[1] is not None else np.inf for b in bounds])),
                 x, method="Nelder-Mead", options={"maxiter": 4000, "xatol": 1e-10, "fatol": 1e-10})
    if r.fun < best:
        best = r.fun
    return best


def main():
    request = json.load(sys.stdin)
    kind = request["kind"]
    start = request["start"]
    print(json.dumps({"start": objective(kind, request, np.asarray(start, float)),
                      "optimum": search(kind, request, start)}))


main()
