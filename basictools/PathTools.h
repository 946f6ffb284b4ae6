#pragma once
// Path and text helpers: the running module's own file, the user's and the system's folders,
// and splitting of path texts. Paths are UTF-8; "/" is the separator and "\" is accepted as one
// wherever a path is taken apart.
#include <string>

// Folders known to the system (the kinds of GetSystemFolder, in that order).
enum KnownFolderId {
    FOLDERID_ProgramData = 0,     // $XDG_DATA_HOME, else ~/.local/share
    FOLDERID_ProgramFilesX86 = 1, // /usr/local/lib
    FOLDERID_ProgramFilesX64 = 2, // /usr/lib
    FOLDERID_Desktop = 3,         // XDG desktop folder, else ~/Desktop
    FOLDERID_Downloads = 4,       // XDG download folder, else ~/Downloads
    FOLDERID_Profile = 5          // the home folder
};

// Full path of the module (shared library or program) that holds the calling code.
std::string GetModulePath();

// True and the folder (no trailing separator) in `path` when it can be found; false and
// `path` unchanged otherwise.
bool GetKnownFolderPath(KnownFolderId folder, std::string& path);

// The same for a folder named by its kind 0..5; any other kind gives false.
bool GetSystemFolder(int kind, std::string& path);

// The system's data folder, ending with "/": $TESSOLY_DATA_DIR when set, else
// $XDG_DATA_HOME/Tessoly/, else ~/.local/share/Tessoly/. It holds "log.conf" and the product
// folders; use it wherever a path would start with the ProgramData folder and "Tessoly".
std::string GetDataFolder();

// "/".
std::string GetPathSeparator();

// The folder holding the path's last element, without trailing separator, "\" turned into "/";
// empty when there is none. Trailing separators are dropped first (a/b/ gives a).
std::string GetParentFolder(const std::string& path);

// The text after the last separator; the whole path when it holds none.
std::string GetFileName(const std::string& path);

// The path cut before its last "." when that lies after the last separator; else the path.
std::string RemoveExtension(const std::string& path);

// Every occurrence of `from` replaced by `to`; inserted text is never searched again.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to);

// One of "0-9A-Za-z", drawn from the C library's rand().
char RandomAlphanumericChar();
