#pragma once

#include <complex>
#include <vector>

namespace zvr {

// A real polynomial, coefficients in ascending powers: {c0, c1, c2} is c0 + c1 s + c2 s^2.
using Polynomial = std::vector<double>;

// Product and sum of two polynomials.
Polynomial Multiply(const Polynomial& a, const Polynomial& b);
Polynomial Add(const Polynomial& a, const Polynomial& b);
// Degree after leading zeros are dropped; -1 for the zero polynomial.
int Degree(const Polynomial& a);
std::complex<double> Evaluate(const Polynomial& a, std::complex<double> s);

// All complex roots (Durand-Kerner, polished to machine precision for the small degrees the
// control loops have). Empty for a constant.
std::vector<std::complex<double>> PolynomialRoots(const Polynomial& a);

} // namespace zvr
