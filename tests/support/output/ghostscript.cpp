// Runs Ghostscript on test pictures and reads back what it reports.
#include "tests/support/output/ghostscript.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/support/read_whole.h"

// POSIX leaves it to the program to declare this; RunGhostscript hands it on so that gs runs in
// the tests' own environment.
extern char** environ;

// The Illustrator colours are kept apart for strokes and fills, as the format
// has them; text objects show their strings at the matrix's point, aligned as
// the font line says (0 left, 1 centre, 2 right).
const char* const kIllustratorTestProlog = R"(%!PS
/AIstroke [0 0 0 1] def
/AIfill [0 0 0 1] def
/AIalign 0 def
/m { moveto } bind def
/l { lineto } bind def
/h { closepath } bind def
/W { clip } bind def
/n { newpath } bind def
/w { setlinewidth } bind def
/K { 4 array astore /AIstroke exch def } bind def
/k { 4 array astore /AIfill exch def } bind def
/S { gsave AIstroke aload pop setcmykcolor stroke grestore newpath } bind def
/F { gsave AIfill aload pop setcmykcolor fill grestore newpath } bind def
/q { gsave } bind def
/Q { grestore } bind def
/u { } bind def
/U { } bind def
/z { /AIalign exch def pop pop exch
     64 string cvs dup length 1 sub 1 exch getinterval cvn
     findfont exch scalefont setfont } bind def
/e { dup 4 get exch 5 get moveto } bind def
/t { exch pop gsave AIfill aload pop setcmykcolor
     AIalign 2 eq { dup stringwidth pop neg 0 rmoveto } if
     AIalign 1 eq { dup stringwidth pop 2 div neg 0 rmoveto } if
     show grestore } bind def
/T { } bind def
)";

namespace {

// Reads the four numbers after the first place the keyword stands, so "%%BoundingBox: 0 0 200 100"
// gives left 0, bottom 0, right 200, top 100. False without the keyword or with fewer than four
// numbers, as in "(atend)"; in that second case the box may already be partly overwritten.
bool ParseBox(const std::string& text, const std::string& keyword, PageBox* box) {
  std::size_t at = text.find(keyword);
  if (at == std::string::npos) return false;
  std::istringstream numbers(text.substr(at + keyword.size()));
  return static_cast<bool>(numbers >> box->left >> box->bottom >> box->right >> box->top);
}

}  // namespace

GhostscriptRun RunGhostscript(const std::string& picturePath, PictureFormat format,
                              const std::string& device, const std::vector<std::string>& options) {
  GhostscriptRun run;
  std::string prolog = picturePath + ".prolog.ps";
  // The side files are named after the picture and lie beside it, so runs on one picture must
  // follow one another.
  std::string outPath = picturePath + ".gs-out";
  std::string errPath = picturePath + ".gs-err";
  std::vector<std::string> args = {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
                                   "-sDEVICE=" + device, "-sOutputFile=-"};
  args.insert(args.end(), options.begin(), options.end());
  if (format == PictureFormat::Illustrator) {
    // The unnamed stream is closed at the end of this statement, so the prolog is complete on disk
    // before gs starts.
    std::ofstream(prolog, std::ios::binary) << kIllustratorTestProlog;
    // The prolog goes first because gs runs its files in order in one interpreter: the picture
    // finds its operators defined.
    args.push_back(prolog);
    args.push_back(picturePath);
    // What follows -c is PostScript code rather than a file name, so this has to come after both
    // files.
    args.push_back("-c");
    args.push_back("showpage");
  } else {
    args.push_back(picturePath);
  }
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change from here until the spawn;
  // growing it could move them.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With an empty standard input gs cannot stop to wait for typed commands.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Both streams go to files, not pipes, so gs never blocks on a full pipe while waitpid waits for
  // it to end.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  // The result is an error number, 0 for success; on failure the run keeps exit code -1 and empty
  // texts.
  int spawned = posix_spawnp(&pid, "gs", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned == 0) {
    int status = 0;
    // A gs ended by a signal leaves exitCode at -1, but what it wrote until then is still read
    // below.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.out = ReadWhole(outPath);
    run.err = ReadWhole(errPath);
  }
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  // An EPS run made no prolog; the removal then simply fails, and its result is ignored.
  std::remove(prolog.c_str());
  return run;
}

int GhostscriptNullpageExit(const std::string& picturePath, PictureFormat format) {
  return RunGhostscript(picturePath, format, "nullpage").exitCode;
}

bool GhostscriptMarksBox(const std::string& picturePath, PictureFormat format, PageBox* box) {
  // The bbox device reports on standard error, hence run.err and not run.out; the HiRes line is
  // taken because it keeps fractions of a point.
  GhostscriptRun run = RunGhostscript(picturePath, format, "bbox");
  return run.exitCode == 0 && ParseBox(run.err, "%%HiResBoundingBox:", box);
}

bool DeclaredBoundingBox(const std::string& picturePath, PageBox* box) {
  return ParseBox(ReadWhole(picturePath), "%%BoundingBox:", box);
}

std::string GhostscriptText(const std::string& picturePath, PictureFormat format) {
  return RunGhostscript(picturePath, format, "txtwrite").out;
}

std::vector<TextSpan> GhostscriptTextSpans(const std::string& picturePath, PictureFormat format) {
  // TextFormat 0 writes one <span bbox="x0 y0 x1 y1" ...> per string shown,
  // followed by one <char ... c="x"/> per character.
  const std::string xml = RunGhostscript(picturePath, format, "txtwrite", {"-dTextFormat=0"}).out;
  std::vector<TextSpan> spans;
  const std::string open = "<span bbox=\"";
  for (std::size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
    TextSpan span;
    int bottom = 0;
    // 64 characters are enough to reach the four numbers without copying the rest of the page for
    // each span; the closing quote ends the last number.
    std::istringstream box(xml.substr(at + open.size(), 64));
    // The second number is kept as the baseline and the fourth is only read to prove the box
    // complete: "72 90 130 90" gives left 72, baseline 90, right 130. A span without four numbers
    // is left out.
    if (!(box >> span.left >> span.baseline >> span.right >> bottom)) continue;
    const std::size_t end = xml.find("</span>", at);
    // Cut at the span's own end tag, or the characters of the following spans would be added to
    // this text.
    const std::string chars = xml.substr(at, end == std::string::npos ? std::string::npos : end - at);
    for (std::size_t c = chars.find(" c=\""); c != std::string::npos; c = chars.find(" c=\"", c + 1)) {
      // c + 4 steps over the space, the c, the equals sign and the opening quote; the space in the
      // pattern keeps attributes whose names merely end in c from matching.
      const std::size_t quote = chars.find('"', c + 4);
      if (quote != std::string::npos) span.text += chars.substr(c + 4, quote - c - 4);
    }
    spans.push_back(span);
  }
  return spans;
}

std::map<int, std::vector<TextSpan>> GhostscriptTextLines(const std::string& picturePath, PictureFormat format) {
  std::map<int, std::vector<TextSpan>> lines;
  // Only spans with exactly the same baseline share a line: 90 and 91 make two entries.
  for (TextSpan& span : GhostscriptTextSpans(picturePath, format)) lines[span.baseline].push_back(std::move(span));
  for (auto& [baseline, spans] : lines) {
    std::sort(spans.begin(), spans.end(), [](const TextSpan& a, const TextSpan& b) { return a.left < b.left; });
  }
  return lines;
}
