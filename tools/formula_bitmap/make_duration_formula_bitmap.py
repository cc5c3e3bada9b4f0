#!/usr/bin/env python3
"""Draws the exponential-mixture formula of the "Duration Fit Parameters"
window (bitmap 601, 355 x 67, monochrome) with ImageMagick and the Liberation
Serif fonts, and writes it as the C++ table fitting_ui/fit_parameters_formula_bits.inc:
rows top-down, most significant bit first, 45 bytes a row, a set bit for the
white ground and a clear bit for the black ink.

Run it from the repository root; the table is committed, so the build needs
neither ImageMagick nor this script."""

from formula_drawing import I, R, Formula

f = Formula(355, 67)

# f(t) =
f.text(I, 17, 4, 39, 'f'); f.text(R, 17, 11, 39, '('); f.text(I, 17, 17, 39, 't'); f.text(R, 17, 24, 39, ') =')
# The sum sign and its index.
f.text(R, 36, 50, 47, 'Σ'); f.text(I, 12, 58, 63, 'i')
# Weight_i over TimeConstant_i
x0 = 82
f.line(x0, 34.5, x0 + 104, 34.5)
f.text(I, 16, x0 + 26, 27, 'Weight'); f.text(I, 11, x0 + 69, 30, 'i')
f.text(I, 16, x0 + 2, 55, 'TimeConstant'); f.text(I, 11, x0 + 93, 58, 'i')
# exp[ -t over TimeConstant_i ]
f.text(R, 17, x0 + 112, 39, 'exp')
f.text(R, 40, x0 + 136, 48, '[')
x1 = x0 + 152
f.line(x1, 34.5, x1 + 104, 34.5)
f.text(R, 16, x1 + 42, 27, '−'); f.text(I, 16, x1 + 53, 27, 't')
f.text(I, 16, x1 + 2, 55, 'TimeConstant'); f.text(I, 11, x1 + 93, 58, 'i')
f.text(R, 40, x1 + 107, 48, ']')

f.write('fitting_ui/fit_parameters_formula_bits.inc', 'tools/formula_bitmap/make_duration_formula_bitmap.py', 'the exponential mixture formula')
