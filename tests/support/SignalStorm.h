// A signal every millisecond, of the kind that interrupts system calls, for the thread that makes the object.
#pragma once

#include <pthread.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace support {

class SignalStorm {
public:
    SignalStorm() {
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigaction(SIGUSR1, &action, nullptr);
        sender_ = std::jthread([target = pthread_self()](const std::stop_token& stop) {
            while (!stop.stop_requested()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                pthread_kill(target, SIGUSR1);
            }
        });
    }

private:
    std::jthread sender_;
};

}  // namespace support
