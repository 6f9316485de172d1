/*
 * Puts descriptor pressure on a process and measures the cost. One class lowers this process's
 * soft limit and its destructor restores the saved one. Another forks a child that opens the
 * sockets and reports over one pipe, then blocks on a second pipe until the parent closes its end.
 * The function reads CPU time from /proc, so two readings must be subtracted to get the cost of a
 * stretch.
 */
#include "support/companion/descriptor_pressure.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace pelmora::testing {

SoftFdLimit::SoftFdLimit(rlim_t soft) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    // Copying the saved pair keeps the hard limit, so the destructor can raise the soft one again
    // without privileges.
    rlimit lowered = saved_;
    lowered.rlim_cur = soft;
    ::setrlimit(RLIMIT_NOFILE, &lowered);
}

SoftFdLimit::~SoftFdLimit() {
    ::setrlimit(RLIMIT_NOFILE, &saved_);
}

HeldSockets::HeldSockets(std::uint16_t port, int count, std::uint8_t from_host) {
    int ready[2];
    // Nothing is ever written here: closing the parent's write end gives the child end-of-file.
    // The child closes its own copy of that end, or its read would never finish.
    int release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    child_ = ::fork();
    if (child_ == 0) {
        // Only system calls from here: the parent has threads.
        ::close(ready[0]);
        ::close(release[1]);
        rlimit all{};
        ::getrlimit(RLIMIT_NOFILE, &all);
        // A child inherits the lowered soft limit, so it is raised to the hard one before the
        // sockets are opened.
        all.rlim_cur = all.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &all);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        // The host number fills the last byte: 2 gives 127.0.0.2.
        local.sin_addr.s_addr = htonl(0x7f000000u | from_host);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        server.sin_addr.s_addr = htonl(0x7f000001u);
        char opened = 'y';
        for (int i = 0; i < count; ++i) {
            // Non-blocking, so connect starts the handshake and the loop goes on without waiting
            // for it.
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (fd < 0) {
                opened = 'n';
                break;
            }
            (void)::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
            (void)::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server);
        }
        (void)!::write(ready[1], &opened, 1);
        char c;
        (void)!::read(release[0], &c, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char opened = 'n';
    // A failed fork skips the read. A child that dies early gives end-of-file, so the read returns
    // 0 and this stays false.
    held_ = child_ > 0 && ::read(ready[0], &opened, 1) == 1 && opened == 'y';
    ::close(ready[0]);
}

HeldSockets::~HeldSockets() {
    if (release_ >= 0) ::close(release_);
    // The release pipe must be closed before this wait, or both processes would wait for each
    // other.
    if (child_ > 0) {
        int status = 0;
        ::waitpid(child_, &status, 0);
    }
}

std::chrono::milliseconds companion_server_cpu() {
    long ticks = 0;
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir) return {};
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream comm(task + "/comm");
        std::string name;
        std::getline(comm, name);
        // Linux keeps at most 15 characters of a thread name, so a prefix is compared.
        if (!name.starts_with("pelmora-comp")) continue;
        std::ifstream stat(task + "/stat");
        const std::string text((std::istreambuf_iterator<char>(stat)), {});
        // Fields after the command name, which may hold spaces: state is field 3.
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            // Fields 14 and 15 are user and system time in clock ticks.
            if (i == 14 || i == 15) ticks += std::stol(field);
        }
    }
    ::closedir(dir);
    // With 100 ticks a second, 250 ticks become 2500 ms.
    return std::chrono::milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
}

}  // namespace pelmora::testing
