// A table of runs of one tool and what each must give: the exit status, a
// text its standard error must hold, and the tools' convention (a failure
// is one line "tool: ..." on standard error and nothing on standard output; a
// usage error shows the usage on standard error; success says nothing on
// standard error).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

struct ToolCase {
  std::vector<std::string> args;
  int status;
  std::string error;  // a text standard error must hold ("" for none)
  bool oneLine = true;  // a failure is exactly one line, and nothing on standard output
};

inline std::string ToolPath(const std::string& name) { return std::string(KESTRO_TOOLS_DIR) + "/" + name; }

inline void RunToolCases(const std::string& name, const std::vector<ToolCase>& cases) {
  for (const ToolCase& c : cases) {
    std::vector<std::string> argv{ToolPath(name)};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string shown;
    for (const std::string& a : c.args) shown += " " + a;
    std::string out, err;
    EXPECT_EQ(RunProgram(argv, &out, &err), c.status) << name << shown << "\n" << out << err;
    if (!c.error.empty()) {
      EXPECT_NE(err.find(c.error), std::string::npos) << name << shown << "\n" << err;
    }
    if (c.status == 0) {
      EXPECT_EQ(err, "") << name << shown;
    }
    if (c.status == 2) {
      EXPECT_NE(err.find("usage: " + name), std::string::npos) << name << shown << "\n" << err;
    }
    if (c.status == 1 && c.oneLine) {
      EXPECT_EQ(out, "") << name << shown;
      EXPECT_EQ(err.rfind(name + ": ", 0), 0u) << name << shown << "\n" << err;
      EXPECT_EQ(err.find('\n'), err.size() - 1) << name << shown << "\n" << err;
    }
  }
}
