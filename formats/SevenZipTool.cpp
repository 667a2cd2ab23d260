// SevenZipTool (SevenZipTool.h).
#include "SevenZipTool.h"

#include "DecodeAhead.h" // OwnedFd
#include "ProgressCallback.h"
#include "ZipException.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <utility>

extern char** environ;

namespace SevenZipTool {

namespace {

// What the program finds the archive as: the descriptor given to it, so the file read is the one open here.
constexpr int kChildArchiveFd = 3;
constexpr const char* kChildArchivePath = "/dev/fd/3";
// A password line is written whole before the program runs on: it must fit the pipe at once.
constexpr size_t kMaxPassword = 4096;
constexpr size_t kMaxErrorText = 16384;
constexpr int kIdleMs = 100;

std::string FindOnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && dir[0] == '/') { // a relative PATH folder would run whatever the current folder holds
            const std::string candidate = dir + "/" + name;
            struct stat st {};
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

// A copy of fd above the standard streams and the archive's place in the child, close-on-exec, so the
// child's dup2 calls never clobber one another.
OwnedFd Lifted(int fd)
{
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    if (high < 0) CFileException::ThrowErrno(errno, "7-Zip");
    return OwnedFd(high);
}

struct Pipe {
    Pipe()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) CFileException::ThrowErrno(errno, "pipe");
        const OwnedFd low[2] = {OwnedFd(fds[0]), OwnedFd(fds[1])}; // closed once lifted
        read = Lifted(fds[0]);
        write = Lifted(fds[1]);
    }
    OwnedFd read, write;
};

// The program's environment: the caller's, with times in UTC (the listing's are read as such) and its
// messages in a UTF-8 locale.
std::vector<std::string> ChildEnvironment()
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        if (entry.starts_with("TZ=") || entry.starts_with("LC_ALL=")) continue;
        env.emplace_back(entry);
    }
    env.emplace_back("TZ=UTC");
    env.emplace_back("LC_ALL=C.UTF-8");
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// One run of the program: the password written to its input, its output handed on as it comes, its error
// output kept for the words of a failure. The child is always reaped; left running, it is killed.
class ToolRun {
public:
    ToolRun(const std::string& program, std::vector<std::string> args, int archiveFd, const std::string& password)
    {
        if (password.size() > kMaxPassword)
            CZipException::Throw(CZipException::badPassword, {}, 0, "the password is too long for 7-Zip");
        auto in = std::make_unique<Pipe>();
        auto out = std::make_unique<Pipe>();
        auto err = std::make_unique<Pipe>();
        const OwnedFd archive = Lifted(archiveFd);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in->read.Get(), 0);
        posix_spawn_file_actions_adddup2(&actions, out->write.Get(), 1);
        posix_spawn_file_actions_adddup2(&actions, err->write.Get(), 2);
        posix_spawn_file_actions_adddup2(&actions, archive.Get(), kChildArchiveFd);
        posix_spawn_file_actions_addclosefrom_np(&actions, kChildArchiveFd + 1);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        // Its own process group, so the terminal's Ctrl-C reaches only this program, which stops it itself;
        // signals as a freshly started program has them.
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, sig);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

        std::vector<std::string> argv{program};
        for (std::string& a : args) argv.push_back(std::move(a));
        std::vector<std::string> env = ChildEnvironment();
        std::vector<char*> argp = Pointers(argv);
        std::vector<char*> envp = Pointers(env);
        const int spawned = ::posix_spawn(&m_pid, program.c_str(), &actions, &attr, argp.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        if (spawned != 0) {
            m_pid = -1;
            CZipException::Throw(CZipException::unsupportedEncryption, {}, spawned,
                                 "7-Zip (" + program + ") cannot be started: " + std::strerror(spawned));
        }
        out->write = OwnedFd();
        err->write = OwnedFd();
        // The input's read end stays open here until the line is written, so the write never meets a closed
        // pipe (no SIGPIPE) even when the program has already ended; the line fits the pipe, so it never waits.
        std::string line;
        line.reserve(password.size() + 1); // one buffer, wiped below: no copy of the password is left behind
        line += password;
        line += '\n';
        const char* p = line.data();
        size_t left = line.size();
        while (left > 0) {
            const ssize_t w = ::write(in->write.Get(), p, left);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) break;
            p += w;
            left -= static_cast<size_t>(w);
        }
        explicit_bzero(line.data(), line.size());
        in.reset();
        m_out = std::move(out);
        m_err = std::move(err);
    }

    ~ToolRun() { Stop(); }

    // Hands the program's output to out until it ends; keepGoing is asked between pieces and every tenth of
    // a second meanwhile, and its false stops the program.
    bool Pump(const std::function<void(const uint8_t*, size_t)>& out, const std::function<bool()>& keepGoing)
    {
        std::vector<uint8_t> buffer(1 << 16);
        bool outOpen = true, errOpen = true;
        while (outOpen || errOpen) {
            pollfd fds[2] = {{outOpen ? m_out->read.Get() : -1, POLLIN, 0},
                             {errOpen ? m_err->read.Get() : -1, POLLIN, 0}};
            const int r = ::poll(fds, 2, kIdleMs);
            if (r < 0 && errno != EINTR) CFileException::ThrowErrno(errno, "7-Zip");
            if (!keepGoing()) {
                Stop();
                return false;
            }
            if (r <= 0) continue;
            if (fds[1].revents) {
                const ssize_t n = ::read(m_err->read.Get(), buffer.data(), buffer.size());
                if (n > 0 && m_errors.size() < kMaxErrorText)
                    m_errors.append(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(n));
                if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) errOpen = false;
            }
            if (fds[0].revents) {
                const ssize_t n = ::read(m_out->read.Get(), buffer.data(), buffer.size());
                if (n > 0) out(buffer.data(), static_cast<size_t>(n));
                if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) outOpen = false;
            }
        }
        return true;
    }

    // The exit status, or 128 + the signal that ended it.
    int Wait()
    {
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }

    const std::string& Errors() const { return m_errors; }

private:
    void Stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            Wait();
        }
    }

    pid_t m_pid = -1;
    std::unique_ptr<Pipe> m_out, m_err;
    std::string m_errors;
};

// The program's complaint in a line: its non-empty lines, with the descriptor it was given named as the archive.
std::string Words(const std::string& errors, const std::string& archiveName)
{
    std::string words;
    std::istringstream lines(errors);
    for (std::string line; std::getline(lines, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty()) continue;
        for (size_t at; (at = line.find(kChildArchivePath)) != std::string::npos;)
            line.replace(at, std::strlen(kChildArchivePath), archiveName);
        words += (words.empty() ? "" : "; ") + line;
    }
    return words.empty() ? "7-Zip stopped without saying why" : "7-Zip: " + words;
}

bool SaysWrongPassword(const std::string& errors)
{
    return errors.find("Wrong password") != std::string::npos ||
           errors.find("Can not open encrypted archive") != std::string::npos;
}

[[noreturn]] void ThrowFailure(const ToolRun& run, int status, const std::string& subject,
                               const std::string& archiveName)
{
    if (SaysWrongPassword(run.Errors()))
        CZipException::Throw(CZipException::badPassword, subject);
    std::string words = Words(run.Errors(), archiveName);
    if (status >= 128) words += " (ended by signal " + std::to_string(status - 128) + ")";
    CZipException::Throw(CZipException::badZipFile, subject, 0, words);
}

std::string RequireProgram(const std::string& format, const std::string& subject)
{
    std::string program = Program();
    if (program.empty())
        CZipException::Throw(CZipException::unsupportedEncryption, subject, 0, NotInstalledText(format));
    return program;
}

time_t ParseTime(const std::string& text)
{
    std::tm tm{};
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                    &tm.tm_sec) != 6)
        return 0;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return timegm(&tm);
}

// "-rw-r--r--", "drwxr-xr-x", "lrwxrwxrwx": the mode with its file type; 0 for anything else.
uint32_t ParseUnixMode(const std::string& text)
{
    if (text.size() != 10) return 0;
    uint32_t mode;
    switch (text[0]) {
    case '-': mode = S_IFREG; break;
    case 'd': mode = S_IFDIR; break;
    case 'l': mode = S_IFLNK; break;
    case 'c': mode = S_IFCHR; break;
    case 'b': mode = S_IFBLK; break;
    case 'p': mode = S_IFIFO; break;
    case 's': mode = S_IFSOCK; break;
    default: return 0;
    }
    static const char kLetters[] = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i) {
        const char c = text[1 + i];
        const uint32_t bit = 1u << (8 - i);
        const bool exec = i % 3 == 2;
        if (c == kLetters[i]) mode |= bit;
        else if (exec && (c == 's' || c == 't')) mode |= bit | (i == 2 ? S_ISUID : i == 5 ? S_ISGID : S_ISVTX);
        else if (exec && (c == 'S' || c == 'T')) mode |= i == 2 ? S_ISUID : i == 5 ? S_ISGID : S_ISVTX;
        else if (c != '-') return 0;
    }
    return mode;
}

// "A", "DR", "A -rw-r--r--": Windows attribute letters, then the Unix mode when the archive keeps one.
void ParseAttributes(const std::string& text, Item& item)
{
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        if (const uint32_t mode = ParseUnixMode(word)) {
            item.unixMode = mode;
            continue;
        }
        for (const char c : word) {
            switch (c) {
            case 'R': item.winAttributes |= 0x01; break;
            case 'H': item.winAttributes |= 0x02; break;
            case 'S': item.winAttributes |= 0x04; break;
            case 'D': item.winAttributes |= 0x10; break;
            case 'A': item.winAttributes |= 0x20; break;
            default: break;
            }
        }
    }
}

} // namespace

std::string Program()
{
    for (const char* name : {"7zz", "7z"})
        if (std::string found = FindOnPath(name); !found.empty()) return found;
    return {};
}

std::string NotInstalledText(const std::string& format)
{
    return "the " + format + " archive is encrypted; 7-Zip (7zz, Debian's 7zip package) opens it";
}

void ReadEntry(int archiveFd, const std::string& format, const std::string& name, uint64_t size,
               const std::string& password, const Chunk& sink, ProgressCallback* cb, const std::string& entryName)
{
    const std::string program = RequireProgram(format, entryName);
    if (password.empty()) CZipException::Throw(CZipException::badPassword, entryName);
    // -spd: the name is a name, not a wildcard; "--": nor a switch, however it begins.
    ToolRun run(program, {"x", "-so", "-spd", "-bd", "-y", "-sccUTF-8", "--", kChildArchivePath, name}, archiveFd,
                password);
    uint64_t got = 0;
    bool cancelled = false;
    const bool finished = run.Pump(
        [&](const uint8_t* data, size_t n) {
            got += n;
            if (got > size) return; // more than listed: the count says so below, nothing more is passed on
            sink(data, n);
            if (cb && !cb->Step(n)) cancelled = true;
        },
        [&] { return !cancelled && (!cb || cb->Step(0)); });
    if (!finished) CZipException::Throw(CZipException::abortedAction, entryName);
    const int status = run.Wait();
    if (status != 0) ThrowFailure(run, status, entryName, entryName);
    if (got != size)
        CZipException::Throw(CZipException::badZipFile, entryName, 0,
                             "7-Zip gave " + std::to_string(got) + " bytes of this entry where the archive lists " +
                                 std::to_string(size));
}

std::vector<Item> List(int archiveFd, const std::string& password, const std::string& archiveName,
                       const std::string& format)
{
    const std::string program = RequireProgram(format, archiveName);
    if (password.empty())
        CZipException::Throw(CZipException::badPassword, archiveName, 0,
                             "its names are encrypted: the " + format + " archive opens only with its password");
    ToolRun run(program, {"l", "-slt", "-ba", "-sccUTF-8", "--", kChildArchivePath}, archiveFd, password);
    std::string text;
    run.Pump([&](const uint8_t* data, size_t n) { text.append(reinterpret_cast<const char*>(data), n); },
             [] { return true; });
    const int status = run.Wait();
    if (status != 0) ThrowFailure(run, status, archiveName, archiveName);
    return ParseListing(text);
}

std::vector<Item> ParseListing(const std::string& text)
{
    std::vector<Item> items;
    Item item;
    bool started = false;
    std::string folderFlag;
    const auto finish = [&] {
        if (started && !item.path.empty()) {
            if (folderFlag == "+") item.folder = true;
            if ((item.unixMode & S_IFMT) == S_IFDIR || (item.winAttributes & 0x10)) item.folder = true;
            items.push_back(std::move(item));
        }
        item = Item{};
        started = false;
        folderFlag.clear();
    };
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) {
            finish();
            continue;
        }
        const size_t eq = line.find(" = ");
        if (eq == std::string::npos) continue; // the password prompt, and anything else that is no field
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 3);
        if (key == "Path") {
            finish(); // every entry begins with its path, whatever separates the blocks
            started = true;
            item.path = value;
        } else if (key == "Size") {
            item.size = std::strtoull(value.c_str(), nullptr, 10);
        } else if (key == "Modified") {
            item.modTime = ParseTime(value);
        } else if (key == "Attributes") {
            ParseAttributes(value, item);
        } else if (key == "Folder") {
            folderFlag = value;
        } else if (key == "Encrypted") {
            item.encrypted = value == "+";
        }
    }
    finish();
    return items;
}

} // namespace SevenZipTool
