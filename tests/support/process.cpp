/*
 * Starts test children in two ways. RunProcess forks, joins three close-on-exec pipes to the
 * child's standard streams and applies limits in PrepareChild. DrainPipes then feeds standard
 * input and collects output and error until both close, and only after that does wait4 reap the
 * child with its usage. StartProcess instead sends the child's output to a file and returns its
 * pid at once; WaitProcess polls that pid until a deadline, and StopProcess ends it through
 * WaitProcess. Reaping sets pid to -1, after which both return -1.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// The pointers borrow from program and arguments, which must outlive the execv; the trailing null
// ends the list as execv requires.
std::vector<char*> ArgumentVector(const std::string& program,
                                  const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Runs in the child between fork and exec: limits, rights, directory,
// environment.
void PrepareChild(const ProcessOptions& options) {
  if (options.addressSpaceLimit > 0) {
    const rlimit limit{static_cast<rlim_t>(options.addressSpaceLimit),
                       static_cast<rlim_t>(options.addressSpaceLimit)};
    ::setrlimit(RLIMIT_AS, &limit);
  }
  if (options.fileSizeLimit > 0) {
    const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                       static_cast<rlim_t>(options.fileSizeLimit)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing
  }
  if (options.openFileLimit > 0) {
    const rlimit limit{static_cast<rlim_t>(options.openFileLimit),
                       static_cast<rlim_t>(options.openFileLimit)};
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  // Only an effective root drops capabilities; a failed drop exits with 125, a failed chdir with
  // 126, a failed exec with 127.
  if (options.withoutPermissionOverride && ::geteuid() == 0) {
    // Out of the bounding set, the capabilities are not granted at exec.
    if (::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
        ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0) {
      ::_exit(125);
    }
  }
  if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0) {
    ::_exit(126);
  }
  // putenv keeps the pointer itself, which stays valid because options lives until execv replaces
  // the child's image.
  for (const auto& entry : options.environment) ::putenv(const_cast<char*>(entry.c_str()));
}

ProcessUsage UsageOf(const rusage& used) {
  ProcessUsage usage;
  // Both second and microsecond parts are summed before dividing, so 1 s 400000 µs user plus 0 s
  // 700000 µs system gives 1 + 1.1 = 2.1.
  usage.cpuSeconds = static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                     static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
  usage.maxRssKiB = used.ru_maxrss;
  usage.voluntarySwitches = used.ru_nvcsw;
  usage.involuntarySwitches = used.ru_nivcsw;
  return usage;
}

// signal is written only for a signalled end, so the caller must start it at 0; any other end
// returns -1.
int ExitCodeOf(int status, int& signal) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) signal = WTERMSIG(status);
  return -1;
}

void DrainPipes(int outFd, int errFd, int inFd, const std::string& input, ProcessResult& result) {
  std::size_t written = 0;
  // With nothing to send, the write end is closed at once, so the child reads end of input
  // immediately.
  if (inFd >= 0 && input.empty()) {
    ::close(inFd);
    inFd = -1;
  }
  while (outFd >= 0 || errFd >= 0) {
    // poll ignores negative descriptors, so a closed stream drops out without rebuilding the
    // array; the loop ends once output and error are both closed.
    pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {inFd, POLLOUT, 0}};
    // An interrupted poll loops again; any other error stops draining.
    if (::poll(fds, 3, -1) < 0 && errno != EINTR) break;
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      int& fd = i == 0 ? outFd : errFd;
      if (fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      // 0 is end of file, including after a hang-up; a negative result is an error, and both close
      // the stream.
      if (n <= 0) {
        ::close(fd);
        fd = -1;
      } else {
        (i == 0 ? result.output : result.errors).append(buffer, static_cast<std::size_t>(n));
      }
    }
    if (inFd >= 0 && fds[2].revents != 0) {
      const ssize_t n = ::write(inFd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // A partial write advances written; a failed write, such as EPIPE once the child closes its
      // input, closes the input instead.
      if (n <= 0 || written == input.size()) {
        ::close(inFd);
        inFd = -1;
      }
    }
  }
  if (inFd >= 0) ::close(inFd);
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options) {
  ::signal(SIGPIPE, SIG_IGN);
  int out[2], err[2], in[2];
  ProcessResult result;
  // Close-on-exec, so that a child started at the same time from another
  // thread does not hold these pipes open (dup2 gives the child's own three
  // copies without the flag).
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 ||
      ::pipe2(in, O_CLOEXEC) != 0) {
    // A pipe failure returns the default result: exit code -1, signal 0, no output.
    return result;
  }
  auto argv = ArgumentVector(program, arguments);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // The child keeps only 0, 1 and 2; its own copy of in[1] would otherwise keep its standard
    // input from ever ending.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    PrepareChild(options);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // Draining comes before wait4: a child blocked on a full pipe never exits, so waiting first
  // would hang.
  DrainPipes(out[0], err[0], in[1], options.standardInput, result);
  int status = 0;
  rusage used{};
  ::wait4(pid, &status, 0, &used);
  result.exitCode = ExitCodeOf(status, result.signal);
  result.usage = UsageOf(used);
  return result;
}

BackgroundProcess StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& outputPath, const ProcessOptions& options) {
  ::signal(SIGPIPE, SIG_IGN);
  BackgroundProcess process;
  process.outputPath = outputPath;
  auto argv = ArgumentVector(program, arguments);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int nullFd = ::open("/dev/null", O_RDONLY);
    const int outFd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(nullFd, 0);
    ::dup2(outFd, 1);
    ::dup2(outFd, 2);
    PrepareChild(options);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  process.pid = pid;
  return process;
}

// Polls with WNOHANG every 10 ms; a timeout of 0 checks once.
int WaitProcess(BackgroundProcess& process, int timeoutMs) {
  if (process.pid <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    rusage used{};
    const pid_t done = ::wait4(process.pid, &status, WNOHANG, &used);
    if (done == process.pid) {
      process.pid = -1;
      process.usage = UsageOf(used);
      int signal = 0;
      return ExitCodeOf(status, signal);
    }
    // The pid stays set on timeout, so a later WaitProcess or StopProcess can still reap the
    // child.
    if (std::chrono::steady_clock::now() >= deadline) return -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int StopProcess(BackgroundProcess& process) {
  if (process.pid <= 0) return -1;
  ::kill(process.pid, SIGTERM);
  // A child ignoring SIGTERM makes this return -2 after 1000 ms; SIGKILL follows, and the reaped
  // child then reports -1 from ExitCodeOf.
  int code = WaitProcess(process, 1000);
  if (code == -2) {
    ::kill(process.pid, SIGKILL);
    code = WaitProcess(process, 5000);
  }
  return code;
}
