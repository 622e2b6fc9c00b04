/*
 * Gives tests scratch folders, whole-file reads and writes, and a way to run programs and capture
 * what they print. The working folder is the state these share: TempDir switches it, and the file
 * helpers and started programs resolve relative names against it. A test therefore creates its
 * TempDir before it touches files. Captured output passes through temporary files, which
 * RunProgram reads back with ReadFile.
 */
#include "support/temp_dir.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

extern char** environ;

TempDir::TempDir() {
  char tmpl[] = "/tmp/kestro-test-XXXXXX";
  char* made = mkdtemp(tmpl);
  path_ = made ? made : "/tmp";
  char cwd[4096];
  previous_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
  if (chdir(path_.c_str()) != 0) std::perror("chdir");
}

TempDir::~TempDir() {
  // Leaves the folder before deleting it, so the process does not stay in a removed directory; the
  // error_code overload keeps a failed removal from throwing out of the destructor.
  if (chdir(previous_.c_str()) != 0) std::perror("chdir");
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::filesystem::path p(name);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void WriteFile(const std::string& name, const std::string& text) {
  WriteFile(name, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> ReadFile(const std::string& name) {
  // A missing file gives an empty vector, just like an empty file; FileExists tells them apart.
  std::ifstream in(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0;
}

int RunProgram(const std::vector<std::string>& argv, std::string* output) {
  return RunProgram(argv, output, nullptr);
}

int RunProgram(const std::vector<std::string>& argv, std::string* output, std::string* errors) {
  char outName[] = "/tmp/kestro-run-XXXXXX";
  char errName[] = "/tmp/kestro-err-XXXXXX";
  int fd = mkstemp(outName);
  if (fd < 0) return -1;
  int efd = errors ? mkstemp(errName) : -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd, 1);
  // Without a separate error file, descriptor 2 joins 1 on the same open file, so both share one
  // offset and neither overwrites the other.
  posix_spawn_file_actions_adddup2(&actions, efd >= 0 ? efd : fd, 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  // posix_spawn does no PATH search, so args[0] must be a path.
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = -1;
  if (rc == 0) waitpid(pid, &status, 0);
  close(fd);
  if (output) {
    std::vector<uint8_t> bytes = ReadFile(outName);
    output->assign(bytes.begin(), bytes.end());
  }
  std::remove(outName);
  if (efd >= 0) {
    close(efd);
    std::vector<uint8_t> bytes = ReadFile(errName);
    errors->assign(bytes.begin(), bytes.end());
    std::remove(errName);
  }
  if (rc != 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {
struct ProcessTempFolder {
  std::string path;
  ProcessTempFolder() {
    char tmpl[] = "/tmp/kestro-proc-XXXXXX";
    char* made = mkdtemp(tmpl);
    path = made ? made : "/tmp";
  }
  ~ProcessTempFolder() {
    // The fallback is the shared folder itself, which must survive.
    if (path == "/tmp") return;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};
}  // namespace

std::string ProcessTempPath(const std::string& name) {
  static ProcessTempFolder folder;
  return folder.path + "/" + name;
}
