#include "tools/report/transfer_outcome.h"

#include <cstdio>

#include "platform/cp1252.h"

namespace {

// Length of the UTF-8 sequence at text[at], or 0 when it is not a valid one
// (overlong forms, surrogates and values beyond U+10FFFF are invalid).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned long value = 0;
  unsigned long lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1Fu, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0Fu, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07u, lowest = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0u) != 0x80u) return 0;
    value = (value << 6) | (byte(at + i) & 0x3Fu);
  }
  if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return length;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace

namespace {

// Whether code point value is a format character: invisible, and for the
// direction marks, overrides and isolates able to reorder what follows.
bool IsFormatCharacter(unsigned long value) {
  return value == 0xAD || value == 0x61C || value == 0x180E ||
         (value >= 0x200B && value <= 0x200F) || (value >= 0x202A && value <= 0x202E) ||
         (value >= 0x2060 && value <= 0x2069) || value == 0xFEFF ||
         (value >= 0xFFF9 && value <= 0xFFFB);
}

void AppendMarker(std::string& shown, unsigned long value) {
  char marker[16];
  std::snprintf(marker, sizeof marker, "[U+%04lX]", value);
  shown += marker;
}

// U+2400 + byte (U+2421 for DEL): the control picture of a control byte.
void AppendControlPicture(std::string& shown, unsigned char byte) {
  const unsigned long value = byte == 0x7F ? 0x2421 : 0x2400 + byte;
  shown += static_cast<char>(0xE0 | (value >> 12));
  shown += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
  shown += static_cast<char>(0x80 | (value & 0x3F));
}

// The UTF-8 text with its invisible characters made visible; inName also
// tab, line ends and no-break spaces.
std::string Visible(const std::string& utf8, bool inName) {
  std::string shown;
  shown.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[at]);
    if (byte < 0x80) {
      const bool layout = byte == '\t' || byte == '\n' || byte == '\r';
      if ((byte < 0x20 && (inName || !layout)) || byte == 0x7F) {
        AppendControlPicture(shown, byte);
      } else {
        shown += utf8[at];
      }
      ++at;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(utf8, at);
    if (length == 0) {  // not expected after the conversion; kept as it is
      shown += utf8[at++];
      continue;
    }
    unsigned long value = byte & (length == 2 ? 0x1Fu : length == 3 ? 0x0Fu : 0x07u);
    for (std::size_t i = 1; i < length; ++i) {
      value = (value << 6) | (static_cast<unsigned char>(utf8[at + i]) & 0x3Fu);
    }
    if (IsFormatCharacter(value) || (inName && (value == 0xA0 || value == 0x202F))) {
      AppendMarker(shown, value);
    } else {
      shown.append(utf8, at, length);
    }
    at += length;
  }
  return shown;
}

std::string Utf8Of(std::string_view stored) {
  std::string utf8;
  if (IsValidUtf8(stored)) {
    utf8 = stored;
  } else {
    Cp1252ToUtf8(stored, utf8);
  }
  return utf8;
}

}  // namespace

namespace {

// Whether every byte is a printable ASCII character, which needs neither
// conversion nor marking: most texts of a log.
bool IsPlainAscii(std::string_view text) {
  for (const char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

}  // namespace

std::string TransferLogText(std::string_view stored) {
  if (IsPlainAscii(stored)) return std::string(stored);
  return Visible(Utf8Of(stored), false);
}

std::string TakenTransferLogText(std::string&& stored) {
  if (IsPlainAscii(stored)) return std::move(stored);
  return Visible(Utf8Of(stored), false);
}

std::string TransferLogName(std::string_view stored) {
  if (IsPlainAscii(stored) && (stored.empty() || (stored.front() != ' ' && stored.back() != ' '))) {
    return std::string(stored);
  }
  std::string shown = Visible(Utf8Of(stored), true);
  // Blanks at either end as U+2423 (OPEN BOX).
  std::size_t lead = 0;
  while (lead < shown.size() && shown[lead] == ' ') ++lead;
  std::size_t trail = 0;
  while (trail < shown.size() - lead && shown[shown.size() - 1 - trail] == ' ') ++trail;
  std::string boxed;
  for (std::size_t i = 0; i < lead; ++i) boxed += "\xE2\x90\xA3";
  boxed.append(shown, lead, shown.size() - lead - trail);
  for (std::size_t i = 0; i < trail; ++i) boxed += "\xE2\x90\xA3";
  return boxed;
}
