/*
 * Checks the path from script text to values: a reader hands out lines, splits the current line
 * into tokens, and separate parsers turn token text into numbers. The order is open, read a line,
 * tokenize, close, and tokenizing works on the line read last. Most tests go through a small
 * wrapper over text in memory; one covers files on disk. The parser tests preset the output
 * variable, so they show which failures leave it alone and which store 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/cdata.h"
#include "core/resfile.h"
#include "game/script/script_reader.h"
#include "support/temp_dir.h"

namespace {

// A reader over text in memory; closed when the test ends.
struct Reader {
  ScriptReader r{};
  explicit Reader(const std::string& text) {
    EXPECT_EQ(ScriptReaderOpenMemory(&r, reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size())), 1);
  }
  // Closing in the destructor also covers tests that an ASSERT leaves early.
  ~Reader() { ScriptReaderClose(&r); }
  // Reads to the end of the text, so a second call gives nothing until the reader is reset.
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    while (ScriptReaderReadLine(&r, 1)) {
      out.emplace_back(r.line, r.lineLength);
      // Keeps a reader that fails to reach its end from looping forever; the oversized result then
      // fails the caller's comparison.
      if (out.size() > 100000) break;
    }
    return out;
  }
  // Covers the first line of the text alone, in capitals outside quotes.
  std::vector<std::string> Tokens() {
    std::vector<std::string> out;
    if (!ScriptReaderReadLine(&r, 1)) return out;
    ScriptReaderTokenize(&r);
    for (uint32_t i = 0; i < r.tokenCount; i++) out.emplace_back(r.tokens[i]);
    return out;
  }
};

using Tokens = std::vector<std::string>;

// Commas, equals signs, semicolons and colons separate words just as blanks do. A quote counts as
// one only at the start of a token, so AB"C D"E splits at the blank. The # starts a comment even
// inside quotes, which leaves A from "A#B".
TEST(ScriptReader, TokenizesLines) {
  struct Case {
    std::string line;
    Tokens tokens;
  } cases[] = {
      {"ADDUNIT 3,1 = 200;120", {"ADDUNIT", "3", "1", "200", "120"}},
      {"\tname \"Alpha Base\" x", {"NAME", "Alpha Base", "X"}},
      {"wait 2 # comment", {"WAIT", "2"}},
      {"NAME \"A#B\"", {"NAME", "A"}},
      {"\"\"", {""}},
      {"AB\"C D\"E", {"AB\"C", "D\"E"}},
      {"a:b", {"A", "B"}},
      {"  ;;  ", {}},
  };
  for (const Case& c : cases) {
    Reader reader(c.line);
    EXPECT_EQ(reader.Tokens(), c.tokens) << c.line;
  }
}

// The second argument of ScriptReaderReadLine turns on capitals; with 0 the line keeps its case.
TEST(ScriptReader, QuotesKeepCaseOnlyInside) {
  Reader reader("mission 1 \"Keep Me\" drop");
  ASSERT_EQ(ScriptReaderReadLine(&reader.r, 1), 1);
  EXPECT_STREQ(reader.r.line, "MISSION 1 \"Keep Me\" DROP");
  Reader lower("mixed Case");
  ASSERT_EQ(ScriptReaderReadLine(&lower.r, 0), 1);
  EXPECT_STREQ(lower.r.line, "mixed Case");
}

TEST(ScriptReader, LineEndsAndBlankLinesVanish) {
  Reader reader("\r\n\n\r\n  \nA\r\n\r\n");
  // The blank-only line is a line of blanks; the empty ones never reach us.
  EXPECT_EQ(reader.Lines(), (Tokens{"  ", "A"}));
  Reader one("\n\n\r\nA\n\n");
  EXPECT_EQ(one.Lines(), (Tokens{"A"}));
  EXPECT_EQ(one.r.lineNumber, 1u);
  Reader last("A\nB");
  EXPECT_EQ(last.Lines(), (Tokens{"A", "B"}));
}

// A line holds at most 1022 characters. The rest follows as a line of its own: 1500 - 1022 = 478.
TEST(ScriptReader, LongLinesAreSplit) {
  Reader reader(std::string(1500, 'A') + "\nB");
  Tokens lines = reader.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), 1022u);
  EXPECT_EQ(lines[1].size(), 478u);
  EXPECT_EQ(lines[2], "B");
}

TEST(ScriptReader, TokenLimits) {
  std::string words;
  for (int i = 0; i < 70; i++) words += "W" + std::to_string(i) + " ";
  Reader many(words);
  Tokens t = many.Tokens();
  // Words beyond the 64th are dropped without an error.
  ASSERT_EQ(t.size(), 64u);
  EXPECT_EQ(t[63], "W63");

  // A word of exactly 80 characters is kept whole with its terminator; one
  // longer goes on as the next token.
  Reader exact(std::string(80, 'X') + " Y");
  EXPECT_EQ(exact.Tokens(), (Tokens{std::string(80, 'X'), "Y"}));
  Reader longer(std::string(85, 'X'));
  EXPECT_EQ(longer.Tokens(), (Tokens{std::string(80, 'X'), "XXXXX"}));
  Reader quoted("\"" + std::string(83, 'q') + "\"");
  // Lowercase survives because the text stands in quotes. The limit of 80 applies inside quotes as
  // well, so the remaining characters become a second token.
  Tokens q = quoted.Tokens();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0], std::string(80, 'q'));
}

TEST(ScriptReader, NulByteEndsLineAndIsPassed) {
  // The length 9 must be given, because building the string from the literal alone would stop at
  // the first NUL. The double NUL yields no empty line.
  Reader reader(std::string("A B\0C\0\0D\0", 9));
  EXPECT_EQ(reader.Lines(), (Tokens{"A B", "C", "D"}));
  // A text of NULs alone must still come to an end.
  std::string nuls(10, '\0');
  Reader only(nuls);
  EXPECT_LE(only.Lines().size(), 10u);
}

// A zeroed reader is a valid closed state: reading and tokenizing return 0, and closing it is
// allowed.
TEST(ScriptReader, NothingLoaded) {
  ScriptReader r{};
  EXPECT_EQ(ScriptReaderReadLine(&r, 1), 0);
  EXPECT_EQ(ScriptReaderTokenize(&r), 0);
  ScriptReaderClose(&r);
  EXPECT_EQ(ScriptReaderOpen(&r, "no such file.scc"), 0);
}

// The first pass runs to the end, so the second result can come only from the rewind, which also
// restarts the line count.
TEST(ScriptReader, ResetRewinds) {
  Reader reader("A\nB\n");
  EXPECT_EQ(reader.Lines().size(), 2u);
  ScriptReaderReset(&reader.r);
  EXPECT_EQ(reader.r.lineNumber, 0u);
  EXPECT_EQ(reader.Lines(), (Tokens{"A", "B"}));
}

TEST(ScriptReader, OpensPlainAndContainerFiles) {
  TempDir dir;
  ArchiveTableReset();
  WriteFile("plain.txt", std::string("LEVEL one\n"));
  ASSERT_EQ(CDataSave("plain.txt", "packed.scc", 0x1234567u, 0), 1);
  ScriptReader r{};
  // The name is given in capitals while the file was saved in lowercase, so opening must not
  // depend on case.
  ASSERT_EQ(ScriptReaderOpen(&r, "PACKED.SCC"), 1);
  ASSERT_EQ(ScriptReaderReadLine(&r, 1), 1);
  EXPECT_STREQ(r.line, "LEVEL ONE");
  ScriptReaderClose(&r);

  // A container whose check fails is read as the raw bytes it holds.
  std::vector<uint8_t> bytes = ReadFile("packed.scc");
  // XOR with a nonzero value is certain to change the last byte. The open must still succeed, with
  // the size and bytes of the container instead of its unpacked text.
  bytes.back() ^= 0x55;
  WriteFile("broken.scc", bytes);
  ASSERT_EQ(ScriptReaderOpen(&r, "broken.scc"), 1);
  EXPECT_EQ(r.size, bytes.size());
  EXPECT_EQ(std::memcmp(r.text, bytes.data(), bytes.size()), 0);
  ScriptReaderClose(&r);
}

// Accepts digits alone, up to 4294967295. Bad text leaves the preset 7 untouched, but a null
// pointer fails and stores 0, so callers cannot count on a default surviving every failure.
TEST(ScriptParse, Unsigned) {
  uint32_t v = 7;
  EXPECT_EQ(ScriptParseUnsigned("4294967295", &v), 1);
  EXPECT_EQ(v, 4294967295u);
  v = 7;
  for (const char* bad : {"-4", "+3", "1a", " 1", "4294967296", "99999999999999999999"}) {
    EXPECT_EQ(ScriptParseUnsigned(bad, &v), 0) << bad;
    EXPECT_EQ(v, 7u) << bad;
  }
  EXPECT_EQ(ScriptParseUnsigned("", &v), 0);
  EXPECT_EQ(v, 0u);
  v = 7;
  EXPECT_EQ(ScriptParseUnsigned(nullptr, &v), 0);
  EXPECT_EQ(v, 0u);
}

// Unlike the unsigned parser, a leading minus stores 0. 2147483648, one past the signed maximum,
// returns 1 but also stores 0, so the return value does not reveal it.
TEST(ScriptParse, NonNegative) {
  uint32_t v = 7;
  EXPECT_EQ(ScriptParseNonNegative("-4", &v), 0);
  EXPECT_EQ(v, 0u);
  EXPECT_EQ(ScriptParseNonNegative("2147483647", &v), 1);
  EXPECT_EQ(v, 2147483647u);
  EXPECT_EQ(ScriptParseNonNegative("2147483648", &v), 1);
  EXPECT_EQ(v, 0u);
}

// Both ends of the 32-bit range pass and one step beyond either fails. A failure leaves the preset
// 99 in place.
TEST(ScriptParse, Signed) {
  struct Case {
    const char* text;
    int ok;
    int32_t value;
  } cases[] = {{"-12", 1, -12},           {"0", 1, 0},
               {"2147483647", 1, INT32_MAX}, {"-2147483648", 1, INT32_MIN},
               {"2147483648", 0, 99},     {"-2147483649", 0, 99},
               {"1-2", 0, 99},            {"+3", 0, 99},
               {"-", 0, 99},              {"12 ", 0, 99}};
  for (const Case& c : cases) {
    int32_t v = 99;
    EXPECT_EQ(ScriptParseSigned(c.text, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

// The exponent takes bare digits without a sign, and the part before it needs at least one digit.
// Forms that strtof would take, such as inf, nan, 0x10 and +1, are refused, as is 1E39, which
// exceeds the float range.
TEST(ScriptParse, Float) {
  struct Case {
    const char* text;
    int ok;
    float value;
  } cases[] = {{"0.5", 1, 0.5f},   {".5", 1, 0.5f},   {"5.", 1, 5.0f},   {"-2E3", 1, -2000.0f},
               {"1e2", 1, 100.0f}, {"1.2.3", 0, 9},   {"E5", 0, 9},      {"1E5.0", 0, 9},
               {"1E-5", 0, 9},     {"1E+5", 0, 9},    {"-", 0, 9},       {".", 0, 9},
               {"1E2E3", 0, 9},    {"+1", 0, 9},      {"1E39", 0, 9},    {"inf", 0, 9},
               {"nan", 0, 9},      {"0x10", 0, 9}};
  for (const Case& c : cases) {
    float v = 9;
    EXPECT_EQ(ScriptParseFloat(c.text, &v), c.ok) << c.text;
    EXPECT_FLOAT_EQ(v, c.value) << c.text;
  }
  std::string huge = "1" + std::string(79, '0');
  float v = 9;
  EXPECT_EQ(ScriptParseFloat(huge.c_str(), &v), 0);
  EXPECT_EQ(ScriptParseFloat("", &v), 0);
  EXPECT_EQ(v, 0.0f);
}

}  // namespace
