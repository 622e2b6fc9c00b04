#include "tools/mkdata/mkdata.h"
namespace mkdata {
void BuildFonts(const std::string&, Output&) {}
void BuildSounds(const std::string&, Output&) {}
}
