#include "platform/DesktopOpener.h"

#include <glib.h>
#include <sys/stat.h>

#include <cctype>

namespace Platform {

namespace {

bool HasScheme(const std::string& uri, const char* scheme)
{
    std::size_t i = 0;
    for (; scheme[i]; ++i)
        if (i >= uri.size() || std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i])
            return false;
    return i < uri.size() && uri[i] == ':';
}

bool HasControlCharacters(const std::string& text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

// Starts the desktop's opener with the one argument. The opener runs as the
// child of a short-lived intermediate process, which is reaped at once: the
// caller never waits for the handler, and no thread of ours is needed.
bool Spawn(const std::string& argument)
{
    if (argument.empty() || argument[0] == '-' || HasControlCharacters(argument))
        return false;
    std::string program = "xdg-open";
    std::string arg = argument;
    char* argv[] = {program.data(), arg.data(), nullptr};
    GError* error = nullptr;
    const gboolean started =
        g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error);
    if (error)
        g_error_free(error);
    return started != FALSE;
}

char Hex(unsigned value)
{
    return static_cast<char>(value < 10 ? '0' + value : 'A' + value - 10);
}

} // namespace

bool OpenUriWithDesktop(const std::string& uri)
{
    if (!HasScheme(uri, "http") && !HasScheme(uri, "https") && !HasScheme(uri, "mailto"))
        return false;
    return Spawn(uri);
}

bool OpenFileWithDesktop(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return false;
    if (S_ISREG(info.st_mode)) {
        if (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))
            return false;
    } else if (!S_ISDIR(info.st_mode)) {
        return false;
    }
    // As a file URI, so the opener takes it as a document and never as an
    // option.
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            uri += static_cast<char>(c);
        else {
            uri += '%';
            uri += Hex(c >> 4);
            uri += Hex(c & 0x0F);
        }
    }
    return Spawn(uri);
}

} // namespace Platform
