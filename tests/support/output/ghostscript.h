// Reading Illustrator and EPS files back with Ghostscript, a reader that did
// not write them. Illustrator 1.1 files are plain PostScript only once their
// operators are defined: they are run behind a small prolog that defines
// m l S w F h W n K k z e t T u U q Q, and followed by a showpage.
#pragma once

#include <map>
#include <string>
#include <vector>

enum class PictureFormat { Eps, Illustrator };

struct GhostscriptRun {
  int exitCode = -1;  // -1: gs could not be started or did not exit normally
  std::string out;
  std::string err;
};

// The prolog that gives the Illustrator operators their meaning.
extern const char* const kIllustratorTestProlog;

// Runs gs quietly in batch mode on the picture with the given output device;
// output files go to standard output.
GhostscriptRun RunGhostscript(const std::string& picturePath, PictureFormat format,
                              const std::string& device, const std::vector<std::string>& options = {});

// Exit code of rendering the picture with the nullpage device (0: read whole).
int GhostscriptNullpageExit(const std::string& picturePath, PictureFormat format);

struct PageBox {
  double left = 0, bottom = 0, right = 0, top = 0;
};
// The box of the marks on the page, from the bbox device; false when it
// reports none.
bool GhostscriptMarksBox(const std::string& picturePath, PictureFormat format, PageBox* box);
// The "%%BoundingBox:" the file declares; false when it has none.
bool DeclaredBoundingBox(const std::string& picturePath, PageBox* box);
// The text on the page, from the txtwrite device.
std::string GhostscriptText(const std::string& picturePath, PictureFormat format);

// One string set on the page, with its horizontal extent and its baseline in
// whole device units (points, y growing downwards), as txtwrite reports it.
struct TextSpan {
  int left = 0, right = 0, baseline = 0;
  std::string text;
};
std::vector<TextSpan> GhostscriptTextSpans(const std::string& picturePath, PictureFormat format);
// The texts of a picture by baseline, each line's spans sorted left to
// right: what tests of text layout on the page compare.
std::map<int, std::vector<TextSpan>> GhostscriptTextLines(const std::string& picturePath, PictureFormat format);
