/*
 * Provides the process benchmarks' shared helpers: a settings writer that runs the built ini
 * program with the password on its standard input, seeded generators of binary and booking-line
 * test data, a timer around RunProcess, a median, a load-average line and a reader of KEY='value'
 * files. The helpers share no state, and each call stands alone. The generators give the same text
 * for the same size and seed, so a check can regenerate what a run should have moved.
 */
#include "bench/bench_support.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#ifndef DS_INI_PROGRAM
#error "DS_INI_PROGRAM must name the built datenschleuse-ini"
#endif

bool WriteSettings(const std::string& filesDir, const std::string& login,
                   const std::string& password, const std::string& net8) {
  std::error_code ignored;
  // A directory that cannot be made is not reported here.
  std::filesystem::create_directories(filesDir, ignored);
  ProcessOptions options;
  options.standardInput = password + "\n";
  const ProcessResult written = RunProcess(
      DS_INI_PROGRAM,
      {"write", filesDir + "/Korvaline.Ini", "LOGIN=" + login, "PASS=-", "NET8=" + net8}, options);
  if (written.exitCode == 0) return true;
  std::fprintf(stderr, "datenschleuse-ini failed: %s%s\n", written.output.c_str(),
               written.errors.c_str());
  return false;
}

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::mt19937 random(seed);
  // Only the low byte of each 32-bit draw is kept, so every byte value from 0 to 255 can occur.
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

std::string BookingText(std::size_t size, unsigned seed) {
  std::string text;
  std::mt19937 random(seed);
  char line[16];
  while (text.size() < size) {
    // A line is at most 12 bytes (4 + 1 + 4 + 1 + 1 + 1, for example "0042;0907;G" and LF), so the
    // 16-byte buffer always holds it with its terminator.
    std::snprintf(line, sizeof line, "%04u;%02u%02u;%c\n", static_cast<unsigned>(random() % 10000),
                  static_cast<unsigned>(random() % 24), static_cast<unsigned>(random() % 60),
                  random() % 2 == 0 ? 'K' : 'G');
    text += line;
  }
  // The cut may split the last line. For size 20 the text keeps one whole line and 8 bytes of the
  // next, and the last of those becomes LF. A size of 0 stays empty, which the guard below needs.
  text.resize(size);
  if (!text.empty()) text.back() = '\n';
  return text;
}

TimedRun RunTimed(const std::string& program, const std::vector<std::string>& arguments,
                  const ProcessOptions& options) {
  TimedRun run;
  const auto start = std::chrono::steady_clock::now();
  run.result = RunProcess(program, arguments, options);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

// The samples are taken by value so that sorting leaves the caller's vector alone. For example,
// {3, 1, 2, 4} sorts to 1 2 3 4, middle is 2, and the result is (2 + 3) / 2 = 2.5.
double Median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const std::size_t middle = samples.size() / 2;
  return samples.size() % 2 == 1 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

std::string LoadText() {
  double load[3] = {};
  if (::getloadavg(load, 3) != 3) return std::string();
  char text[96];
  std::snprintf(text, sizeof text, "load average at the end: %.2f %.2f %.2f on %ld CPUs", load[0],
                load[1], load[2], ::sysconf(_SC_NPROCESSORS_ONLN));
  return text;
}

std::map<std::string, std::string> ReadClientEnv(const std::string& path) {
  std::map<std::string, std::string> values;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t equals = line.find("='");
    // The value is the text between the two quotes: A='x' gives key A and value x. A later line
    // with the same key replaces the earlier one.
    if (equals == std::string::npos || line.back() != '\'') continue;
    values[line.substr(0, equals)] = line.substr(equals + 2, line.size() - equals - 3);
  }
  return values;
}
