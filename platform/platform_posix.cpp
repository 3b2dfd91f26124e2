// POSIX side of the platform layer: UTF-8 at the boundaries, the slash as a
// second directory separator, no SIGPIPE.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/cp1252.h"
#include "platform/platform.h"

void PlatformInit() {
  ::signal(SIGPIPE, SIG_IGN);
}

bool ArgumentToInternal(const char* argument, std::string& internal) {
  return Utf8ToCp1252(argument, internal);
}

std::string InternalToConsole(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  Cp1252ToUtf8(text, utf8);
  return utf8;
}

bool IsDirectorySeparator(char c) {
  return c == '\\' || c == '/';
}

std::string NativePath(std::string_view path) {
  std::string slashed(path);
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  std::string utf8;
  Cp1252ToUtf8(slashed, utf8);
  return utf8;
}

namespace {

// Opened without blocking, so that a FIFO without a writer cannot hold the
// run, and refused unless regular; reads then block as usual.
std::FILE* OpenRegularForReading(const std::string& native, const char* mode) {
  const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int reason = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = reason;
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(fd, mode);
  if (file == nullptr) ::close(fd);
  return file;
}

}  // namespace

std::FILE* OpenFile(std::string_view path, const char* mode) {
  const std::string native = NativePath(path);
  if (native.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  if (mode[0] == 'r' && std::strchr(mode, '+') == nullptr) {
    return OpenRegularForReading(native, mode);
  }
  std::FILE* file = std::fopen(native.c_str(), mode);
  if (file == nullptr) return nullptr;
  struct stat info {};
  if (::fstat(::fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fclose(file);
    errno = EISDIR;
    return nullptr;
  }
  return file;
}

namespace {

constexpr char kPartMark[] = ".part-";
// What mkstemp replaces.
constexpr char kRandomPart[] = "XXXXXX";
// The longest file name where the system cannot tell (POSIX's NAME_MAX).
constexpr long kDefaultNameMax = 255;

// The directory part of a native path ("." when it has none).
std::string DirectoryPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NamePart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The protected_symlinks rule of the kernel: in a sticky, world-writable
// folder a plain open follows only a link of the process's own user or of
// the folder's owner. Held here whatever the system's setting, since the
// links are resolved by this program and not by the kernel's open.
bool MayFollowLink(const std::string& linkPath, const struct stat& link) {
  struct stat folder {};
  if (::stat(DirectoryPart(linkPath).c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// The file a write to path lands in: symbolic links followed, however many,
// up to the system's own limit on a chain, each under MayFollowLink. A
// dangling link gives the file it names, which a plain write would create.
// False (errno EACCES or ELOOP) when a link may not be followed.
bool FinalTarget(std::string path, std::string& target) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      target = path;
      return true;
    }
    if (!MayFollowLink(path, info)) {
      errno = EACCES;
      return false;
    }
    std::string link(static_cast<std::size_t>(info.st_size) + 256, '\0');
    const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= link.size()) return false;
    link.resize(static_cast<std::size_t>(length));
    path = link[0] == '/' ? link : DirectoryPart(path) + "/" + link;
  }
  errno = ELOOP;
  return false;
}

// ".<name>.part-" for the new files beside target. A name so long that the
// mark and the random part would take it past the folder's limit on a name
// is cut (at the start of a UTF-8 character), so that such a target can
// still be replaced.
std::string BesidePrefix(const std::string& target) {
  long nameMax = ::pathconf(DirectoryPart(target).c_str(), _PC_NAME_MAX);
  if (nameMax <= 0) nameMax = kDefaultNameMax;
  std::string name = NamePart(target);
  const std::size_t added = 1 + (sizeof kPartMark - 1) + (sizeof kRandomPart - 1);
  const std::size_t limit = static_cast<std::size_t>(nameMax);
  const std::size_t room = limit > added ? limit - added : 1;
  if (name.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return "." + name + kPartMark;
}

// Removes the files beside target whose names begin with prefix and that
// were last written more than maxAgeSeconds ago. Failures are ignored.
void RemoveStaleFiles(const std::string& target, const std::string& prefix, long maxAgeSeconds) {
  const std::string directory = DirectoryPart(target);
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(listing)) {
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    const std::string path = directory + "/" + entry->d_name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        now - info.st_mtime > maxAgeSeconds) {
      ::unlink(path.c_str());
    }
  }
  ::closedir(listing);
}

// Owner and group first (a change of owner may clear the mode's set-id
// bits), then the permission bits. Owner or group that the process may not
// give away are left as created.
void TakeRightsOf(int fd, const std::string& target, bool ownerOnly) {
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // Neither owner nor group may be given away: both stay as created.
    }
    ::fchmod(fd, old.st_mode & 07777);
    return;
  }
  // mkstemp made it 0600, the owner's alone.
  if (ownerOnly) return;
  // The permissions a plainly created file would have.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
}

}  // namespace

bool CreateFileBeside(std::string_view targetPath, FileBeside& beside, const BesideRules& rules) {
  beside = FileBeside{};
  std::string target;
  if (!FinalTarget(NativePath(targetPath), target)) return false;
  const std::string prefix = BesidePrefix(target);
  RemoveStaleFiles(target, prefix, rules.staleAgeSeconds);
  std::string pattern = DirectoryPart(target) + "/" + prefix + kRandomPart;
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return false;
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    ::close(fd);
    ::unlink(pattern.c_str());
    return false;
  }
  TakeRightsOf(fd, target, rules.ownerOnly);
  beside.file = file;
  beside.tempPath = pattern;
  beside.targetPath = target;
  return true;
}

bool CommitFileBeside(FileBeside& beside) {
  if (beside.file == nullptr) return false;
  bool ok = std::fflush(beside.file) == 0;
  ok = (::fsync(::fileno(beside.file)) == 0) && ok;
  ok = (std::fclose(beside.file) == 0) && ok;
  beside.file = nullptr;
  // Opened before the rename: a directory that cannot be synced must not
  // get the new name at all.
  const int directory =
      ok ? ::open(DirectoryPart(beside.targetPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
         : -1;
  if (directory < 0 || std::rename(beside.tempPath.c_str(), beside.targetPath.c_str()) != 0) {
    if (directory >= 0) ::close(directory);
    ::unlink(beside.tempPath.c_str());
    return false;
  }
  ok = ::fsync(directory) == 0;
  ok = (::close(directory) == 0) && ok;
  return ok;
}

void DiscardFileBeside(FileBeside& beside) {
  if (beside.file == nullptr) return;
  std::fclose(beside.file);
  beside.file = nullptr;
  ::unlink(beside.tempPath.c_str());
}

bool FileOpenToOthers(std::string_view nativePath) {
  struct stat info {};
  return ::stat(std::string(nativePath).c_str(), &info) == 0 && (info.st_mode & 077) != 0;
}

bool RemoveNativeFile(std::string_view nativePath) {
  return ::unlink(std::string(nativePath).c_str()) == 0;
}

bool LocalTimeOf(std::time_t moment, std::tm& local) {
  return ::localtime_r(&moment, &local) != nullptr;
}
