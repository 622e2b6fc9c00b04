// The scripted-input file of the headless run: one event per line, at a
// time in milliseconds of game time from the start of the run.
//
//   MS key VK        a key pressed and released (VK decimal or 0x hex)
//   MS keydown VK    MS keyup VK
//   MS char CODE     a character typed
//   MS move X Y      the mouse moved to screen pixels X, Y
//   MS down X Y      MS up X Y         the left button
//   MS rdown X Y     MS rup X Y        the right button
//   MS close         the window closed
//
// Blank lines and lines starting with '#' are skipped. A line that does
// not read whole refuses the file: the run must not guess at a script.
#pragma once
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tools/tool_common.h"

enum class ScriptEventKind { Key, KeyDown, KeyUp, Char, Move, Down, Up, RightDown, RightUp, Close };

struct ScriptEvent {
  uint32_t atMs;
  ScriptEventKind kind;
  uint32_t code;  // key or character
  int32_t x, y;
};

namespace input_script_detail {

// A whole unsigned number, decimal or 0x hex, no larger than limit.
inline bool ReadNumber(const std::string& word, uint64_t limit, uint64_t* out) {
  return tool::ReadNumber(word.c_str(), 0, limit, out);
}

inline bool ReadCoordinate(const std::string& word, int32_t* out) {
  uint64_t v = 0;
  if (!ReadNumber(word, 100000, &v)) return false;
  *out = int32_t(v);
  return true;
}

}  // namespace input_script_detail

// The events of the text in file order; false with *line set to the first
// line that does not read (from 1).
inline bool InputScriptParse(const std::string& text, std::vector<ScriptEvent>* events, int* line) {
  using namespace input_script_detail;
  events->clear();
  std::istringstream in(text);
  std::string row;
  int n = 0;
  while (std::getline(in, row)) {
    ++n;
    *line = n;
    std::istringstream words(row);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty() || w[0][0] == '#') continue;
    uint64_t at = 0;
    if (w.size() < 2 || !ReadNumber(w[0], UINT32_MAX, &at)) return false;
    ScriptEvent e{uint32_t(at), ScriptEventKind::Close, 0, 0, 0};
    const std::string& verb = w[1];
    static const struct {
      const char* name;
      ScriptEventKind kind;
      int args;  // 0 none, 1 a code, 2 a position
    } kVerbs[] = {{"key", ScriptEventKind::Key, 1},       {"keydown", ScriptEventKind::KeyDown, 1},
                  {"keyup", ScriptEventKind::KeyUp, 1},   {"char", ScriptEventKind::Char, 1},
                  {"move", ScriptEventKind::Move, 2},     {"down", ScriptEventKind::Down, 2},
                  {"up", ScriptEventKind::Up, 2},         {"rdown", ScriptEventKind::RightDown, 2},
                  {"rup", ScriptEventKind::RightUp, 2},   {"close", ScriptEventKind::Close, 0}};
    bool known = false;
    for (const auto& v : kVerbs) {
      if (verb != v.name) continue;
      known = true;
      e.kind = v.kind;
      if (w.size() != size_t(2 + v.args)) return false;
      if (v.args == 1) {
        uint64_t code = 0;
        if (!ReadNumber(w[2], 0xFFFF, &code)) return false;
        e.code = uint32_t(code);
      } else if (v.args == 2) {
        if (!ReadCoordinate(w[2], &e.x) || !ReadCoordinate(w[3], &e.y)) return false;
      }
    }
    if (!known) return false;
    events->push_back(e);
  }
  *line = 0;
  return true;
}
