/*
 * Defines four builders with empty bodies, so calling them adds no output.
 */
#include "tools/mkdata/mkdata.h"
namespace mkdata {
void BuildBall(const std::string&, Output&) {}
void BuildFonts(const std::string&, Output&) {}
void BuildPictures(const std::string&, Output&) {}
void BuildSounds(const std::string&, Output&) {}
}
