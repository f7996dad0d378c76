"""Pole and zero positions as free parameters, with exact derivatives.

The response of H(s) = gain * prod(s - z) / prod(s - p) on the imaginary axis
is a sum over the roots: ln|H(jw)|^2 = ln gain^2 + sum over zeros of T(w)
- sum over poles of T(w), where T is the log squared distance of jw to the
root (and to its conjugate, for a complex entry). Each root's term depends on
that root's own parameters only, so the derivatives of every figure the
design needs (response on a grid, DC gain, peak frequency and height) follow
from the per-root derivatives of T in closed form.
"""

import math

import numpy as np
from scipy import optimize

KINDS = ("real_poles", "complex_poles", "real_zeros", "complex_zeros")
DB = 10.0 / math.log(10.0)  # ln |H|^2 -> dB


class Layout:
    """Parameters of a filter with fixed counts of each kind of root.

    A real root is -exp(u). A complex entry is m (-cos t - j sin t) with
    m = exp(u1) and tan t = exp(u2): the angle below the negative real axis.
    Every parameter vector thus gives roots in the left half plane, complex
    entries with a negative imaginary part, and no two kinds ever swap."""

    def __init__(self, counts):
        sign, cplx, p1, p2 = [], [], [], []
        size = 0
        for kind, count in zip(KINDS, counts):
            for _ in range(count):
                is_complex = kind.startswith("complex")
                sign.append(1.0 if kind.endswith("zeros") else -1.0)
                cplx.append(is_complex)
                p1.append(size)
                p2.append(size + 1 if is_complex else size)
                size += 2 if is_complex else 1
        self.counts = tuple(counts)
        self.sign = np.array(sign)
        self.cplx = np.array(cplx, dtype=bool)
        self.p1 = np.array(p1, dtype=int)
        self.p2 = np.array(p2, dtype=int)
        self.size = size

    # -- conversions

    def pack(self, lists):
        x = []
        for kind in KINDS:
            for v in lists[kind]:
                if kind.startswith("real"):
                    x.append(math.log(-v))
                else:
                    x += [math.log(abs(v)), math.log(v.imag / v.real)]
        return np.array(x)

    def unpack(self, x):
        lists, i = {}, 0
        for kind, count in zip(KINDS, self.counts):
            values = []
            for _ in range(count):
                if kind.startswith("real"):
                    values.append(-math.exp(x[i]))
                    i += 1
                else:
                    mag, angle = math.exp(x[i]), math.atan(math.exp(x[i + 1]))
                    values.append(complex(-mag * math.cos(angle), -mag * math.sin(angle)))
                    i += 2
            lists[kind] = values
        return lists

    # -- per-root terms

    def _m2_z2(self, x):
        m2 = np.exp(2.0 * x[self.p1])
        z2 = np.where(self.cplx, 1.0 / (1.0 + np.exp(2.0 * x[self.p2])), 0.0)
        return m2[None, :], z2[None, :]

    def terms(self, x, w):
        """T (w by root) and its derivatives by each root's first and second
        parameter. For a complex entry with damping z = cos t:
        T = ln((m^2 - w^2)^2 + 4 z^2 m^2 w^2); for a real root ln(w^2 + m^2)."""
        m2, z2 = self._m2_z2(x)
        w2 = (np.asarray(w, dtype=float) ** 2)[:, None]
        q_real = w2 + m2
        d = m2 - w2
        q_cplx = d * d + 4.0 * z2 * m2 * w2
        t = np.where(self.cplx, np.log(q_cplx), np.log(q_real))
        dt1 = np.where(self.cplx, (4.0 * m2 * d + 8.0 * z2 * m2 * w2) / q_cplx, 2.0 * m2 / q_real)
        dt2 = np.where(self.cplx, -8.0 * m2 * w2 * z2 * (1.0 - z2) / q_cplx, 0.0)
        return t, dt1, dt2

    def slopes(self, x, w):
        """dT/dw (w by root)."""
        m2, z2 = self._m2_z2(x)
        w = np.asarray(w, dtype=float)[:, None]
        w2 = w * w
        d = m2 - w2
        q_cplx = d * d + 4.0 * z2 * m2 * w2
        return np.where(self.cplx, (-4.0 * w * d + 8.0 * z2 * m2 * w) / q_cplx,
                        2.0 * w / (w2 + m2))

    def spread(self, dt1, dt2):
        """Per-root derivatives (w by root) -> Jacobian (w by parameter) of
        the signed sum over the roots."""
        jac = np.zeros((dt1.shape[0], self.size))
        jac[:, self.p1] = dt1 * self.sign
        jac[:, self.p2[self.cplx]] = (dt2 * self.sign)[:, self.cplx]
        return jac

    # -- figures and their Jacobians

    def db(self, x, w):
        """20 log10 |H(jw)/H(0)| and its Jacobian."""
        t, dt1, dt2 = self.terms(x, w)
        t0, d01, d02 = self.terms(x, [0.0])
        value = DB * ((t - t0) @ self.sign)
        return value, DB * self.spread(dt1 - d01, dt2 - d02)

    def dc_gain(self, x, gain):
        t0, d01, d02 = self.terms(x, [0.0])
        value = abs(gain) * math.exp(0.5 * float(t0[0] @ self.sign))
        return value, value * 0.5 * self.spread(d01, d02)[0]

    def slope(self, x, w):
        return float(self.slopes(x, [w])[0] @ self.sign)

    def peak(self, x, band_w, points=120):
        """(w, dB over DC) of the highest maximum within band_w, with their
        Jacobians; the peak moves with the parameters as -g_x / g_w, g the
        slope of ln|H|^2, which is zero there."""
        grid = np.logspace(math.log10(band_w[0]), math.log10(band_w[1]), points)
        db, _ = self.db(x, grid)
        i = int(np.argmax(db))
        w = grid[i]
        if 0 < i < points - 1:
            lo, hi = grid[i - 1], grid[i + 1]
            if self.slope(x, lo) > 0.0 > self.slope(x, hi):
                w = optimize.brentq(lambda v: self.slope(x, v), lo, hi, xtol=1e-6, rtol=1e-15)
        value, jac_db = self.db(x, [w])
        h = 1e-6
        g_w = (self.slope(x, w * (1 + h)) - self.slope(x, w * (1 - h))) / (2 * h * w)
        g_x = self.spread(*self._slope_by_params(x, w, h))[0]
        return w, value[0], -g_x / g_w, jac_db[0]

    def _slope_by_params(self, x, w, h):
        """Per-root derivatives of dT/dw by each root's parameters (central
        differences: each root's term moves with its own parameters only)."""
        out = []
        for which in (self.p1, self.p2):
            up, down = x.copy(), x.copy()
            up[which] += h
            down[which] -= h
            out.append((self.slopes(up, [w]) - self.slopes(down, [w])) / (2 * h))
        return out
