#include "server_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

extern char** environ;

namespace {

constexpr const char* passwordVariable = "TONTINE_DEMO_ADMIN_PASSWORD";

int exitStatus(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

ServerProcess::ServerProcess(std::vector<std::string> arguments, std::vector<std::string> environment)
{
    start(std::move(arguments), std::move(environment));
    // Wait for the line that says the service accepts connections.
    while (true) {
        const std::size_t found = text.find("PORT ");
        if (found != std::string::npos && (found == 0 || text[found - 1] == '\n')) {
            const std::size_t end = text.find('\n', found);
            if (end != std::string::npos) {
                listeningPort = std::stoi(text.substr(found + 5, end - found - 5));
                return;
            }
        }
        if (!readSome()) {
            const int status = stop();
            throw std::runtime_error("tontine_server ended (status " + std::to_string(status)
                                     + ") before listening; output:\n" + text);
        }
    }
}

ServerProcess::~ServerProcess()
{
    if (pid > 0)
        stop();
}

void ServerProcess::start(std::vector<std::string> arguments, std::vector<std::string> environment)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");

    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, passwordVariable, std::strlen(passwordVariable)) != 0)
            variables.emplace_back(*entry);
    }
    variables.insert(variables.end(), environment.begin(), environment.end());
    arguments.insert(arguments.begin(), TONTINE_SERVER_PATH);

    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const int error = posix_spawn(&pid, TONTINE_SERVER_PATH, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (error != 0) {
        close(fds[0]);
        pid = -1;
        throw std::runtime_error(std::string("cannot start tontine_server: ") + std::strerror(error));
    }
    outputFd = fds[0];
}

// Reads what is available, waiting on the pipe. False at end of output. The one-minute bound
// only keeps a hung service from hanging the test run.
bool ServerProcess::readSome()
{
    pollfd entry{outputFd, POLLIN, 0};
    if (poll(&entry, 1, 60'000) <= 0)
        return false;
    char buffer[4096];
    const ssize_t count = read(outputFd, buffer, sizeof buffer);
    if (count <= 0)
        return false;
    text.append(buffer, static_cast<std::size_t>(count));
    return true;
}

int ServerProcess::stop()
{
    if (pid <= 0)
        return -1;
    kill(pid, SIGTERM);
    while (outputFd >= 0 && readSome()) {}
    if (outputFd >= 0)
        close(outputFd);
    outputFd = -1;
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return exitStatus(status);
}

std::pair<int, std::string> ServerProcess::runToEnd(std::vector<std::string> arguments)
{
    ServerProcess process;
    process.start(std::move(arguments), {});
    while (process.readSome()) {
        // A service that starts listening although it should have refused is stopped here, so
        // the test fails instead of waiting.
        if (process.text.find("PORT ") != std::string::npos)
            kill(process.pid, SIGTERM);
    }
    close(process.outputFd);
    process.outputFd = -1;
    int status = 0;
    waitpid(process.pid, &status, 0);
    process.pid = -1;
    return {exitStatus(status), process.text};
}
