// The console overlay's command line, fed one event at a time.
#include "engine/platform/ConsoleLine.h"

#include <gtest/gtest.h>

namespace {

using engine::ConsoleLine;
using Edit = ConsoleLine::Edit;

// Keystrokes as the overlay hands them over: text, or an edit, or Enter.
struct Stroke {
  enum { Text, EditKey, Enter } kind;
  std::string text;
  // Read only for EditKey strokes; Text and Enter leave it at its default.
  Edit edit = Edit::Left;
};
Stroke type(std::string t) { return {Stroke::Text, std::move(t)}; }
Stroke key(Edit e) { return {Stroke::EditKey, {}, e}; }
Stroke enter() { return {Stroke::Enter, {}}; }

// One table row: strokes go to a fresh line, then both the entered commands and the leftover text
// are compared.
struct Case {
  const char* name;
  std::vector<Stroke> strokes;
  std::vector<std::string> entered;
  std::string left;  // what stays on the line
};

// Commands reach the result by two routes, in stroke order: insert appends the lines that a
// newline inside the text completes, and enter returns the current one. The caller owns the line,
// so its leftover text and history can be checked afterwards.
std::vector<std::string> play(ConsoleLine& line, const std::vector<Stroke>& strokes) {
  std::vector<std::string> out;
  for (const Stroke& s : strokes) {
    if (s.kind == Stroke::Text) line.insert(s.text, out);
    if (s.kind == Stroke::EditKey) line.edit(s.edit);
    if (s.kind == Stroke::Enter) out.push_back(line.enter());
  }
  return out;
}

// EditsInTheMiddle, traced: Home and two Rights put the cursor after "ec" in "ecoh x", Delete
// takes the "o" to its right, Right steps over "h", and typing "o" gives "echo x".
const Case kCases[] = {
    // Five commands typed and entered faster than a frame stay five commands.
    {"CommandsTypedWithinOneFrame",
     {type("echo t1"), enter(), type("echo t2"), enter(), type("echo t3"), enter(), type("echo t4"), enter(),
      type("echo t5"), enter()},
     {"echo t1", "echo t2", "echo t3", "echo t4", "echo t5"},
     ""},
    {"TextAfterTheLastEnterWaits", {type("echo a"), enter(), type("ech")}, {"echo a"}, "ech"},
    {"EditsInTheMiddle",
     {type("ecoh x"), key(Edit::Home), key(Edit::Right), key(Edit::Right), key(Edit::Delete), key(Edit::Right),
      type("o"), enter()},
     {"echo x"},
     ""},
    {"BackspaceRemovesWholeCharacters", {type("echo 中文"), key(Edit::Backspace), type("国"), enter()}, {"echo 中国"}, ""},
    {"CursorStepsOverWholeCharacters",
     {type("中文"), key(Edit::Left), type("x"), key(Edit::Left), key(Edit::Left), key(Edit::Right), type("y"), enter()},
     {"中yx文"},
     ""},
    {"PastedLinesEnterOneByOne", {type("echo a\necho b\r\necho c")}, {"echo a", "echo b"}, "echo c"},
    {"ControlCharactersAreDropped", {type("echo\ta\x1b"), enter()}, {"echoa"}, ""},
    {"EscapeClears", {type("oops"), key(Edit::Clear), type("echo ok"), enter()}, {"echo ok"}, ""},
    {"EditsAtTheEdgesDoNothing",
     {key(Edit::Backspace), key(Edit::Left), key(Edit::Delete), type("a"), key(Edit::Right), key(Edit::Delete), enter()},
     {"a"},
     ""},
};

class ConsoleLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(ConsoleLineTest, EntersWhatWasTyped) {
  ConsoleLine line;
  // This has to come before the text check, since play is what feeds the line.
  EXPECT_EQ(play(line, GetParam().strokes), GetParam().entered);
  EXPECT_EQ(line.text(), GetParam().left);
}

// The row's name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Strokes, ConsoleLineTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleLineHistory, UpAndDownWalkEnteredLinesAndComeBackToTheDraft) {
  ConsoleLine line;
  // The last stroke is not entered, so "dra" is the draft that HistoryDown must bring back.
  play(line, {type("one"), enter(), type("two"), enter(), type("two"), enter(), type("  "), enter(), type("dra")});
  EXPECT_EQ(line.history(), (std::vector<std::string>{"one", "two"})) << "repeats and blank lines are not kept";
  line.edit(Edit::HistoryUp);
  EXPECT_EQ(line.text(), "two");
  // A recalled line puts the cursor at its end, after the three bytes of "two".
  EXPECT_EQ(line.cursor(), 3u);
  line.edit(Edit::HistoryUp);
  line.edit(Edit::HistoryUp);  // stays at the oldest
  EXPECT_EQ(line.text(), "one");
  line.edit(Edit::HistoryDown);
  EXPECT_EQ(line.text(), "two");
  line.edit(Edit::HistoryDown);
  EXPECT_EQ(line.text(), "dra");
  // Already on the draft, a further step down changes nothing.
  line.edit(Edit::HistoryDown);
  EXPECT_EQ(line.text(), "dra");
}

TEST(ConsoleLineLimits, AnOverlongLineIsCutOnACharacterBoundary) {
  ConsoleLine line;
  std::vector<std::string> out;
  line.insert(std::string(ConsoleLine::kMaxLength - 1, 'a'), out);
  line.insert("中文", out);  // three bytes each: neither fits in the one byte left
  EXPECT_EQ(line.text().size(), ConsoleLine::kMaxLength - 1);
  // The refused characters left the last byte free: "b" takes it and "c" is dropped.
  line.insert("bc", out);
  EXPECT_EQ(line.text().size(), ConsoleLine::kMaxLength);
  EXPECT_EQ(line.text().back(), 'b');
  // Reaching the limit cuts the text but does not enter the line.
  EXPECT_TRUE(out.empty());
}

}  // namespace
