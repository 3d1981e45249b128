// Changes to the test process that undo themselves: locale, environment, scratch files.
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace support {

inline constexpr const char* kUtf8Locale = "C.UTF-8";
inline constexpr const char* kLatin1Locale = "en_US.ISO-8859-1";
inline constexpr const char* kDecimalCommaLocale = "de_DE.UTF-8";

class ScopedLocale {
public:
    explicit ScopedLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
        if (!std::setlocale(LC_ALL, name)) throw std::runtime_error(std::string("no locale ") + name);
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ~ScopedLocale() { std::setlocale(LC_ALL, previous_.c_str()); }

private:
    std::string previous_;
};

// Sets an environment variable, or removes it for a null value.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* previous = std::getenv(name)) previous_ = previous;
        Set(value);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ~ScopedVariable() { Set(previous_ ? previous_->c_str() : nullptr); }

private:
    void Set(const char* value) { value ? setenv(name_, value, 1) : unsetenv(name_); }

    const char* name_;
    std::optional<std::string> previous_;
};

class ScratchFolder {
public:
    ScratchFolder() : path_(std::filesystem::temp_directory_path() / "vexa-XXXXXX") {
        if (!mkdtemp(path_.data())) throw std::runtime_error("no scratch folder");
    }
    ScratchFolder(const ScratchFolder&) = delete;
    // A removal fails when another thread takes a file away, or makes one, at the same time.
    ~ScratchFolder() {
        constexpr int kAttempts = 5;
        std::error_code error;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            std::filesystem::remove_all(path_, error);
            if (!error) return;
        }
    }

    std::string Path(const std::string& name) const { return path_ + "/" + name; }

    // Returns the file's path.
    std::string Write(const std::string& name, std::string_view content) const {
        std::ofstream(Path(name), std::ios::binary) << content;
        return Path(name);
    }

    std::string Read(const std::string& name) const {
        std::ifstream file(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }

private:
    std::string path_;
};

}  // namespace support
