#pragma once
// Runs the built mensolde-cli (MENSOLDE_CLI) as a process in a folder and collects its
// standard output, standard error and exit code.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct CliRun {
  int code;
  std::string out, err;
};

inline std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// `input` is the standard input; the files "in", "out" and "err" of `dir` are used for the run.
// `memoryKb`, when given, bounds the process's address space.
inline CliRun RunCli(const std::filesystem::path& dir, const std::vector<std::string>& args,
                     const std::string& input = "", long memoryKb = 0) {
  std::ofstream(dir / "in", std::ios::binary) << input;
  std::string command = "cd " + ShellQuoted(dir.string()) + " && ";
  if (memoryKb > 0) command += "ulimit -v " + std::to_string(memoryKb) + " && ";
  command += ShellQuoted(MENSOLDE_CLI);
  for (const std::string& arg : args) command += " " + ShellQuoted(arg);
  command += " <in >out 2>err";
  const int status = std::system(command.c_str());
  return CliRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir / "out"), ReadFile(dir / "err")};
}
