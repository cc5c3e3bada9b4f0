/*
 * Builds the text of an event table: the header lines, four sweep rows, four segment rows, then
 * for each sweep a run of transitions whose levels alternate and whose times grow by random
 * dwells.
 */
#include "tests/fitting_ui/histogram_tables.h"

#include <cstdio>
#include <random>

std::string TwoPopulationTable(unsigned seed) {
  std::mt19937 rng(seed);
  std::exponential_distribution<double> closed(1 / 10e-3), open(1 / 1e-3);
  std::normal_distribution<double> noise(0, 0.3e-12);
  std::string text = "5\r\nFile\r\nUndefined\r\nSweeps\r\n";
  char line[200];
  for (int s = 1; s <= 4; ++s) {
    std::snprintf(line, sizeof line, "%d\t10.000000\t0.000000\t10.000000\t0.0000000E+00\t0.0000000E+00\r\n", s);
    text += line;
  }
  text += "Segments\r\n";
  for (int s = 1; s <= 4; ++s) {
    std::snprintf(line, sizeof line, "%d\t1\t0.000000\t10.000000\t\r\n", s);
    text += line;
  }
  text += "Events\r\n";
  for (int s = 1; s <= 4; ++s) {
    double t = 0.001;
    int level = 1;
    double before = 0;
    while (true) {
      const double after = (level == 1 ? 2e-12 : 0.0) + noise(rng);
      std::snprintf(line, sizeof line, "%d\t%.8f\t%.7E\t%.7E\t%d\t0.0000000E+00\r\n", s, t, before, after, level);
      text += line;
      // The dwell belongs to the level just entered, so a row at level 1 is followed by an open
      // time averaging 1/1000 s.
      t += level == 1 ? open(rng) : closed(rng);
      if (t >= 9.99) break;
      before = after;
      level = 1 - level;
    }
  }
  return text;
}

