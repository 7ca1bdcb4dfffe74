// The stand-in's record of what it received, one line per event, for the tests to read:
//   START pid=<pid> parent=<pid>
//   ARG <index> <argument as received, secret values masked>
//   CALL <n> <operation> <name>=<value> ...
//   EXIT <reason>
// Texts appear in double quotes (UTF-8, with \" \\ \n \t escaped); octets as <length>:<FNV-1a
// 64-bit hash in hexadecimal>; sequences of octets in brackets. Tokens and passwords appear
// as "****".
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace standin {

class CallLog {
public:
    // An empty path logs nothing.
    explicit CallLog(const std::string& path);
    ~CallLog();
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;

    void line(const std::string& text);

private:
    int m_fd = -1;
    std::mutex m_mutex;
};

std::string quoteText(std::string_view utf8);
std::uint64_t fnv1a64(const std::uint8_t* data, std::size_t size);
std::string octetsText(const std::uint8_t* data, std::size_t size);

}  // namespace standin
