/*
 * Builds the text of a settings file and writes it readable by its owner only. Each key gets a
 * "N;Datenbank;" line and a "N;KEY;hex" line, N counting from 1. WriteSettingsFile writes beside
 * the target and commits only a complete write.
 */
#include "tools/ini/settings_file.h"

#include "crypto/fixed_word.h"
#include "crypto/password_cipher.h"
#include "platform/platform.h"

std::string StoredValueText(std::string_view plainText) {
  // An empty value is enciphered as eight NUL bytes instead of as no input.
  if (plainText.empty()) return EncryptToHexText(std::string(8, '\0'), FixedWord);
  return EncryptToHexText(plainText, FixedWord);
}

std::string SettingsFileText(const SettingsValues& values) {
  std::string text;
  for (std::size_t i = 0; i < kSettingsKeys.size(); ++i) {
    // For index 0 the lines are "1;Datenbank;" and "1;KEY;hex".
    const std::string number = std::to_string(i + 1);
    text += number + ";Datenbank;\n";
    text += number + ";" + kSettingsKeys[i] + ";" + StoredValueText(values[i]) + "\n";
  }
  return text;
}

bool WriteSettingsFile(std::string_view path, const std::string& text) {
  FileBeside beside;
  // The values are only obscured: the file's rights are what keeps the
  // password from other users.
  BesideRules rules;
  rules.ownerOnly = true;
  if (!CreateFileBeside(path, beside, rules)) return false;
  if (WriteTextData(beside.file, text.data(), text.size())) return CommitFileBeside(beside);
  DiscardFileBeside(beside);
  return false;
}
