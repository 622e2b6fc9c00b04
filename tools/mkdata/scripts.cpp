// The text sources that become game files as they are: the tunables file
// (checked against the game's own registrations, then packed as a CDATA
// container) and the level list with its level files, expanded from the
// templates in data/levels/.
#include <cstdio>
#include <cstring>
#include <set>

#include "core/cdata.h"
#include "core/text.h"
#include "core/tunables.h"
#include "game/tunables_list.h"
#include "tools/mkdata/mkdata.h"

namespace mkdata {

namespace {

// Only ASCII a to z change. Tunable names and list keywords are compared in this form, so the
// names in the registry and in kHeaderWords must be upper case to match.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// Layout: "CDATA" at byte 0, method at 8, key at 12, checksum at 16, and the payload after
// CDataHeaderSize bytes. Header bytes that are not written stay zero.
std::vector<uint8_t> CData(const std::string& text) {
  std::vector<uint8_t> payload(text.begin(), text.end());
  // The key comes from the plain text, so it must be taken before the scramble overwrites the
  // payload in place. The same text gives the same file on every build, and the set low bit keeps
  // the key from being zero.
  uint32_t key = Crc32(payload.data(), int32_t(payload.size()), 0) | 1u;
  CDataScramble(payload.data(), uint32_t(payload.size()), CDataMethodPositional, key);
  std::vector<uint8_t> out(CDataHeaderSize, 0);
  std::memcpy(out.data(), "CDATA", 5);
  PutU32At(out, 8, CDataMethodPositional);
  PutU32At(out, 12, key);
  // This checksum covers the scrambled bytes, not the text the key was made from.
  PutU32At(out, 16, Crc32(payload.data(), int32_t(payload.size()), 0));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// Every line names a registered tunable once, with a value inside its
// bounds; every tunable but the double-registered field size is given.
std::string TunablesText(const std::string& src) {
  // The registry is shared state: it is reset before the game's registrations fill it, and again
  // before returning.
  TunablesReset();
  TunableValuesInit();
  TunablesRegisterAll();
  const TunableRegistry& reg = TunablesView();
  std::set<std::string> seen;
  std::string text;
  for (const Line& l : ReadLines(src, "tunables.txt")) {
    if (l.words.size() != 2) Fail(l.Where(), "expected a name and a value");
    std::string name = Upper(l.words[0]);
    // Refused before it enters the seen set, which is why the completeness check below has to
    // exempt the name.
    if (name == "SOUNDSCALESIZEX") Fail(l.Where(), "SoundScaleSizeX would set both the width and the height");
    if (!seen.insert(name).second) Fail(l.Where(), "'" + l.words[0] + "' given twice");
    double v = l.Number(1);
    const Tunable* found = nullptr;
    for (const Tunable& t : reg.entries) {
      // Used entries come first, so the first free one ends the search.
      if (t.kind == TunableFree) break;
      if (name == t.name) {
        found = &t;
        break;
      }
    }
    if (!found) Fail(l.Where(), "no tunable named '" + l.words[0] + "'");
    bool inside = true;
    switch (found->kind) {
      case TunableBool: inside = v == 0 || v == 1; break;
      // A whole number survives the round trip through int64_t: 3 passes, while 2.5 becomes 2 and
      // is refused. Both bounds are inclusive.
      case TunableInt: inside = v == double(int64_t(v)) && v >= found->min.i && v <= found->max.i; break;
      default: inside = v >= double(found->min.f) && v <= double(found->max.f); break;
    }
    if (!inside) Fail(l.Where(), "value of '" + l.words[0] + "' outside its bounds");
    // Name and value are copied as spelled in the source; the upper-case name and parsed number
    // serve only the checks.
    text += l.words[0] + " " + l.words[1] + "\r\n";
  }
  for (const Tunable& t : reg.entries) {
    if (t.kind == TunableFree) break;
    if (!seen.count(t.name) && std::string(t.name) != "SOUNDSCALESIZEX")
      Fail(src + "/tunables.txt", std::string("no value for ") + t.name);
  }
  TunablesReset();
  return text;
}

// The script reader upper-cases a line outside double quotes, so a text
// with a blank or a small letter ("Patrol") is quoted to keep it as written.
std::string Quote(const std::string& s) {
  for (char c : s)
    if (c == ' ' || c == '\t' || (c >= 'a' && c <= 'z')) return "\"" + s + "\"";
  return s;
}

// A template with $KEY replaced; a key the mission does not give stops
// the build.
std::string Expand(const std::string& src, const std::string& tmpl, const std::map<std::string, std::string>& values,
                   const Line& where) {
  std::vector<uint8_t> bytes = ReadSourceFile(src, "levels/" + tmpl + ".lvt");
  std::string in(bytes.begin(), bytes.end()), out;
  for (size_t i = 0; i < in.size();) {
    if (in[i] != '$') {
      out += in[i++];
      continue;
    }
    // The key takes the longest run of capitals and digits, so $TIME2 asks for TIME2, never TIME
    // followed by a 2. A lone $ gives an empty key, which BuildScripts never accepts, so it stops
    // the build.
    size_t j = i + 1;
    while (j < in.size() && ((in[j] >= 'A' && in[j] <= 'Z') || (in[j] >= '0' && in[j] <= '9'))) ++j;
    std::string key = in.substr(i + 1, j - i - 1);
    auto it = values.find(key);
    if (it == values.end()) Fail(where.Where(), "template " + tmpl + " needs " + key + "=");
    out += it->second;
    // Scanning resumes after the key in the template, so a $ inside an inserted value is kept as
    // it is.
    i = j;
  }
  return out;
}

const std::set<std::string> kHeaderWords = {"NAME",    "MISSION",       "BOSSMISSION", "TIME",        "ENDTIME",
                                            "BACKGROUND", "BOSSLEVEL", "RESTORESHIELD", "BONUSESPROB", "ENEMYATTACK",
                                            "ENEMYDEFENCE", "ENEMYSUBST"};

}  // namespace

void BuildScripts(const std::string& src, Output& out) {
  std::string dac = TunablesText(src);
  out.loose["Kestro.DAC"] = CData(dac);

  std::string list = "# Level list: one LEVEL line per mission, its header lines below it.\r\n";
  int index = 0;
  bool any = false;
  for (const Line& l : ReadLines(src, "waves.txt")) {
    const std::string& k = l.Word(0);
    if (k == "level") {
      l.NeedWords(3);
      std::map<std::string, std::string> values;
      for (size_t i = 3; i < l.words.size(); ++i) {
        // The split is at the first '=': A=B=C gives key A with value B=C, and A= gives an empty
        // value. A repeated key keeps its last value.
        size_t eq = l.words[i].find('=');
        if (eq == std::string::npos || eq == 0) Fail(l.Where(), "'" + l.words[i] + "' is not KEY=VALUE");
        values[l.words[i].substr(0, eq)] = l.words[i].substr(eq + 1);
      }
      // BONUS is the one key a level may omit.
      if (!values.count("BONUS")) values["BONUS"] = "";
      char file[64];
      // Numbers follow the order of the level lines from L000, so inserting a level renames the
      // files of all later ones.
      std::snprintf(file, sizeof file, "RES\\LEVELS\\L%03d.LVC", index);
      std::string text = "# " + l.words[2] + "\r\n" + Expand(src, l.words[1], values, l);
      out.Add(file, CData(text));
      list += std::string("LEVEL ") + file + "\r\nNAME " + Quote(l.words[2]) + "\r\n";
      ++index;
      any = true;
    } else if (k == "header") {
      // Header lines are appended straight to the list, so they belong to the latest LEVEL line
      // written.
      if (!any) Fail(l.Where(), "a header line before the first level");
      l.NeedWords(2);
      std::string w = Upper(l.words[1]);
      if (!kHeaderWords.count(w)) Fail(l.Where(), "unknown list keyword '" + l.words[1] + "'");
      std::string line = w;
      for (size_t i = 2; i < l.words.size(); ++i) line += " " + Quote(l.words[i]);
      list += line + "\r\n";
    } else {
      Fail(l.Where(), "unknown word '" + k + "'");
    }
  }
  // The first level counts as the dummy, hence two.
  if (index < 2) Fail(src + "/waves.txt", "needs the dummy level and at least one mission");
  out.Add("RES\\Kestro_L.SCC", std::vector<uint8_t>(list.begin(), list.end()));
}

}  // namespace mkdata
