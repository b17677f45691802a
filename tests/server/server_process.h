#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

// The real tontine_server binary as a child process. Construction starts it and waits on its
// output pipe for the "PORT <n>" line; destruction stops it.
class ServerProcess {
public:
    // `environment` entries are NAME=value, added to a copy of this process's environment from
    // which TONTINE_DEMO_ADMIN_PASSWORD is removed, so the demo default applies unless given.
    explicit ServerProcess(std::vector<std::string> arguments, std::vector<std::string> environment = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return listeningPort; }
    // Everything the service wrote on its standard output so far.
    const std::string& output() const { return text; }

    // Sends SIGTERM, reads the rest of the output and returns the exit status (-1 when killed by
    // a signal).
    int stop();

    // Runs the service until it ends by itself (it should refuse to start): exit status and output.
    static std::pair<int, std::string> runToEnd(std::vector<std::string> arguments);

private:
    ServerProcess() = default;
    void start(std::vector<std::string> arguments, std::vector<std::string> environment);
    bool readSome();

    pid_t pid = -1;
    int outputFd = -1;
    int listeningPort = 0;
    std::string text;
};
