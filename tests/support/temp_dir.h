// A fresh temporary folder for one test, made the working folder while the
// object lives and removed afterwards; plus small file helpers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// Writes bytes to a file (folders created as needed); relative to the cwd.
void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes);
void WriteFile(const std::string& name, const std::string& text);
std::vector<uint8_t> ReadFile(const std::string& name);
bool FileExists(const std::string& name);

// Runs a program with arguments (no shell); returns its exit status and
// collects its standard output and error together.
int RunProgram(const std::vector<std::string>& argv, std::string* output);
// The same with standard output and standard error kept apart.
int RunProgram(const std::vector<std::string>& argv, std::string* output, std::string* errors);

// A path in a folder of this test process's own, made on first use and
// removed at exit: tests run side by side in separate processes, so a fixed
// name under the shared temporary folder would be written by two at once.
std::string ProcessTempPath(const std::string& name);
