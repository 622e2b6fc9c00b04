// The scripted-input file of the headless run: what it reads and what it
// refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/headless/input_script.h"

namespace {

TEST(InputScript, ReadsEveryVerbInFileOrder) {
  const std::string text =
      "# a comment\n"
      "\n"
      "0 key 0x20\n"
      "10 keydown 27\n"
      "  20   keyup 27  \n"
      "30 char 65\n"
      "40 move 799 599\n"
      "50 down 1 2\n"
      "60 up 3 4\n"
      "70 rdown 5 6\n"
      "80 rup 7 8\n"
      "090 key 010\n"  // a leading 0 is still decimal
      "4294967295 close\n";
  std::vector<ScriptEvent> e;
  int line = -1;
  ASSERT_TRUE(InputScriptParse(text, &e, &line));
  EXPECT_EQ(line, 0);
  ASSERT_EQ(e.size(), 11u);
  EXPECT_EQ(e[0].kind, ScriptEventKind::Key);
  EXPECT_EQ(e[0].code, 0x20u);
  EXPECT_EQ(e[2].kind, ScriptEventKind::KeyUp);
  EXPECT_EQ(e[2].atMs, 20u);
  EXPECT_EQ(e[4].kind, ScriptEventKind::Move);
  EXPECT_EQ(e[4].x, 799);
  EXPECT_EQ(e[4].y, 599);
  EXPECT_EQ(e[7].kind, ScriptEventKind::RightDown);
  EXPECT_EQ(e[9].atMs, 90u);
  EXPECT_EQ(e[9].code, 10u);
  EXPECT_EQ(e[10].kind, ScriptEventKind::Close);
  EXPECT_EQ(e[10].atMs, 4294967295u);
}

TEST(InputScript, RefusesAnyLineThatDoesNotReadWhole) {
  const struct {
    const char* text;
    int line;
  } kCases[] = {
      {"jump 10\n", 1},                  // no time
      {"10\n", 1},                       // no verb
      {"0 close\n10 fly\n", 2},          // unknown verb
      {"10 key\n", 1},                   // missing code
      {"10 key 1 2\n", 1},               // extra word
      {"10 move 5\n", 1},                // missing y
      {"10 move -5 5\n", 1},             // negative position
      {"10 move 5 100001\n", 1},         // beyond any screen
      {"10 key 0x10000\n", 1},           // beyond a key code
      {"10 key 0x\n", 1},                // a prefix without digits
      {"4294967296 close\n", 1},         // beyond the clock's word
      {"-1 close\n", 1},                 // negative time
      {"10x close\n", 1},                // trailing junk in a number
      {"10 close now\n", 1},             // close takes nothing
      {"\n\n10 char 99999999999999999999\n", 3},  // overflow
  };
  for (const auto& c : kCases) {
    std::vector<ScriptEvent> e;
    int line = 0;
    EXPECT_FALSE(InputScriptParse(c.text, &e, &line)) << c.text;
    EXPECT_EQ(line, c.line) << c.text;
  }
}

}  // namespace
