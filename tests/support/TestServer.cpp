/*
 * Starts the server as a child process, with one end of a socket pair as its standard input and
 * output. The constructor waits until the child has written its port as a line of digits, and
 * Stop() closes the other end before it waits for the exit.
 */
#include "support/TestServer.h"

#include <spawn.h>
#include <sys/wait.h>

#include <stdexcept>

namespace support {
namespace {

pid_t Spawn(std::vector<std::string> command, int console) {
    // The extra element stays null and ends the argument list.
    std::vector<char*> arguments(command.size() + 1);
    for (size_t i = 0; i < command.size(); ++i) arguments[i] = command[i].data();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, console, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, console, STDOUT_FILENO);
    pid_t process = 0;
    const int error = posix_spawn(&process, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::system_error(error, std::generic_category(), command[0]);
    return process;
}

}  // namespace

TestServer::TestServer(std::vector<std::string> options) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw std::runtime_error("no socket pair");
    const int console = console_.emplace(ends[0]);
    options.insert(options.begin(), VEXA_PROGRAM_DIR "/vexa-test-server");
    // The temporary closes this process's copy of the child's end, so the read below meets the end
    // of the stream if the child dies.
    process_ = Spawn(std::move(options), File(ends[1]));

    for (char digit = 0; read(console, &digit, 1) == 1 && digit != '\n';) port_ = port_ * 10 + digit - '0';
    if (port_ != 0) return;
    // The destructor does not run for a constructor that throws.
    Stop();
    throw std::runtime_error("vexa-test-server did not start");
}

void TestServer::Stop() {
    if (!console_) return;
    console_.reset();
    while (waitpid(process_, nullptr, 0) < 0 && errno == EINTR) continue;
}

}  // namespace support
