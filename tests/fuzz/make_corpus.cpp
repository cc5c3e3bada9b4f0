// Builds the seed corpus of every fuzz target in a folder of the build:
// files made by the tests' fixture writers and by the program's own writers,
// the inputs that once hung or stalled the program, and the real recordings
// of the shared data folder (read from there, never kept in the sources).
//
//   make_corpus <corpus folder> [<shared data folder>]
//
// Each target gets <corpus folder>/<target>/ with one file per seed.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/event_list.h"
#include "analysis/event_table_file.h"
#include "analysis/kinetic_model.h"
#include "analysis/preferences.h"
#include "fitting/document.h"
#include "fitting/event_table_reader.h"
#include "fitting/event_writers.h"
#include "platform/wmf/wmf.h"
#include "tests/fuzz/fuzz_document.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/readers/abf/abf_fixtures.h"
#include "tests/readers/korvel/korvel_fixture.h"
#include "tests/readers/pulse/pulse_fixture.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

fs::path gCorpus;
int gSeeds = 0;

void Seed(const std::string& target, const std::string& name, const Bytes& bytes) {
  const fs::path folder = gCorpus / target;
  fs::create_directories(folder);
  if (!fuzz::WriteWholeFile((folder / name).string(), bytes)) {
    std::fprintf(stderr, "make_corpus: cannot write %s\n", (folder / name).c_str());
    std::exit(1);
  }
  ++gSeeds;
}

Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---------------------------------------------------------------- sample files

void AbfSeeds() {
  using namespace abftest;
  Abf1File episodic;
  episodic.channels = 2;
  Seed("abf", "abf1_episodic", MakeAbf1(episodic).Build());
  Abf1File gapFree;
  gapFree.mode = 3;
  gapFree.sweeps = 1;
  gapFree.samples = 400;
  Seed("abf", "abf1_gap_free", MakeAbf1(gapFree).Build());
  Abf1File variable;
  variable.mode = 1;
  variable.channels = 2;
  variable.variableSamples = {120, 80, 30};
  Seed("abf", "abf1_variable_length", MakeAbf1(variable).Build());
  Abf1File old;
  old.version = 1.3f;
  old.floatData = true;
  Seed("abf", "abf1_old_header_float", MakeAbf1(old).Build());
  Abf2File two;
  two.adcs = {Abf2Adc{3, 4}, Abf2Adc{3, 4}};
  two.epochsPerDac = {{0, 0, 1, -70, 0, 100, 0}, {1, 0, 2, 0, 0, 50, 0}};
  two.epochDigital = {1, 2};
  two.synch = {{0, 200}, {1000, 200}};
  Seed("abf", "abf2_episodic", MakeAbf2(two));
  Abf2File twoGapFree;
  twoGapFree.mode = 3;
  twoGapFree.samples = 500;
  Seed("abf", "abf2_gap_free", MakeAbf2(twoGapFree));
  // A 6 KB header whose episodes hold fewer values than channels claimed two
  // billion sweeps and made the readers loop over them.
  Abf1File tiny;
  tiny.channels = 2;
  tiny.sweeps = 1;
  tiny.samples = 1;
  Abf1Image claim = MakeAbf1(tiny);
  claim.header.I32(v1::lNumSamplesPerEpisode, 1);
  claim.header.I32(v1::lActualEpisodes, 0x7FFFFFFF);
  Seed("abf", "finding_two_billion_sweeps", claim.Build());
}

void PulseSeeds() {
  using namespace pulsefx;
  auto seed = [](const std::string& name, Set set) {
    Files f = Build(&set);
    Seed("pulse", name, fuzz::JoinParts({f.pul, f.pgf, f.dat, f.sol}));
  };
  seed("simple", SimpleSet(3, 16));
  Set big = SimpleSet(2, 8);
  big.pulOrder = Order::Big;
  big.pgfOrder = Order::Big;
  seed("big_endian", big);
  Set solutions = SimpleSet(1, 8);
  solutions.withSolutions = true;
  solutions.solutions = {Solution{1, "bath", {Chemical{140.0f, "NaCl"}, Chemical{2.0f, "CaCl2"}}}};
  seed("with_solutions", solutions);
}

void KorvelSeeds() {
  using namespace korvel_test;
  const std::vector<Block> blocks = SplitIntoBlocks(RampCodes(3000, 7), 1000);
  V5File v5 = OneSegmentV5(blocks);
  v5.channels.push_back(Channel{u"V", u"", u"V", 0});
  v5.series[0].sweeps[0].segments[0].blocks.push_back(SplitIntoBlocks(RampCodes(3000, 9), 1000));
  Seed("korvel", "v5", WriteV5(v5).bytes);
  Seed("korvel", "v4", WriteV4(OneSegmentV4(blocks)).bytes);
  Seed("korvel", "v2", WriteV2(OneSegmentV2(blocks)).bytes);
  Seed("korvel", "v1", WriteV1(OneSegmentV1(blocks)).bytes);
}

// ---------------------------------------------------------------- the analysis program's files

// Three states, one of them open, with fixed and free values mixed.
const char kModel[] =
    "States\r\n"
    "0.00E+00F\t2.00E-14\t6.00E-01U\r\n"
    "0.00E+00\t2.00E-14\t4.00E-01\r\n"
    "3.50E-12U\t5.00E-14\t0.00E+00F\r\n"
    "Noise\r\n"
    "NoiseControl\t1\r\n"
    "StandardDeviation\t2.50E-13\r\n"
    "ARCoefficients\t2.50E-01\r\n"
    "TransitionRate\r\n"
    "0.00E+00\t5.00E+01F\t0.00E+00\t\r\n"
    "2.00E+01\t0.00E+00\t3.00E+02U\t\r\n"
    "0.00E+00\t1.00E+03\t0.00E+00\t\r\n"
    "Simulator\r\n"
    "NumberOfSweeps\t2\r\n"
    "PointsInSweeps\t1000\r\n"
    "SamplingInterval\t2.00E-05\r\n";

// The text the program writes for the document's current state.
template <typename Writer>
Bytes Written(fuzz::FuzzDocument& doc, const char* name, Writer write) {
  const std::string path = fuzz::ScratchPath(name);
  FileReplacement job{};
  if (BeginFileReplacement(path.c_str(), &job) != 0) return {};
  FileHandle file = job.handle;
  if (!write(doc, &file) || CommitFileReplacement(&job) != 0) return {};
  return ReadFile(path);
}

void EventTableSeeds() {
  fuzz::FuzzDocument doc;
  doc.OpenDataFile("first.abf");
  const char* noTable = nullptr;
  OpenDataFileOfType(doc.frame, "second.dat", 0, DataFileKorvel, &noTable, nullptr);
  OpenDataFileOfType(doc.frame, "third.raw", 0, DataFileRawContinuous, &noTable, nullptr);
  const EventRecord events[] = {{0.02, 0, 0, 2e-12, 200, 1, EventTypeEvent},
                                {0.03, 1.5, 2e-12, 0, 300, 0, EventTypeJump},
                                {0.04, 0, 0, 2e-12, 400, 1, EventTypeUnresolved}};
  for (std::int32_t file = 0; file < doc.document->fileTable.count; ++file) {
    EventList* list = &doc.document->fileTable.records[file].sweeps.records[1].events;
    for (const EventRecord& e : events) {
      const std::int32_t i = AppendEvent(doc.frame, list, e.time);
      if (i >= 0) list->records[i] = e;
    }
  }
  const std::string path = fuzz::ScratchPath("seed.evt");
  CopyPathString(doc.document->fileTable.eventFileName, path.c_str());
  doc.document->fileTable.eventsUntitled = 0;
  if (SaveEventTable(doc.frame, false) == 0) {
    Seed("event_table", "three_files", ReadFile(path));
    // The fitting program reads the analysis program's tables too.
    Seed("fit_event_table", "three_files", fuzz::JoinParts({ReadFile(path), {}}));
  }
}

// The table as the fitting program writes it back after reading it; empty
// when it does not read.
Bytes FitWrittenBack(const std::string& text) {
  auto* document = new FitDocumentState{};
  ResetFitDocumentState(document);
  WindowRecord frame{};
  frame.ownerData = document;
  document->frameWindow = &frame;
  const std::string path = fuzz::ScratchPath("fit_seed.evt");
  Bytes written;
  if (AllocateFitDocumentTables(&frame) == 0 &&
      ParseFitEventTableText(&frame, text.c_str(), static_cast<std::int64_t>(text.size()), "seed.evt") &&
      SaveFitEventTable(&frame, path.c_str()) == 0)
    written = ReadFile(path);
  FreeFitDocumentTables(document);
  delete document;
  return written;
}

// The fitting program's table layouts, each with an event list for Import
// Events (sweep, time, amplitudes before and after, level, tag value).
void FitEventTableSeeds() {
  const std::string version5 =
      "5\r\nFile\r\nKorvel\t/data/run 1.kor\t2\t\r\nSweeps\r\n"
      "1\t0.500000\t0.100000\t0.400000\t1.0000000E+00\t2.0000000E+00\r\n"
      "2\t0.600000\t0.000000\t0.600000\t3.0000000E+00\t4.0000000E+00\r\nSegments\r\n"
      "1\t1\t0.100000\t0.400000\t\r\n2\t2\t0.000000\t0.200000\t0.300000\t0.600000\t\r\nEvents\r\n"
      "1\t0.20000000\t0.0000000E+00\t2.0000000E-12\t1\t5.0000000E-01\r\n"
      "1\t0.30000000\t2.0000000E-12\t0.0000000E+00\t0\t0.0000000E+00\r\n"
      "2\t0.10000000\t0.0000000E+00\t2.0000000E-12\t1\t0.0000000E+00\r\n";
  const std::string imported = "1 0.25 0 2e-12 1 0\r\n1 0.35 2e-12 0 0 0\r\n2 0.5 0 4e-12 2 0\r\n";
  const struct {
    const char* name;
    std::string table;
  } tables[] = {
      {"version5", version5},
      {"version2_files", "2\r\nFiles\r\n1\r\n2\r\nSweeps\r\n1 0 1 0 1 0 0\r\n1 0 1 0 1 0 0\r\n2 1 1 0 1 0 0\r\n"
                         "Events\r\n3 0.5 0 1e-12 1 0\r\n"},
      {"version1", "1\r\nSweeps\r\n1 0 1 0 1 0 0\r\nEvents\r\n1 0.5 0 7 1e-12 8 1 0\r\n"},
      {"unversioned", "1 0.01 0 5 2e-12 5 1\r\n1 0.02 2e-12 6 0 6 0\r\n3 0.03 0 7 2e-12 7 1\r\n"},
  };
  for (const auto& t : tables) Seed("fit_event_table", t.name, fuzz::JoinParts({FromText(t.table), FromText(imported)}));
  const Bytes written = FitWrittenBack(version5);
  if (!written.empty()) Seed("fit_event_table", "version5_written_back", fuzz::JoinParts({written, FromText(imported)}));
}

void SkmSeeds() {
  const std::string table =
      "class\tamplitude(pA)\tsd\r\n1\t0.0\t0.1\r\n2\t2.0\t0.1\r\nTransition rates follow\r\n1 2 0.5\r\n";
  const std::string dwell =
      "Segment: 1 Dwells: 3 Sampling(ms): 0.1 Start(ms): 0 ClassCount: 2\r\n0\t10\r\n1\t20.5\r\n0\t5\r\n";
  Seed("skm", "one_segment", fuzz::JoinParts({FromText(table), FromText(dwell)}));
}

void KineticModelSeeds() {
  Seed("kinetic_model", "three_states", FromText(kModel));
  fuzz::FuzzDocument doc;
  const char* cursor = kModel;
  if (ReadKineticModelFile(doc.frame, &cursor, kModel + sizeof kModel - 1) == 0) {
    Seed("kinetic_model", "written_back", Written(doc, "model.txt", [](fuzz::FuzzDocument& d, FileHandle* f) {
           return WriteKineticModelFile(d.frame, f) == 0;
         }));
  }
}

void LeakTemplateSeeds() {
  Seed("leak_template", "three_points", FromText("1e-12 2e-12\r\n3e-12\r\n"));
  std::string ramp;
  for (int i = 0; i < 2000; ++i) ramp += std::to_string(i * 1e-15) + "\r\n";
  Seed("leak_template", "a_sweep_long", FromText(ramp));
}

void PreferencesSeeds() {
  auto write = [](fuzz::FuzzDocument& d, FileHandle* f) { return WritePreferences(d.frame, f); };
  fuzz::FuzzDocument doc;
  const Bytes defaults = Written(doc, "defaults.set", write);
  Seed("preferences", "defaults", defaults);
  doc.document->fontSize = 14;
  doc.document->dataSettings.amplitude = 3.75e-12;
  doc.document->sweepHistogram.countsPerTick = 300000;
  doc.document->fileTable.korvelChannel = 15;
  doc.document->dataWindow.savedRect = {-20, 10, 600, 400};
  Seed("preferences", "changed", Written(doc, "changed.set", write));
  // Counts per tick of 500,000, which an older AutoScale stored: the file was
  // refused at the next start and then overwritten with the defaults.
  std::string text(defaults.begin(), defaults.end());
  std::size_t at = 0;
  for (int line = 1; line < 173 && at != std::string::npos; ++line) at = text.find("\r\n", at) + 2;
  if (at != std::string::npos) {
    text.replace(at, text.find("\r\n", at) - at, "500000");
    Seed("preferences", "finding_counts_per_tick", FromText(text));
  }
}

// ---------------------------------------------------------------- metafiles

Bytes Figure() {
  using namespace plat;
  Dc* dc = CreateMetafileDc();
  SetMetafileWindow(dc, DeviceRect{0, 0, 200, 150});
  PenObj* red = CreatePen(PenStyle::Solid, 2, 0xFF0000);
  BrushObj* green = CreateSolidBrush(0x00FF00);
  SelectPen(dc, red);
  SelectBrush(dc, green);
  Rectangle(dc, 10, 10, 90, 60);
  SetClipRect(dc, DeviceRect{0, 0, 120, 150});
  MoveTo(dc, 5, 100);
  LineTo(dc, 190, 110);
  ResetClip(dc);
  FontSpec spec;
  spec.height = -13;
  FontObj* font = CreateFont(spec);
  SelectFont(dc, font);
  SetTextAlign(dc, kAlignBaseline);
  SetBkMode(dc, BkMode::Opaque);
  TextOut(dc, 30, 90, "Amp 5 pA");
  MonoBitmap bitmap;
  bitmap.width = 9;
  bitmap.height = 3;
  bitmap.stride = 2;
  bitmap.bits = {0xAA, 0x80, 0x55, 0x00, 0xFF, 0x80};
  StretchMonoBitmap(dc, bitmap, DeviceRect{100, 20, 150, 40});
  SelectPen(dc, StockBlackPen());
  SelectBrush(dc, StockWhiteBrush());
  SelectFont(dc, StockSystemFont());
  DeletePen(red);
  DeleteBrush(green);
  DeleteFont(font);
  return CloseMetafileDc(dc);
}

// A hundred-odd bytes asking for a font 8,600 units tall and a pen 30,000
// wide: drawing took seconds and a gigabyte before the player cut both.
Bytes HugeFontAndPen() {
  plat::WmfWriter w;
  w.record(plat::kMetaSetWindowExt, {100, 100});
  w.record(plat::kMetaCreateFontIndirect, {-8600, 0, 0, 0, 400, 0, 0, 0, 0});
  w.selectObject(0);
  const std::string text = "MMMMWWWWmmmmwwww";
  Bytes out = {static_cast<std::uint8_t>(text.size()), 0};
  out.insert(out.end(), text.begin(), text.end());
  out.insert(out.end(), {50, 0, 10, 0});
  w.recordBytes(plat::kMetaTextOut, out);
  w.record(plat::kMetaCreatePenIndirect, {0, 30000, 0, 0, 0});
  w.selectObject(1);
  w.record(plat::kMetaMoveTo, {50, 0});
  w.record(plat::kMetaLineTo, {50, 100});
  return w.finish();
}

void MetafileSeeds() {
  const Bytes figure = Figure();
  auto header = plat::MakePlaceableHeader(0, 0, 200, 150, 96);
  Bytes placeable(header.begin(), header.end());
  placeable.insert(placeable.end(), figure.begin(), figure.end());
  Seed("wmf_player", "figure", figure);
  Seed("wmf_player", "figure_placeable", placeable);
  Seed("wmf_player", "finding_huge_font_and_pen", HugeFontAndPen());
  auto picture = [](int w, int h, const Bytes& metafile) {
    Bytes out = {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(h),
                 static_cast<std::uint8_t>(h >> 8)};
    out.insert(out.end(), metafile.begin(), metafile.end());
    return out;
  };
  Seed("clipboard", "figure", picture(200, 150, figure));
  Seed("clipboard", "finding_huge_font_and_pen", picture(40, 30, HugeFontAndPen()));
}

// ---------------------------------------------------------------- shared data

void DataSeeds(const fs::path& data) {
  if (!fs::is_directory(data)) {
    std::fprintf(stderr, "make_corpus: no shared data at %s; the corpus holds the fixtures only\n", data.c_str());
    return;
  }
  for (const char* folder : {"abf1", "abf2", "single_channel"}) {
    if (!fs::is_directory(data / folder)) continue;
    for (const auto& entry : fs::directory_iterator(data / folder)) {
      if (entry.path().extension() == ".abf") Seed("abf", entry.path().filename().string(), ReadFile(entry.path()));
    }
  }
  // Bundled Pulse recordings: offered as the tree member of a set.
  if (fs::is_directory(data / "heka")) {
    for (const auto& entry : fs::directory_iterator(data / "heka")) {
      if (entry.path().extension() == ".dat")
        Seed("pulse", entry.path().filename().string(), fuzz::JoinParts({ReadFile(entry.path()), {}, {}, {}}));
    }
  }
  // Dwell lists and event sheets of other programs: refused, but outside input all the same.
  if (fs::is_directory(data / "event_tables")) {
    for (const auto& entry : fs::directory_iterator(data / "event_tables"))
      Seed("fit_event_table", entry.path().filename().string(), fuzz::JoinParts({ReadFile(entry.path()), {}}));
  }
  if (fs::is_directory(data / "qub")) {
    for (const auto& entry : fs::directory_iterator(data / "qub")) {
      if (entry.path().extension() == ".dwt")
        Seed("skm", entry.path().filename().string(), fuzz::JoinParts({{}, ReadFile(entry.path())}));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_corpus <corpus folder> [<shared data folder>]\n");
    return 2;
  }
  gCorpus = argv[1];
  fs::remove_all(gCorpus);
  AbfSeeds();
  PulseSeeds();
  KorvelSeeds();
  EventTableSeeds();
  FitEventTableSeeds();
  SkmSeeds();
  KineticModelSeeds();
  LeakTemplateSeeds();
  PreferencesSeeds();
  MetafileSeeds();
  if (argc > 2) DataSeeds(argv[2]);
  std::printf("make_corpus: %d seeds in %s\n", gSeeds, gCorpus.c_str());
  return 0;
}
