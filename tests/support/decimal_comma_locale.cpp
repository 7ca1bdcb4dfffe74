#include "decimal_comma_locale.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

extern char** environ;

namespace testsupport {

DecimalCommaLocale::DecimalCommaLocale() {
    if (tryLocale()) return;
    if (access("/usr/bin/localedef", X_OK) != 0 ||
        !std::filesystem::exists("/usr/share/i18n/locales/de_DE")) {
        return;
    }
    const std::string out = (m_dir.path() / "de_DE.UTF-8").string();
    const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", out.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/usr/bin/localedef", nullptr, nullptr, const_cast<char* const*>(argv),
                    environ) != 0) {
        return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    setenv("LOCPATH", m_dir.str().c_str(), 1);
    tryLocale();
}

DecimalCommaLocale::~DecimalCommaLocale() {
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
}

bool DecimalCommaLocale::tryLocale() {
    m_active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr &&
               std::strcmp(std::localeconv()->decimal_point, ",") == 0;
    return m_active;
}

}  // namespace testsupport
