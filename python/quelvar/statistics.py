"""Per-residue statistics over frames, with missing values (NaN) left out.

Couplings and S2 get the arithmetic mean and the sample standard deviation.
The torsions are angles on a circle (omega of a trans peptide is near both
180 and -180 degrees), so they get the circular mean (the direction of the
mean of their unit vectors, in (-180, 180]) and the circular standard
deviation sqrt(-2 ln R), R the length of that mean vector, in degrees.

Statistics of parts of a trajectory combine exactly into those of the
whole: each part keeps its moments, the count n and, for a linear quantity,
the mean and the sum of squared deviations m2; for an angle the mean cosine
and the mean sine. Counts add, means are weighted by counts, and sums of
squares add with the spread of the part means (Chan, Golub and LeVeque's
pairwise update): the result is that of all values at once, not a mean of
means. A mean needs one value and a standard deviation two, else NaN.
"""

import numpy as np

ANGLES = ("phi", "psi", "omega", "theta")


def is_angle(quantity):
    return quantity in ANGLES


def moments(values, angle=False, axis=0):
    """(n, a, b) per residue of values (NaN missing): (n, mean, m2) of a
    linear quantity, (n, mean cosine, mean sine) of an angle."""
    values = np.asarray(values, dtype=np.float64)
    present = ~np.isnan(values)
    n = present.sum(axis=axis)
    safe = np.where(n > 0, n, 1)
    if angle:
        radians = np.deg2rad(np.where(present, values, 0.0))
        cosine = np.where(present, np.cos(radians), 0.0).sum(axis=axis) / safe
        sine = np.where(present, np.sin(radians), 0.0).sum(axis=axis) / safe
        return n, np.where(n > 0, cosine, np.nan), np.where(n > 0, sine, np.nan)
    mean = np.where(present, values, 0.0).sum(axis=axis) / safe
    deviations = np.where(present, values - np.expand_dims(mean, axis), 0.0)
    m2 = (deviations**2).sum(axis=axis)
    return n, np.where(n > 0, mean, np.nan), np.where(n > 0, m2, np.nan)


def combine(parts, angle=False):
    """The moments of all values of parts, each the moments of some."""
    total = None
    for n, a, b in parts:
        n = np.asarray(n, dtype=np.int64)
        a = np.where(n > 0, np.asarray(a, dtype=np.float64), 0.0)
        b = np.where(n > 0, np.asarray(b, dtype=np.float64), 0.0)
        if total is None:
            total = (n, a, b)
            continue
        n_total, a_total, b_total = total
        combined = n_total + n
        weight = n / np.where(combined > 0, combined, 1)
        if angle:
            total = (combined, a_total + (a - a_total) * weight, b_total + (b - b_total) * weight)
        else:
            delta = a - a_total
            total = (combined, a_total + delta * weight, b_total + b + delta * delta * n_total * weight)
    if total is None:
        raise ValueError("no statistics to combine")
    n, a, b = total
    return n, np.where(n > 0, a, np.nan), np.where(n > 0, b, np.nan)


def summary(moment, angle=False):
    """(mean, sd, n) from moments."""
    n, a, b = moment
    with np.errstate(invalid="ignore", divide="ignore"):
        if angle:
            mean = np.rad2deg(np.arctan2(b, a))
            mean = np.where(mean == -180.0, 180.0, mean)
            length = np.minimum(np.hypot(a, b), 1.0)
            sd = np.rad2deg(np.sqrt(-2.0 * np.log(length)))
        else:
            mean = a
            sd = np.sqrt(b / (n - 1))
    return np.where(n >= 1, mean, np.nan), np.where(n >= 2, sd, np.nan), n


def summarize(values, angle=False, axis=0):
    """(mean, sd, n) per residue of values along axis (the frames)."""
    return summary(moments(values, angle, axis), angle)
