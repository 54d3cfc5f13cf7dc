// Rich-text tags as the UI painter reads them: colours, sizes and bold split a text into runs.
#include <gtest/gtest.h>

#include "engine/platform/UiPainter.h"

namespace {

using engine::Color;
using engine::TextRun;

// One styled piece of text. Runs are compared in order, so a case also fixes where the text is
// cut.
struct Expected {
  const char* text;
  Color color;
  float size;
  bool bold;
};

struct Case {
  const char* name;
  const char* input;
  bool rich;
  std::vector<Expected> runs;
};

// Grey matches none of the tag colours used here, so a run that fell back to the base style can't
// pass for a tagged one.
const Color kBase{0.5f, 0.5f, 0.5f, 1.0f};
const Color kRed{1, 0, 0, 1};

TEST(RichText, TagsSplitTheTextIntoStyledRuns) {
  // A tag ends the current run even when the style stays the same: the italics case expects two
  // equal-looking runs. Adjacent tags leave no empty run between them, so the nested case gives
  // exactly three.
  const Case cases[] = {
      {"plain", "BOSS RUN", true, {{"BOSS RUN", kBase, 14, false}}},
      {"colour then plain", "<color=red>BOSS</color> RUN", true, {{"BOSS", kRed, 14, false}, {" RUN", kBase, 14, false}}},
      {"hex colour and nesting", "<b>a<size=30><color=#00ff00>b</color></size></b>c", true,
       {{"a", kBase, 14, true}, {"b", {0, 1, 0, 1}, 30, true}, {"c", kBase, 14, false}}},
      {"unknown tag stays", "<colour=red>x", true, {{"<colour=red>x", kBase, 14, false}}},
      {"bad size stays", "<size=big>x</size>", true, {{"<size=big>x", kBase, 14, false}}},
      {"unclosed bracket stays", "a < b", true, {{"a < b", kBase, 14, false}}},
      {"italics draw upright", "<i>联系</i>客服", true, {{"联系", kBase, 14, false}, {"客服", kBase, 14, false}}},
      {"rich text off keeps tags", "<b>x</b>", false, {{"<b>x</b>", kBase, 14, false}}},
      {"stray closing tags", "</color></b>x", true, {{"x", kBase, 14, false}}},
  };
  // Shared by all cases, so each parse has to replace the runs of the one before; leftovers would
  // break the count.
  std::vector<TextRun> runs;
  for (const Case& c : cases) {
    engine::parseRichText(c.input, c.rich, kBase, 14, false, runs);
    // Stops on a wrong count, because the loop below indexes both lists with the same i.
    ASSERT_EQ(runs.size(), c.runs.size()) << c.name;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].text, c.runs[i].text) << c.name << " run " << i;
      EXPECT_EQ(runs[i].color, c.runs[i].color) << c.name << " run " << i;
      EXPECT_EQ(runs[i].size, c.runs[i].size) << c.name << " run " << i;
      EXPECT_EQ(runs[i].bold, c.runs[i].bold) << c.name << " run " << i;
    }
  }
}

// Names match in either letter case and with quotes around them. Hex takes 3, 6 or 8 digits: 80 at
// the end is 128, so alpha is 128/255.
TEST(RichText, ColourNames) {
  struct NameCase {
    const char* name;
    bool known;
    Color color;
  } cases[] = {
      {"red", true, {1, 0, 0, 1}},          {"RED", true, {1, 0, 0, 1}},
      {"#ff000080", true, {1, 0, 0, 128.0f / 255.0f}}, {"#0F0", true, {0, 1, 0, 1}},
      {"\"yellow\"", true, {1, 1, 0, 1}},   {"#12345", false, {}},
      {"#gg0000", false, {}},               {"nope", false, {}},
  };
  for (const NameCase& c : cases) {
    Color out;
    EXPECT_EQ(engine::parseColorName(c.name, out), c.known) << c.name;
    // For a rejected name only the return value is checked, not what is left in out.
    if (c.known) {
      EXPECT_EQ(out, c.color) << c.name;
    }
  }
}

}  // namespace
