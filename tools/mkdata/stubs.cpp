#include "tools/mkdata/mkdata.h"
namespace mkdata {
void BuildSounds(const std::string&, Output&) {}
}
