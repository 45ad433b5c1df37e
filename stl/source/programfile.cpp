#include "source/programfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace softplc {

namespace {

enum class ReadFailure { None, Open, NotRegular, TooLarge, Read };

ReadFailure readRegular(const std::string& path, std::int64_t maxBytes, std::string& text,
                        std::string& reason) {
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return ReadFailure::Open;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadFailure::NotRegular;
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        return ReadFailure::TooLarge;
    }
    text.resize(std::size_t(st.st_size));
    std::size_t got = 0;
    // A file that grows while it is read is cut at the size it had.
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reason = std::strerror(errno);
            ::close(fd);
            text.clear();
            return ReadFailure::Read;
        }
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    text.resize(got);
    ::close(fd);
    return ReadFailure::None;
}

std::string describe(ReadFailure f, const std::string& reason, std::int64_t maxBytes,
                     const std::string& kind) {
    switch (f) {
    case ReadFailure::NotRegular:
        return "not a regular file (a folder, a pipe or a device cannot be a " + kind + ")";
    case ReadFailure::TooLarge:
        return "too large for a " + kind + " (more than " + std::to_string(maxBytes) + " bytes)";
    default:
        return "cannot be read: " + reason;
    }
}

} // namespace

bool readProgramFile(const std::string& path, std::int64_t maxBytes, std::string& text,
                     std::string& error) {
    std::string reason;
    const ReadFailure f = readRegular(path, maxBytes, text, reason);
    if (f == ReadFailure::None)
        return true;
    error = f == ReadFailure::Open || f == ReadFailure::Read
                ? "cannot read " + path + ": " + reason
                : path + " is " + describe(f, reason, maxBytes, "program");
    return false;
}

bool readTextFile(const std::string& path, std::int64_t maxBytes, const std::string& kind,
                  std::string& text, std::string& error) {
    std::string reason;
    const ReadFailure f = readRegular(path, maxBytes, text, reason);
    if (f == ReadFailure::None)
        return true;
    error = describe(f, reason, maxBytes, kind);
    return false;
}

bool hasInstructions(const Program& program) {
    for (const Block& b : program.blocks)
        if (b.code.size() > 1)
            return true;
    return false;
}

} // namespace softplc
