// String table of the fitting program: the texts of its messages. A text that
// ends in a blank or begins with a punctuation mark is one piece of a
// composed message.
#include "resources/pirnel/pirnel_resources.h"

namespace {

// Entries are in ascending id order with gaps, for example no 313 and no 317, so an entry's
// position is not its id: 314 stands at index 13. The leading and trailing blanks are part of the
// texts. With a file name between 300 and 301 the message reads "Could not open file a.dat. Error
// code ", ready for the number; trimming either piece would run words together. Where a text is
// split over several literals, the compiler joins them with nothing between, so the blank before a
// closing quote is needed as well.
constexpr plat::res::StringEntry kStrings[] = {
    {300, "Could not open file "},
    {301, ". Error code "},
    {302, "Error code "},
    {303, " while reading the file."},
    {304, "Pirnel encountered an error while writing to the file. Pirnel will not write any more data to the file."},
    {305, "Insufficient memory for "},
    {306, ". You can increase the amount of memory by quiting some other programs."},
    {307, " table is full. File reading will be aborted. Select \"Settings\" in \"File\" menu. Change "},
    {308, " table entries."},
    {309, " is from a different version of Pirnel. This version of Pirnel cannot read it."},
    {310, "Pirnel cannot read file "},
    {311, ". Pirnel expects a tab-delimited text file with a specific layout. See the manual for more information."},
    {312, "Pirnel could not save the preferences. Error code "},
    {314, "Welcome to Pirnel for Linux, version X4.3.3.\n\n"
          "No preferences file was found, so Pirnel starts with its default settings. "
          "Your settings are saved when you exit the program.\n\n"
          "Copyright the Holmira authors. All rights reserved."},
    {315, "Error occured while copying "},
    {316, " window to Clipboard. Error code "},
    {318, "Error occurred in printing. Error code "},
    {319, "The preferences file is corrupted. Pirnel will use the default settings."},
    {320, "The data file "},
    {321, ". Error occurred at number "},
    {322, "Pirnel cannot read more than 100 data files."},
    {323, "The data file is not consistant internally. "},
    {324, ". You can increase the amount of memory available either select \"Settings\" in \"File\" menu, reduce "
          "\"Event entries\" or \"Sweep entries\" or quit some other programs."},
    {325, "Exceeded the maximum iteration. The fit did not converge."},
    {326, "Pirnel\nX4.3.3\n\n"
          "Fitting of dwell-time and amplitude distributions of single-channel recordings.\n\n"
          "Copyright the Holmira authors. All rights reserved.\n"
          "Questions and reports: the Holmira project."},
    {329, "The estimated term(s) is outside of the visible range. Please remove these terms or give Pirnel a better "
          "initial estimate."},
    {330, "The fit has been aborted!"},
    {331, "There are events in the event table. Import events will erase all the events in the event table. Do you "
          "want to import?"},
    {332, "The imported event table does not match the existing file(s)!"},
    {333, "The file "},
    {334, " in the event table file is not supported. Pirnel will skip the file and continue to read the rest of the "
          "even file. Do you want to continue?"},
    {335, "Jump in level numbers. Unable to export levels as QUB event table."},
    {340, "The standard deviation of term "},
    {341, " has shrunk to a tenth of a bin: the term fits a single bin, not a current level. Please remove that term or "
          "give Pirnel a better initial estimate."},
    {342, "The standard deviations of terms "},
    {343, " have shrunk to a tenth of a bin: the terms fit single bins, not current levels. Please remove those terms "
          "or give Pirnel a better initial estimate."},
    {344, "Could not read file "},
    {345, "Pirnel could not save the preferences file "},
    {346, "The preferences file "},
    {347, " could not be read"},
    {348, ", so Pirnel starts with its default settings"},
    {349, "Every term's standard deviation has shrunk to a tenth of a bin: the current levels are narrower than the "
          "bins can show. Please make the bins narrower (more \"Bins/tick:\" in Amplitude Histogram Scaling) and fit "
          "again."},
    {350, "Could not save file "},
    {351, " in the folder "},
    {352, "\nIts content from before that save is in "},
    {353, "None of the histogram's bins holds an event, so there is nothing to fit. Please change the histogram's "
          "Scaling, or the level filters in the Settings menu, so that its bins hold the events, and fit again."},
};

}  // namespace

// The span takes its length from the array, so a new entry needs no count to be updated, and it
// views static storage, so it stays valid for the whole run. Some facts are written out inside the
// texts and must be changed by hand: the version stands in both 314 and 326, and 322 names the
// limit of 100 data files. Texts 340 and 341 are worded for one term, 342 and 343 for several, so
// the pieces of the two pairs must not be mixed. Text 348 ends without a full stop, unlike most
// complete messages here.
std::span<const plat::res::StringEntry> PirnelStrings() { return kStrings; }
