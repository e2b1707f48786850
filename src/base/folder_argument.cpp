/*
 * Replaces a leading "~" by HOME or, if that is unset or empty, by the user's home folder from the
 * password database; "~name" stays as it is.
 */
#include "base/folder_argument.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

std::filesystem::path Ordner_aus_Argument(const std::string& argument)
{
    if (argument != "~" && argument.rfind("~/", 0) != 0)
        return argument;
    std::string heim;
    if (const char* h = std::getenv("HOME"); h && *h)
        heim = h;
    else if (const passwd* pw = ::getpwuid(::getuid()))
        heim = pw->pw_dir;
    return std::filesystem::path(heim) / argument.substr(argument.size() > 1 ? 2 : 1);
}
