#pragma once
// Hands a web or mail address, or a document, to the desktop's default
// handler. The handler is started directly (no shell), so nothing in the
// address is ever read as a command.

#include <string>

namespace Platform {

// Opens an http, https or mailto URI. False when the URI is not one of those
// or the handler could not be started.
bool OpenUriWithDesktop(const std::string& uri);

// Opens an existing document by its absolute path. Refuses (false) anything
// that is not a regular file or folder, and every file that may be run as a
// program (any execute permission).
bool OpenFileWithDesktop(const std::string& path);

} // namespace Platform
