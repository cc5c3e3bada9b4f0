// The error function as the analysis program's Gaussian fit curves compute it.
#pragma once

// The rational approximation 7.1.25 of Abramowitz and Stegun (absolute error
// below 2.5e-5), odd in x.
double ApproximateErf(double x);
