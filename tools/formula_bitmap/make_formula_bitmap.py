#!/usr/bin/env python3
"""Draws the Gaussian-mixture formula of the Fit Parameters windows (bitmap
600, 376 x 79, monochrome) with ImageMagick and the Liberation Serif fonts,
and writes it as the C++ table common/output/formula_bitmap_bits.inc:
rows top-down, most significant bit first, 47 bytes a row, a set bit for the
white ground and a clear bit for the black ink.

Run it from the repository root; the table is committed, so the build needs
neither ImageMagick nor this script."""

from formula_drawing import I, R, Formula

f = Formula(376, 79)

# g(x) =
f.text(I, 17, 4, 45, 'g'); f.text(R, 17, 13, 45, '('); f.text(I, 17, 19, 45, 'x'); f.text(R, 17, 27, 45, ') =')
# The sum sign and its index.
f.text(R, 38, 54, 54, 'Σ'); f.text(I, 12, 63, 71, 'i')
# Weight_i over sqrt(2 pi) StdDev_i, the root sign drawn as in print.
x0 = 86
f.line(x0, 40.5, x0 + 104, 40.5)
f.text(I, 16, x0 + 28, 33, 'Weight'); f.text(I, 11, x0 + 71, 36, 'i')
f.line(x0 + 1, 55, x0 + 4, 53); f.line(x0 + 4, 53, x0 + 8, 63, 1.5); f.line(x0 + 8, 63, x0 + 13, 45)
f.line(x0 + 13, 45, x0 + 33, 45)
f.text(R, 16, x0 + 14, 61, '2π')
f.text(I, 16, x0 + 37, 61, 'StdDev'); f.text(I, 11, x0 + 83, 64, 'i')
# exp[ -(x - Current_i)^2 over 2 StdDev_i^2 ]
f.text(R, 17, x0 + 110, 45, 'exp')
f.text(R, 44, x0 + 134, 55, '[')
x1 = x0 + 150
f.line(x1, 40.5, x1 + 128, 40.5)
f.text(R, 16, x1 + 2, 33, '−('); f.text(I, 16, x1 + 17, 33, 'x'); f.text(R, 16, x1 + 27, 33, '−')
f.text(I, 16, x1 + 40, 33, 'Current'); f.text(I, 11, x1 + 91, 36, 'i'); f.text(R, 16, x1 + 96, 33, ')')
f.text(R, 11, x1 + 102, 26, '2')
f.text(R, 16, x1 + 26, 61, '2'); f.text(I, 16, x1 + 37, 61, 'StdDev'); f.text(I, 11, x1 + 83, 64, 'i')
f.text(R, 11, x1 + 83, 53, '2')
f.text(R, 44, x1 + 130, 55, ']')

f.write('common/output/formula_bitmap_bits.inc', 'tools/formula_bitmap/make_formula_bitmap.py', 'the mixture formula')
