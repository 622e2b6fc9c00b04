/*
 * Reads the source files, collects finished resources by name and appends numbers to byte buffers
 * in little-endian order. ReadLines takes the bytes from ReadSourceFile and cuts them into Line
 * objects, whose accessors build on each other: Int calls Number, which calls Word, which checks
 * the word count. Errors leave by the exception thrown in Fail, so callers test no return values
 * and code after a failed check does not run.
 */
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/mkdata/mkdata.h"

namespace mkdata {

void Fail(const std::string& what, const std::string& why) { throw Failure{what, why}; }

void Output::Add(const std::string& name, std::vector<uint8_t> bytes) {
  // Names are compared exactly, and a second resource of the same name stops the build instead of
  // replacing the first.
  if (resources.count(name)) Fail(name, "made twice");
  resources[name] = std::move(bytes);
}

std::string Line::Where() const { return file + ":" + std::to_string(number); }

void Line::NeedWords(size_t n) const {
  if (words.size() < n) Fail(Where(), "expected " + std::to_string(n) + " words, found " + std::to_string(words.size()));
}

const std::string& Line::Word(size_t i) const {
  NeedWords(i + 1);
  return words[i];
}

double Line::Number(size_t i) const {
  const std::string& w = Word(i);
  char* end = nullptr;
  // strtod sets errno on overflow but does not clear it, so an old value would make a good number
  // fail. The empty word needs its own test below, as its *end is 0 too.
  errno = 0;
  double v = std::strtod(w.c_str(), &end);
  if (w.empty() || *end || errno || !std::isfinite(v)) Fail(Where(), "'" + w + "' is not a number");
  return v;
}

int Line::Int(size_t i) const {
  double v = Number(i);
  // A double holds every 32-bit integer exactly, so "3.0" and "1e3" pass and "2.5" fails. The
  // range is tested before the cast, which is undefined for values that do not fit.
  if (v != std::floor(v) || v < -2147483648.0 || v > 2147483647.0) Fail(Where(), "'" + words[i] + "' is not an integer");
  return int(v);
}

std::vector<uint8_t> ReadSourceFile(const std::string& sourceDir, const std::string& name) {
  std::string path = sourceDir + "/" + name;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) Fail(path, std::strerror(errno));
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  // The error flag has to be read before fclose, and the file is closed before Fail throws.
  bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) Fail(path, "read error");
  return bytes;
}

std::vector<Line> ReadLines(const std::string& sourceDir, const std::string& name) {
  std::vector<uint8_t> bytes = ReadSourceFile(sourceDir, name);
  std::vector<Line> lines;
  std::string path = sourceDir + "/" + name;
  int number = 0;
  size_t i = 0;
  while (i < bytes.size()) {
    ++number;
    std::string text;
    while (i < bytes.size() && bytes[i] != '\n') {
      if (bytes[i] == 0) Fail(path + ":" + std::to_string(number), "NUL byte in a text file");
      text += char(bytes[i++]);
    }
    ++i;
    // The comment is cut off before quotes are looked at, so a quoted word cannot contain '#'.
    size_t hash = text.find('#');
    if (hash != std::string::npos) text.resize(hash);
    Line line{path, number, {}};
    size_t p = 0;
    while (p < text.size()) {
      while (p < text.size() && std::isspace(uint8_t(text[p]))) ++p;
      if (p >= text.size()) break;
      std::string w;
      // Quotes keep spaces in a word and allow an empty one, but only when the quote is the word's
      // first character.
      if (text[p] == '"') {
        size_t q = text.find('"', p + 1);
        if (q == std::string::npos) Fail(line.Where(), "unclosed quote");
        w = text.substr(p + 1, q - p - 1);
        p = q + 1;
      } else {
        while (p < text.size() && !std::isspace(uint8_t(text[p]))) w += text[p++];
      }
      line.words.push_back(w);
    }
    // Lines without words are dropped though still counted, so callers may read Word(0) at once
    // and messages show the right line number.
    if (!line.words.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutF32(std::vector<uint8_t>& out, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  PutU32(out, u);
}
void PutU32At(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  // Overwrites four bytes that must already exist; the buffer does not grow.
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

}  // namespace mkdata
