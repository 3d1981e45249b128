#include "runtime/Profile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string_view>

#include "runtime/Build.h"
#include "runtime/Convchar.h"
#include "runtime/Init.h"
#include "runtime/Text.h"

namespace Vantorell {
namespace {

// Buffer sizes, which decide where a long line is cut.
constexpr int kShortLineSize = 128;
constexpr int kLongLineSize = 300;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File Open(const char* path, const char* mode) {
    return File(path ? std::fopen(path, mode) : nullptr);
}

// Reads on to the next header and returns its name, which lies in `line`; null at the end of the file.
const char* NextSection(std::FILE* file, char (&line)[kShortLineSize]) {
    while (read_line(file, line, sizeof line)) {
        if (line[0] != '[') continue;
        line[std::strcspn(line, "]")] = '\0';
        return line + 1;
    }
    return nullptr;
}

template <int size>
bool NextLineOfSection(std::FILE* file, char (&line)[size]) {
    return read_line(file, line, size) && line[0] != '[';
}

// The text behind the '=' of the section's first line that begins with the key, or null. It lies in `line`.
template <int size>
const char* FindValue(std::FILE* file, const char* key, char (&line)[size]) {
    while (NextLineOfSection(file, line)) {
        if (cmpkey(line, key, std::strlen(key), false) != 0) continue;
        const char* equals = std::strchr(line, '=');
        return equals ? equals + 1 : nullptr;
    }
    return nullptr;
}

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t";
    text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
    return text.substr(0, text.find_last_not_of(kBlanks) + 1);
}

unsigned CopyIfItFits(std::string_view text, char* out, unsigned size) {
    if (text.size() >= size) return 0;
    std::memmove(out, text.data(), text.size());
    out[text.size()] = '\0';
    return text.size();
}

// A list of NUL-terminated entries that always ends in a further NUL.
class List {
public:
    List(char* out, unsigned size) : out_(out), size_(size) {
        if (size_ > 0) out_[0] = '\0';
    }

    // Counts the entry even when it does not fit; nothing may be added after that.
    bool Add(const char* entry) {
        const unsigned start = length_;
        length_ += std::strlen(entry) + 1;
        if (length_ >= size_) return false;
        std::memcpy(out_ + start, entry, length_ - start);
        out_[length_] = '\0';
        return true;
    }

    unsigned length() const { return length_; }

private:
    char* out_;
    unsigned size_;
    unsigned length_ = 0;
};

unsigned ListSections(std::FILE* file, char* out, unsigned size) {
    if (size == 0) return 0;
    List list(out, size);
    char line[kShortLineSize];
    while (const char* name = NextSection(file, line))
        if (!list.Add(name)) return size - 1;
    return list.length();
}

unsigned ListLines(std::FILE* file, char* out, unsigned size) {
    List list(out, size);
    char line[kLongLineSize];
    while (NextLineOfSection(file, line))
        if (!list.Add(line)) break;
    return list.length() + 1;
}

struct LocaleText {
    explicit LocaleText(const wchar_t* text) {
        UnicodeToMultiByte(text, kUpToTerminator, bytes, kProfileTextSize);
    }
    char bytes[kProfileTextSize + 1] = "";
};

LocaleText PathBytes(const wchar_t* path) {
    LocaleText result(path);
    // CFGLOC holds a byte in each character; through the locale, a name beyond ASCII would become another.
    if (path && std::wcscmp(path, CFGLOC) == 0)
        UnicodeToLatin1(path, kUpToTerminator, result.bytes, kProfileTextSize);
    return result;
}

}  // namespace

// The Unicode driver takes a value that is not text in the locale, as a file written for another locale may
// hold, byte by byte as Latin-1, so that no such file stops working; the 8-bit drivers show its bytes as '?'.
// A value is text in the locale when it comes back from the locale unchanged.
int WidenSetting(const char* value, wchar_t* out, int size) {
    if (kUnicodeBuild && ToLocale(FromLocale(value)) != value)
        return CharToUnicode(value, kUpToTerminator, out, size, kLatin1Table);
    return MultiByteToUnicode(value, kUpToTerminator, out, size);
}

int read_line(std::FILE* stream, char* buffer, int size) {
    if (size <= 0) return 0;
    int length = 0;
    int character = 0;
    while ((character = std::getc(stream)) != EOF && character != '\n' && length < size - 1)
        buffer[length++] = static_cast<char>(character);
    // A line ended by CR LF, as editors of other systems write it, ends where one ended by LF does.
    if (character == '\n' && length > 0 && buffer[length - 1] == '\r') --length;
    buffer[length] = '\0';
    return character != EOF || length > 0;
}

int cmpkey(const char* line, const char* key, int length, int exact) {
    const auto upper = [](char character) { return std::toupper(static_cast<unsigned char>(character)); };
    if (exact && std::strlen(line) != static_cast<std::size_t>(length)) return -1;
    if (length <= 0) return upper(line[0]);
    int at = 0;
    while (at < length - 1 && line[at] != '\0' && upper(line[at]) == upper(key[at])) ++at;
    return upper(line[at]) - upper(key[at]);
}

int get_section(std::FILE* stream, const char* name) {
    char line[kShortLineSize];
    while (const char* found = NextSection(stream, line))
        if (name[0] == '\0' || cmpkey(found, name, std::strlen(name), true) == 0) return 1;
    return 0;
}

unsigned GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* out,
                                 unsigned size, const char* path) {
    if (!out) return 0;
    section = OrEmpty(section);
    key = OrEmpty(key);

    const File file = Open(path, "re");
    if (file && section[0] == '\0') return ListSections(file.get(), out, size);
    if (file && get_section(file.get(), section)) {
        if (key[0] == '\0') return ListLines(file.get(), out, size);
        char line[kLongLineSize];
        if (const char* value = FindValue(file.get(), key, line))
            return CopyIfItFits(Trimmed(value), out, size);
    }
    return CopyIfItFits(OrEmpty(defaultValue), out, size);
}

int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* path) {
    const File file = Open(path, "re");
    if (!file || !get_section(file.get(), OrEmpty(section))) return defaultValue;
    char line[kShortLineSize];
    const char* value = FindValue(file.get(), OrEmpty(key), line);
    return value ? static_cast<int>(std::strtol(value, nullptr, 10)) : defaultValue;
}

int SQLGetPrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                                wchar_t* out, int size, const wchar_t* path) {
    if (!out || size <= 0) return 0;
    size = std::min(size, kProfileTextSize);
    char value[kProfileTextSize] = "";
    GetPrivateProfileString(LocaleText(section).bytes, LocaleText(key).bytes, LocaleText(defaultValue).bytes,
                            value, size, PathBytes(path).bytes);

    const int length = WidenSetting(value, out, size);
    out[length] = L'\0';
    return length;
}

int cfg_log_section(const char* section, const char* path) {
    if (const File file = Open(path, "ae")) {
        std::fprintf(file.get(), "[%s]\n", OrEmpty(section));
        return 0;
    }
    const int reason = errno;
    std::printf("open of %s failed errno %d\n", OrEmpty(path), reason);
    errno = reason;
    std::perror("open cfg error");
    return 0;
}

int cfg_log_ent_int(const char* key, int value, const char* path) {
    if (const File file = Open(path, "ae")) std::fprintf(file.get(), "%s=%d\n", OrEmpty(key), value);
    return 0;
}

int cfg_log_ent_string(const char* key, const char* value, const char* path) {
    if (const File file = Open(path, "ae")) std::fprintf(file.get(), "%s=%s\n", OrEmpty(key), OrEmpty(value));
    return 0;
}

int cfg_rm_cur(const char* path) {
    char name[PATH_MAX];
    // A name that was cut would be another file's.
    if (path && std::snprintf(name, sizeof name, "%s.CUR", path) < PATH_MAX) std::remove(name);
    return 0;
}

}  // namespace Vantorell
