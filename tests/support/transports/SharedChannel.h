// The shared memory between the stand-in for the shared-memory library and a server job.
#pragma once

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace support {

// Bytes in one direction, from one writer to one reader, a bufferful at a time.
class SharedPipe {
public:
    SharedPipe() {
        sem_init(&drained_, 1, 1);
        sem_init(&filled_, 1, 0);
    }

    // False once the pipe is closed.
    bool Write(const char* bytes, size_t length) {
        while (length != 0) {
            Wait(drained_);
            if (closed_) return Repost(drained_);
            const size_t count = std::min(length, sizeof bytes_);
            std::memcpy(bytes_, bytes, count);
            size_ = count;
            sem_post(&filled_);
            bytes += count;
            length -= count;
        }
        return true;
    }

    // At least one byte; none once the pipe is closed and empty.
    size_t ReadSome(char* to, size_t room) {
        if (taken_ == 0) Wait(filled_);
        if (size_ == 0) return Repost(filled_);
        const size_t count = std::min(room, size_ - taken_);
        std::memcpy(to, bytes_ + taken_, count);
        taken_ += count;
        if (taken_ == size_) {
            size_ = taken_ = 0;
            sem_post(&drained_);
        }
        return count;
    }

    void Close() {
        closed_ = true;
        sem_post(&drained_);
        sem_post(&filled_);
    }

private:
    static void Wait(sem_t& event) {
        while (sem_wait(&event) != 0) continue;
    }

    // Lets the next call see the end too.
    static bool Repost(sem_t& event) {
        sem_post(&event);
        return false;
    }

    sem_t drained_;
    sem_t filled_;
    std::atomic<bool> closed_ = false;
    std::atomic<size_t> size_ = 0;
    size_t taken_ = 0;
    char bytes_[4096];
};

struct SharedChannel {
    static std::string Name(unsigned job) { return "/vexa-stand-in-" + std::to_string(job); }

    // Null when there is no such job. `flags` is 0 or O_CREAT.
    static void* Map(unsigned job, int flags) {
        const int file = shm_open(Name(job).c_str(), O_RDWR | flags, 0600);
        if (file < 0) return nullptr;
        void* const memory =
            ftruncate(file, sizeof(SharedChannel)) == 0
                ? mmap(nullptr, sizeof(SharedChannel), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0)
                : MAP_FAILED;
        close(file);
        return memory == MAP_FAILED ? nullptr : memory;
    }

    SharedPipe requests;
    SharedPipe replies;

    // What the driver did.
    int flag = -1;
    int wait = -1;
    int closes = 0;

    // What the library answers: to a connect, and to a read or write after the job has gone.
    int connectResult = 0;
    int failureCode = -5;
};

}  // namespace support
