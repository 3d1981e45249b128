// vexa-test-server: a stand-in for the database server, on SQLite, so that real clients can run real SQL.
#include <poll.h>
#include <sys/resource.h>
#include <sys/signalfd.h>

#include <csignal>
#include <cstdio>
#include <thread>

#include "support/Loopback.h"
#include "support/Process.h"
#include "support/server/Client.h"

namespace server {
namespace {

constexpr const char* kUsage =
    "usage: vexa-test-server [--user NAME] [--password WORD] [--fast-insert] [--fast-select]\n"
    "Listens on a free loopback port and prints its number. Ends, and forgets all data, on a signal or\n"
    "when its standard input closes. User and password are \"demo\" unless given.";

Settings ReadOptions(std::span<char*> arguments) {
    Settings settings;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view option = arguments[i];
        if (option == "--fast-insert") {
            settings.features |= kFastInsert;
        } else if (option == "--fast-select") {
            settings.features |= kFastSelect;
        } else if ((option == "--user" || option == "--password") && ++i < arguments.size()) {
            (option == "--user" ? settings.user : settings.password) = arguments[i];
        } else {
            throw std::runtime_error(kUsage);
        }
    }
    return settings;
}

void AllowManyConnections() {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
}

// A descriptor that becomes readable on a signal to end.
int CatchSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&signals, signal);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signalfd(-1, &signals, 0);
}

void ServeClient(int descriptor, const Settings& settings) {
    const File socket(descriptor);
    try {
        Client(socket, settings).Serve();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vexa-test-server: %s\n", error.what());
    }
}

void Run(Settings settings) {
    const File signals(CatchSignals());
    const ScratchFolder folder;
    settings.databasePath = folder.Path("vexa.db");
    // While this connection is open no client is the first or the last, which would have to lock the file.
    const Database keeper(settings.databasePath);
    const Listener listener;
    std::printf("%d\n", listener.Port());
    std::fflush(stdout);

    pollfd sources[] = {{listener.Socket(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}, {signals, POLLIN, 0}};
    const auto& [client, input, signal] = sources;
    while (poll(sources, std::size(sources), -1) > 0 && !signal.revents) {
        if (char ignored = 0; input.revents && read(input.fd, &ignored, 1) <= 0) break;
        if (const int socket = client.revents ? listener.Accept() : -1; socket >= 0)
            std::thread(ServeClient, socket, settings).detach();
    }
}

}  // namespace
}  // namespace server

int main(int argc, char** argv) {
    int result = EXIT_SUCCESS;
    try {
        server::AllowManyConnections();
        server::Run(server::ReadOptions({argv, argv + argc}));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        result = EXIT_FAILURE;
    }
    // Clients' threads may still be running, so the statics must stay.
    std::_Exit(result);
}
