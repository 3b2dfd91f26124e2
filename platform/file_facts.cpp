#include "platform/file_facts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace {
char timestampBuffer[24];
}

std::string TimestampTextOf(std::time_t moment) {
  std::tm local{};
  LocalTimeOf(moment, local);
  char text[64] = {};
  std::snprintf(text, sizeof text, "%02d%02d%04d%02d%02d%02d", local.tm_mday, local.tm_mon + 1,
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

const char* GetTimestampText() {
  const std::string text = TimestampTextOf(std::time(nullptr));
  std::memset(timestampBuffer, 0, sizeof timestampBuffer);
  std::memcpy(timestampBuffer, text.data(), std::min(text.size(), sizeof timestampBuffer - 1));
  return timestampBuffer;
}

namespace {

// True when Windows refuses name as a file name. A name sent to the terminal
// stands between double quotes in the download start command, so one that
// holds a quote cannot be announced correctly; every platform treats such a
// name as Windows does, as a file it cannot open.
bool IsNameWindowsRefuses(std::string_view path) {
  const std::size_t separator = path.find_last_of("\\/");
  const std::string_view name =
      separator == std::string_view::npos ? path : path.substr(separator + 1);
  for (const char ch : name) {
    if (static_cast<unsigned char>(ch) < 0x20 || std::strchr("\"<>|*?", ch) != nullptr) return true;
  }
  return false;
}

}  // namespace

std::int32_t GetFileSize(std::string_view path) {
  if (IsNameWindowsRefuses(path)) return -1;
  std::FILE* file = OpenFile(path, "rb");
  if (file == nullptr) return -1;
  std::int32_t size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long position = std::ftell(file);
    // A size that does not fit the 32-bit result is reported as unsizable
    // rather than wrapped into a wrong number.
    if (position >= 0 && position <= INT32_MAX) size = static_cast<std::int32_t>(position);
  }
  std::fclose(file);
  return size;
}
