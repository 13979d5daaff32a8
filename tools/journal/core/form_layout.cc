/*
 * Describes one window as constant data, with its controls, their places in twips and their tab
 * indexes, and gives the lookups over it. JournalForm hands out the table, which FocusOrder and
 * FindControl take as an argument. The two converters move lengths between twips and pixels.
 */
#include "tools/journal/core/form_layout.h"

#include <algorithm>
#include <cstdlib>

namespace journal {

namespace {

using K = ControlKind;

constexpr ControlSpec kControls[] = {
    {"Label1", K::kLabel, u"Event Source Name", {900, 240, 1440, 195}, 3, true},
    {"SourceName", K::kTextBox, u"", {2580, 180, 2415, 285}, 2},
    {"CreateSource", K::kButton, u"Create Source", {5040, 180, 1335, 315}, 0},
    {"Label2", K::kLabel, u"Event ID No", {900, 600, 885, 195}, 7, true},
    {"EventID", K::kDropDownList, u"", {2580, 540, 1215, 300}, 5},
    {"Label3", K::kLabel, u"Severity", {900, 960, 570, 195}, 8, true},
    {"EventLevel", K::kDropDownList, u"", {2580, 960, 2175, 300}, 6},
    {"Label4", K::kLabel, u"Event Description", {900, 1440, 1260, 195}, 9, true},
    {"EventDesc", K::kMultiLineTextBox, u"", {660, 1740, 5595, 915}, 4},
    {kLogEventButton, K::kButton, u"Log event", {660, 2760, 1635, 315}, 1},
    {kExitButton, K::kButton, u"Exit", {4680, 2760, 1635, 315}, 10},
    {"StatusBar", K::kLabel, u"Ready", {780, 3300, 5655, 315}, 12, false, true, true},
    {"Label5", K::kLabel, u"Status:", {180, 3360, 495, 195}, 11, true},
};

constexpr FormSpec kForm = {
    "fJournal", u"Vantor Event Logging",       {1095, 1515, 6720, 3780},
    kControls,  {"MS Sans Serif", 9.75, true},
};

}  // namespace

const FormSpec& JournalForm() { return kForm; }

std::vector<const ControlSpec*> FocusOrder(const FormSpec& form) {
  std::vector<const ControlSpec*> order;
  for (const ControlSpec& c : form.controls) {
    // Labels hold tab indexes too, so the order skips numbers: here 0, 1, 2, 4, 5, 6, 10.
    if (c.kind != ControlKind::kLabel) order.push_back(&c);
  }
  // Equal indexes would come out in no fixed order, so they must stay distinct.
  std::sort(order.begin(), order.end(),
            [](const ControlSpec* a, const ControlSpec* b) { return a->tab_index < b->tab_index; });
  return order;
}

const ControlSpec& FindControl(const FormSpec& form, std::string_view name) {
  for (const ControlSpec& c : form.controls) {
    if (c.name == name) return c;
  }
  abort();  // a name that is not in the table is a programming error
}

int TwipsToPixels(int twips, int dpi) { return (twips * dpi + kTwipsPerInch / 2) / kTwipsPerInch; }

// Not an exact inverse: those 29 pixels give 290 twips. `dpi` must not be zero.
int PixelsToTwips(int pixels, int dpi) { return (pixels * kTwipsPerInch + dpi / 2) / dpi; }

}  // namespace journal
