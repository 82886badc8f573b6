#pragma once
// A second process for tests of inter-process behaviour: started with arguments, it talks
// through lines on its standard input and output. Every read is bounded; a child still running
// when the object dies is killed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class TChildProcess {
public:
    TChildProcess(const std::string& Program, const std::vector<std::string>& Args) {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0)
            return;
        if (pipe2(fromChild, O_CLOEXEC) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return;
        }
        std::vector<char*> argv{const_cast<char*>(Program.c_str())};
        for (const std::string& arg : Args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        if (posix_spawn(&FPid, Program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            FPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        FIn = toChild[1];
        FOut = fromChild[0];
    }
    ~TChildProcess() {
        Kill();
        close(FIn);
        close(FOut);
    }
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    bool Running() const { return FPid > 0; }

    // The next line the child writes, without its line end; empty after the time or at its end.
    std::string ReadLine(int TimeoutMS = 10000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMS);
        for (;;) {
            const size_t end = FBuffer.find('\n');
            if (end != std::string::npos) {
                std::string line = FBuffer.substr(0, end);
                FBuffer.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd fd{FOut, POLLIN, 0};
            char chunk[256];
            ssize_t got = 0;
            if (FOut < 0 || left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) != 1 ||
                (got = read(FOut, chunk, sizeof chunk)) <= 0)
                return {};
            FBuffer.append(chunk, static_cast<size_t>(got));
        }
    }
    // Writes one line to the child.
    bool Send(const std::string& Line) {
        const std::string text = Line + "\n";
        return FIn >= 0 && write(FIn, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    // Sends an empty line (the usual "finish" request) and waits for the exit; its exit code, or
    // -1 when it did not end in time.
    int Finish(int TimeoutMS = 10000) {
        Send("");
        return Reap(TimeoutMS);
    }
    void Kill() {
        if (FPid <= 0)
            return;
        kill(FPid, SIGKILL);
        Reap(10000);
    }

private:
    int Reap(int TimeoutMS) {
        int status = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMS);
        while (FPid > 0 && std::chrono::steady_clock::now() < deadline) {
            if (waitpid(FPid, &status, WNOHANG) == FPid) {
                FPid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }

    pid_t FPid = -1;
    int FIn = -1;
    int FOut = -1;
    std::string FBuffer;
};

// Whether a new process sees a lock on some byte of the file: it asks for a write lock on the
// whole file with F_GETLK (only system calls in the child, so it is safe after fork in a test
// with threads).
inline bool OtherProcessSeesALock(const std::string& Path) {
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(Path.c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        _exit(fd >= 0 && fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
