#include "cmdline.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>

#include "win32/memory.h"
#include "win32/process.h"
#include "win32/text.h"

namespace win32::detail {

namespace {
bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}
}  // namespace

std::vector<std::u16string> splitCommandLine(std::u16string_view line) {
    std::vector<std::u16string> args;
    const size_t n = line.size();
    if (n == 0) return args;

    // The program name is a path: quotes only group, backslashes are plain characters.
    size_t i = 0;
    std::u16string token;
    bool quoted = false;
    while (i < n) {
        char16_t c = line[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && isBlank(c)) {
            break;
        } else {
            token += c;
        }
        ++i;
    }
    args.push_back(std::move(token));

    for (;;) {
        while (i < n && isBlank(line[i])) ++i;
        if (i >= n) break;
        token.clear();
        quoted = false;
        while (i < n) {
            char16_t c = line[i];
            if (c == u'\\') {
                size_t count = 0;
                while (i < n && line[i] == u'\\') {
                    ++count;
                    ++i;
                }
                if (i < n && line[i] == u'"') {
                    token.append(count / 2, u'\\');
                    if (count % 2 == 1) {  // the last backslash escapes the quote
                        token += u'"';
                        ++i;
                    }
                    // An even count leaves the quote to toggle quoting below.
                } else {
                    token.append(count, u'\\');
                }
                continue;
            }
            if (c == u'"') {
                if (quoted && i + 1 < n && line[i + 1] == u'"') {  // "" inside quotes
                    token += u'"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            if (!quoted && isBlank(c)) break;
            token += c;
            ++i;
        }
        args.push_back(std::move(token));
    }
    return args;
}

}  // namespace win32::detail

LPWSTR* CommandLineToArgvW(LPCWSTR lpCmdLine, int* pNumArgs) {
    if (!pNumArgs) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::u16string> args;
    if (!lpCmdLine || !*lpCmdLine) {
        // An empty line stands for the running program.
        char path[PATH_MAX];
        ssize_t len = readlink("/proc/self/exe", path, sizeof path - 1);
        if (len < 0) {
            win32::setLastErrorFromErrno();
            return nullptr;
        }
        args.push_back(win32::fromUtf8(std::string_view(path, len)));
    } else {
        args = win32::detail::splitCommandLine(lpCmdLine);
    }
    if (args.size() > INT_MAX / 2) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }

    // One block: the pointer array (null-terminated, like argv), then the strings.
    size_t bytes = (args.size() + 1) * sizeof(LPWSTR);
    for (const auto& a : args) bytes += (a.size() + 1) * sizeof(char16_t);
    auto* block = static_cast<LPWSTR*>(LocalAlloc(LMEM_FIXED, bytes));
    if (!block) return nullptr;
    auto* text = reinterpret_cast<char16_t*>(block + args.size() + 1);
    for (size_t k = 0; k < args.size(); ++k) {
        block[k] = text;
        std::memcpy(text, args[k].data(), args[k].size() * sizeof(char16_t));
        text += args[k].size();
        *text++ = 0;
    }
    block[args.size()] = nullptr;
    *pNumArgs = static_cast<int>(args.size());
    return block;
}
