// ovrepo: fills a repository database and names it in the registry.
//
//   ovrepo load <database> <description>...   creates the database when it is missing and
//                                              adds what each description names
//   ovrepo token <database>                    adds the logon token read from standard input
//                                              (one line), so that it never shows on a
//                                              command line
//   ovrepo use <database> [--user]             names the database in HKEY_LOCAL_MACHINE (or,
//                                              with --user, HKEY_CURRENT_USER)
//
// Exit status: 0 done, 1 failed, 2 bad usage.

#include <filesystem>
#include <iostream>
#include <string>

#include "enterprise/repository_description.h"
#include "enterprise/repository_setting.h"
#include "enterprise/repository_writer.h"
#include "win32/text.h"

namespace {

int usage() {
    std::cerr << "usage: ovrepo load <database> <description>...\n"
                 "       ovrepo token <database>   (the token on standard input)\n"
                 "       ovrepo use <database> [--user]\n";
    return 2;
}

int load(const std::filesystem::path& database, int count, char** descriptions) {
    enterprise::RepositoryWriter writer(database);
    for (int i = 0; i < count; ++i) enterprise::loadDescriptionFile(writer, descriptions[i]);
    return 0;
}

int token(const std::filesystem::path& database) {
    std::string line;
    if (!std::getline(std::cin, line)) {
        std::cerr << "ovrepo: no token on standard input\n";
        return 1;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::u16string text = win32::fromUtf8(line);
    for (char& c : line) c = '\0';
    enterprise::RepositoryWriter writer(database);
    writer.addLogonToken(text);
    for (char16_t& c : text) c = u'\0';
    return 0;
}

int use(const std::filesystem::path& database, bool user) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(database, ec);
    if (ec) {
        std::cerr << "ovrepo: " << database << ": " << ec.message() << "\n";
        return 1;
    }
    const LSTATUS status =
        enterprise::writeRepositoryPath(user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE,
                                        win32::fromUtf8(absolute.lexically_normal().string()));
    if (status != ERROR_SUCCESS) {
        std::cerr << "ovrepo: cannot write the registry (error " << status << ")\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string command = argv[1];
    try {
        if (command == "load" && argc >= 4) return load(argv[2], argc - 3, argv + 3);
        if (command == "token" && argc == 3) return token(argv[2]);
        if (command == "use" && (argc == 3 || (argc == 4 && std::string(argv[3]) == "--user")))
            return use(argv[2], argc == 4);
    } catch (const std::exception& e) {
        std::cerr << "ovrepo: " << e.what() << "\n";
        return 1;
    }
    return usage();
}
