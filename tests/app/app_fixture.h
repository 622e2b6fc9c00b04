// A temporary folder for the files one test writes, removed afterwards.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

// Owns a directory with a unique name for as long as the object lives, and comes with two helpers
// that read and write whole files as raw bytes.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/kestro-app-XXXXXX";
    path_ = mkdtemp(pattern) ? pattern : "/tmp";
  }
  ~TempFolder() {
    std::error_code ec;
    // When mkdtemp failed, path_ is the shared /tmp itself, which must not be deleted; ec keeps a
    // failed removal from throwing out of the destructor.
    if (path_ != "/tmp") std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

inline std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// An environment variable set (or, given null, unset) while the object lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_.c_str(), old_.c_str(), 1);
    else unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_, old_;
  bool had_ = false;
};

// A working folder in which nothing can be made, not even by root (who may
// write to a folder whatever its mode): /proc, while the object lives.
class UnwritableWorkingFolder {
 public:
  UnwritableWorkingFolder() : previous_(std::filesystem::current_path()) { std::filesystem::current_path("/proc"); }
  ~UnwritableWorkingFolder() { std::filesystem::current_path(previous_); }
  UnwritableWorkingFolder(const UnwritableWorkingFolder&) = delete;
  UnwritableWorkingFolder& operator=(const UnwritableWorkingFolder&) = delete;

 private:
  std::filesystem::path previous_;
};
