// The window fJournal as data: its caption and place, and each control's
// kind, caption, rectangle in twips, tab index and settings.  Every view
// builds its widgets from this table and nothing else.
#ifndef VANTOR_TOOLS_JOURNAL_CORE_FORM_LAYOUT_H_
#define VANTOR_TOOLS_JOURNAL_CORE_FORM_LAYOUT_H_

#include <array>
#include <span>
#include <string_view>
#include <vector>

namespace journal {

inline constexpr int kTwipsPerInch = 1440;

enum class ControlKind { kLabel, kTextBox, kMultiLineTextBox, kButton, kDropDownList };

struct TwipsRect {
  int left, top, width, height;
  bool operator==(const TwipsRect&) const = default;
};

struct ControlSpec {
  std::string_view name;
  ControlKind kind;
  std::u16string_view caption;  // the label's or button's caption; empty for the others
  TwipsRect rect;               // from the top left corner of the client area
  int tab_index;
  bool sizes_to_caption = false;
  bool bordered = false;     // a single-line border
  bool status_font = false;  // "MS Sans Serif", 9.75 point, bold; else the default font
};

struct FontSpec {
  std::string_view family;
  double points;
  bool bold;
};

struct FormSpec {
  std::string_view name;
  std::u16string_view caption;
  TwipsRect outer;  // screen position and outer size
  std::span<const ControlSpec> controls;
  FontSpec status_font;
};

const FormSpec& JournalForm();

// The controls that take the keyboard focus, in tab order.
std::vector<const ControlSpec*> FocusOrder(const FormSpec& form);

const ControlSpec& FindControl(const FormSpec& form, std::string_view name);

// The two buttons whose names in the form say nothing of what they do.
// The names stay the form's: Qt gives each control its name as object
// name, and a script that walks the window's objects finds them by it.
inline constexpr std::string_view kLogEventButton = "PostRecord";
inline constexpr std::string_view kExitButton = "Command3";

// What start-up puts into the lists and selects, and the first status text.
inline constexpr std::array<std::u16string_view, 5> kEventIdItems = {u"1", u"2", u"3", u"4", u"5"};
inline constexpr std::array<std::u16string_view, 3> kEventLevelItems = {u"STOP", u"WARNING",
                                                                        u"INFORMATION"};
inline constexpr int kInitialEventIdSelection = 0;
inline constexpr int kInitialEventLevelSelection = 1;

// Twips to pixels and back at a given dots-per-inch, rounded to nearest.
int TwipsToPixels(int twips, int dpi);
int PixelsToTwips(int pixels, int dpi);

}  // namespace journal

#endif  // VANTOR_TOOLS_JOURNAL_CORE_FORM_LAYOUT_H_
