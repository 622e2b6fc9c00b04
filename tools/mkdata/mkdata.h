// kestro-mkdata: builds the game folder (the archive, the tunables file and
// every resource the start-up opens) from the text sources in data/. This
// header owns what the generator's parts share: the set of output files, the
// strict reader of the parameter files, and the failure that stops the tool.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mkdata {

// A failure that stops the build: "what: why" on one line.
struct Failure {
  std::string what, why;
};
[[noreturn]] void Fail(const std::string& what, const std::string& why);

// The files of the game folder, keyed by the name the game opens them by
// ("RES\TGA\TITLE.JPG"); kept sorted so the output does not depend on the
// order in which the parts add them.
struct Output {
  std::map<std::string, std::vector<uint8_t>> resources;  // into the archive (or under RES\)
  std::map<std::string, std::vector<uint8_t>> loose;      // always beside the archive
  void Add(const std::string& name, std::vector<uint8_t> bytes);
};

// One line of a parameter file: its words (a '#' ends the text) and where
// it came from, for messages.
struct Line {
  std::string file;
  int number = 0;
  std::vector<std::string> words;
  std::string Where() const;
  // The word at i as a number; a missing or malformed word stops the tool
  // naming the file and line.
  double Number(size_t i) const;
  int Int(size_t i) const;
  const std::string& Word(size_t i) const;
  void NeedWords(size_t n) const;
};
// Reads SOURCE_DIR/name into lines (blank and comment lines dropped).
std::vector<Line> ReadLines(const std::string& sourceDir, const std::string& name);
// The whole file as bytes.
std::vector<uint8_t> ReadSourceFile(const std::string& sourceDir, const std::string& name);

// Little-endian stores for the binary writers.
void PutU16(std::vector<uint8_t>& out, uint32_t v);
void PutU32(std::vector<uint8_t>& out, uint32_t v);
void PutF32(std::vector<uint8_t>& out, float v);
void PutU32At(std::vector<uint8_t>& out, size_t at, uint32_t v);

// The parts, each adding its files.
void BuildTables(const std::string& src, Output& out);     // palette, colour-mix table, camera
void BuildScripts(const std::string& src, Output& out);    // tunables file, level list and levels
void BuildSprites(const std::string& src, Output& out);    // the sprite list's sets and the digits
void BuildBall(const std::string& src, Output& out);       // ball set and textures
void BuildFonts(const std::string& src, Output& out);      // the six font strips
void BuildPictures(const std::string& src, Output& out);   // JPEG pictures and SPR24 strips
void BuildSounds(const std::string& src, Output& out);     // the sound table's .WAC files

// How often the shipped full-screen pictures, as the game decodes them,
// use each cell of the 32 x 32 x 32 colour cube (red major).
std::vector<uint32_t> PictureColourCells(const std::string& sourceDir);

// Review sheets (--sheets DIR); nothing is written while the folder is empty.
extern std::string g_sheetDir;
std::string SheetName(const std::string& resource);
void WritePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb);
void SheetIndexed(const std::string& resource, const std::vector<std::vector<uint8_t>>& frames, const std::vector<int>& ws,
                  const std::vector<int>& hs);
void SheetRgb(const std::string& resource, int w, int h, const std::vector<uint8_t>& rgb);

}  // namespace mkdata
