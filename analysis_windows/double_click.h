// Double clicks of the graph windows. Every press in the Data window and in
// the two histogram windows goes through here, so a press in one window and
// a press in another within the double-click time make a double click, as
// the document keeps only one time of the previous press.
#pragma once

struct DocumentState;

// Takes the time of a button press: true when it follows the previous press
// (in any of these windows) within the system's double-click time. The
// press becomes the previous one either way.
bool TakeMousePress(DocumentState* document);
