// Windows side of the platform layer: the command line, the console and file
// names already speak Windows-1252 (the system's ANSI code page), so texts
// are used as the bytes they are; only the backslash separates directories.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After <windows.h>, which they build on.
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <sddl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

// Standard output stays in text mode, as a console program's does: every
// line feed the program prints reaches the console as CR LF.
void PlatformInit() {}

bool ArgumentToInternal(const char* argument, std::string& internal) {
  internal.assign(argument);
  return true;
}

std::string InternalToConsole(std::string_view text) {
  return std::string(text);
}

bool IsDirectorySeparator(char c) {
  return c == '\\';
}

std::string NativePath(std::string_view path) {
  return std::string(path);
}

std::FILE* OpenFile(std::string_view path, const char* mode) {
  if (path.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  const std::string native(path);
  const DWORD attributes = ::GetFileAttributesA(native.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    errno = EISDIR;
    return nullptr;
  }
  std::FILE* file = std::fopen(native.c_str(), mode);
  if (file == nullptr || mode[0] != 'r') return file;
  // A device (NUL, CON, COM1) or a pipe is no file to read to its end.
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    std::fclose(file);
    errno = EINVAL;
    return nullptr;
  }
  return file;
}

namespace {

constexpr char kPartMark[] = ".part-";

std::size_t LastSeparator(const std::string& path) {
  return path.find_last_of("\\/");
}

// The directory part of a path, with its separator ("" when it has none).
std::string DirectoryPrefix(const std::string& path) {
  const std::size_t separator = LastSeparator(path);
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::string NamePart(const std::string& path) {
  const std::size_t separator = LastSeparator(path);
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

// The longest file name a folder holds.
constexpr std::size_t kNameMax = 255;

// ".<name>.part-" for the new files beside target. A name so long that the
// mark and the suffix would take it past the limit on a name is cut, so
// that such a target can still be replaced.
std::string BesidePrefix(const std::string& target) {
  std::string name = NamePart(target);
  // "." + mark + process id, tick count and attempt in hex with two dashes.
  const std::size_t added = 1 + (sizeof kPartMark - 1) + 8 + 1 + 8 + 1 + 8;
  if (name.size() > kNameMax - added) name.resize(kNameMax - added);
  return DirectoryPrefix(target) + "." + name + kPartMark;
}

// A name for the new file that no other run of the program is likely to
// pick at the same moment.
std::string CandidateName(const std::string& prefix, unsigned attempt) {
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, "%lx-%lx-%x",
                static_cast<unsigned long>(::GetCurrentProcessId()),
                static_cast<unsigned long>(::GetTickCount()), attempt);
  return prefix + suffix;
}

// Removes the files whose paths begin with prefix (a folder and the start
// of a name) and that were last written more than maxAgeSeconds ago.
// Failures are ignored.
void RemoveStaleFiles(const std::string& prefix, long maxAgeSeconds) {
  const std::string directory = DirectoryPrefix(prefix);
  WIN32_FIND_DATAA found;
  const HANDLE search = ::FindFirstFileA((prefix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME nowTime;
  ::GetSystemTimeAsFileTime(&nowTime);
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  const unsigned long long maxAge = static_cast<unsigned long long>(maxAgeSeconds) * 10000000ull;
  const unsigned long long now = ticks(nowTime);
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    const unsigned long long written = ticks(found.ftLastWriteTime);
    if (now > written && now - written > maxAge) {
      ::DeleteFileA((directory + found.cFileName).c_str());
    }
  } while (::FindNextFileA(search, &found) != 0);
  ::FindClose(search);
}

// The security descriptor text of a file for its owner alone: full access
// for the process's user, SYSTEM and Administrators, nothing inherited from
// the folder. Empty when the process's user cannot be learned.
std::string OwnerOnlyDescriptor() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  const bool known = size > 0 && ::GetTokenInformation(token, TokenUser, user.data(), size, &size);
  ::CloseHandle(token);
  char* sid = nullptr;
  if (!known ||
      !::ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) {
    return {};
  }
  std::string text = std::string("D:P(A;;FA;;;") + sid + ")(A;;FA;;;SY)(A;;FA;;;BA)";
  ::LocalFree(sid);
  return text;
}

// Creates the new file (never one that exists) and opens it for fopen's
// writes; -1 with errno EEXIST when the name is taken.
int CreateNewFile(const std::string& path, SECURITY_ATTRIBUTES* security) {
  const HANDLE handle =
      ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, security,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    errno = (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) ? EEXIST : EACCES;
    return -1;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    ::DeleteFileA(path.c_str());
  }
  return fd;
}

// Makes the replacement's metadata durable: ReplaceFile has no write-through
// of its own.
bool FlushReplacedFile(const std::string& target) {
  const HANDLE handle = ::CreateFileA(target.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool flushed = ::FlushFileBuffers(handle) != 0;
  return (::CloseHandle(handle) != 0) && flushed;
}

}  // namespace

namespace {

// The path in full: ReplaceFile refuses a bare relative name ("a.ini"), and
// the file beside it is named from the target.
std::string FullPathOf(const std::string& path) {
  char full[4 * MAX_PATH] = {};
  const DWORD length = ::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  return (length == 0 || length >= sizeof full) ? path : std::string(full, length);
}

}  // namespace

// Windows keeps a replaced file's attributes and security through
// ReplaceFile, so the rights need no copying here; symbolic links are left to
// the system.
bool CreateFileBeside(std::string_view targetPath, FileBeside& beside, const BesideRules& rules) {
  beside = FileBeside{};
  const std::string target = FullPathOf(NativePath(targetPath));
  // A directory is never replaced by a file (ReplaceFile would take an empty
  // one under some systems); POSIX refuses it at the rename.
  const DWORD attributes = ::GetFileAttributesA(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    errno = EISDIR;
    return false;
  }
  const std::string prefix = BesidePrefix(target);
  RemoveStaleFiles(prefix, rules.staleAgeSeconds);
  // A new secret gets its access list at creation, before it holds a byte;
  // a replaced file keeps its own through ReplaceFile.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  if (rules.ownerOnly && attributes == INVALID_FILE_ATTRIBUTES) {
    const std::string text = OwnerOnlyDescriptor();
    if (text.empty() || !::ConvertStringSecurityDescriptorToSecurityDescriptorA(
                            text.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
      errno = EACCES;
      return false;
    }
    security.lpSecurityDescriptor = descriptor;
  }
  bool created = false;
  for (unsigned attempt = 0; attempt < 100 && !created; ++attempt) {
    const std::string candidate = CandidateName(prefix, attempt);
    const int fd = CreateNewFile(candidate, descriptor != nullptr ? &security : nullptr);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) break;
    std::FILE* file = ::_fdopen(fd, "wb");
    if (file == nullptr) {
      ::_close(fd);
      ::DeleteFileA(candidate.c_str());
      break;
    }
    beside.file = file;
    beside.tempPath = candidate;
    beside.targetPath = target;
    created = true;
  }
  if (descriptor != nullptr) ::LocalFree(descriptor);
  return created;
}

bool CommitFileBeside(FileBeside& beside) {
  if (beside.file == nullptr) return false;
  bool ok = std::fflush(beside.file) == 0;
  ok = (::_commit(::_fileno(beside.file)) == 0) && ok;
  ok = (std::fclose(beside.file) == 0) && ok;
  beside.file = nullptr;
  const char* temp = beside.tempPath.c_str();
  const char* target = beside.targetPath.c_str();
  if (ok && ::GetFileAttributesA(target) != INVALID_FILE_ATTRIBUTES) {
    ok = ::ReplaceFileA(target, temp, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) !=
         0;
    if (ok) return FlushReplacedFile(beside.targetPath);
  } else if (ok) {
    ok = ::MoveFileExA(temp, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (ok) return true;
  }
  ::DeleteFileA(temp);
  return false;
}

void DiscardFileBeside(FileBeside& beside) {
  if (beside.file == nullptr) return;
  std::fclose(beside.file);
  beside.file = nullptr;
  ::DeleteFileA(beside.tempPath.c_str());
}

namespace {

// True for the holders a secret's access list may name besides its owner.
bool IsSystemHolder(PSID sid) {
  return ::IsWellKnownSid(sid, WinLocalSystemSid) ||
         ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
}

}  // namespace

bool FileOpenToOthers(std::string_view nativePath) {
  PSID owner = nullptr;
  PACL access = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::string path(nativePath);
  if (::GetNamedSecurityInfoA(path.data(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                              nullptr, &access, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  bool others = access == nullptr;  // no access list: everyone may do everything
  for (DWORD i = 0; !others && i < access->AceCount; ++i) {
    ACE_HEADER* header = nullptr;
    if (!::GetAce(access, i, reinterpret_cast<void**>(&header))) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0) {
      continue;
    }
    PSID holder = &reinterpret_cast<ACCESS_ALLOWED_ACE*>(header)->SidStart;
    others = !(owner != nullptr && ::EqualSid(holder, owner)) && !IsSystemHolder(holder);
  }
  ::LocalFree(descriptor);
  return others;
}

bool RemoveNativeFile(std::string_view nativePath) {
  return ::DeleteFileA(std::string(nativePath).c_str()) != 0;
}

bool LocalTimeOf(std::time_t moment, std::tm& local) {
  return ::localtime_s(&local, &moment) == 0;
}
