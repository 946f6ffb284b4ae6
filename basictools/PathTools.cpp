/*
 * Finds folders from environment variables, the user's desktop settings file, the account database
 * and fixed system paths, locates its own module's file, and takes path texts apart. FolderFor
 * picks a candidate for a folder kind, with an empty string meaning not found. GetKnownFolderPath
 * turns that into a bool, rejects text that is not UTF-8 and trims trailing separators;
 * GetSystemFolder and GetDataFolder build on it. The path-splitting functions work on the text
 * alone and never touch the file system.
 */
#include "basictools/PathTools.h"

#include "basictools/CLogSink.h"
#include "basictools/RegularFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The file holds a handful of lines.
constexpr std::uint64_t kMaxUserDirsBytes = 64 * 1024;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// An unset variable and one set to nothing both come back empty, so callers treat them alike.
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string HomeFolder()
{
    std::string home = Env("HOME");
    if (!home.empty())
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    // The strings of the entry point into the buffer; returning a std::string copies the folder
    // before the buffer goes away. An entry too large for the buffer makes the call fail and the
    // result empty.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr)
        return result->pw_dir;
    return std::string();
}

std::string WithoutTrailingSeparators(std::string path)
{
    // The last character is kept even when it is a separator, so "/" stays "/" while "/a//"
    // becomes "/a".
    while (path.size() > 1 && IsSeparator(path.back()))
        path.pop_back();
    return path;
}

bool IsDirectory(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Checks each sequence by its lead byte, the presence of its follow bytes, and the narrower range
// some leads demand of the second byte. Empty text is valid.
bool IsValidUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int follow = 0;
        if (c < 0x80)
            follow = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            follow = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            follow = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            follow = 3;
        else
            return false;
        // The last follow byte must lie inside the text: E2 82 AC at offset 0 needs index 2, which
        // a text of 3 bytes has and one of 2 bytes lacks.
        if (i + static_cast<size_t>(follow) >= text.size() && follow > 0)
            return false;
        for (int k = 1; k <= follow; ++k) {
            const unsigned char f = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((f & 0xC0) != 0x80)
                return false;
        }
        if (follow == 2) {
            const unsigned char n = static_cast<unsigned char>(text[i + 1]);
            // After E0 a smaller second byte would be an overlong form; after ED a larger one
            // would encode a surrogate, U+D800 to U+DFFF.
            if ((c == 0xE0 && n < 0xA0) || (c == 0xED && n > 0x9F))
                return false;
        } else if (follow == 3) {
            const unsigned char n = static_cast<unsigned char>(text[i + 1]);
            // After F0 a smaller second byte would be overlong; after F4 a larger one would pass
            // U+10FFFF, the end of Unicode.
            if ((c == 0xF0 && n < 0x90) || (c == 0xF4 && n > 0x8F))
                return false;
        }
        i += static_cast<size_t>(follow) + 1;
    }
    return true;
}

// The value of XDG_<name>_DIR as xdg-user-dir finds it: the user-dirs.dirs file first, then
// the environment; empty when neither names it.
std::string XdgUserDir(const std::string& name, const std::string& home)
{
    const std::string key = "XDG_" + name + "_DIR";
    std::string configHome = Env("XDG_CONFIG_HOME");
    // A relative value is ignored in favour of the default, so the result does not depend on the
    // current directory.
    if (configHome.empty() || configHome[0] != '/')
        configHome = home + "/.config";
    std::string text;
    Tessoly::ReadRegularFile(configHome + "/user-dirs.dirs", text, kMaxUserDirsBytes);
    std::istringstream file(text);
    std::string line;
    std::string found;
    while (std::getline(file, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        // The "=" is part of the comparison, so a longer name that merely begins with the key does
        // not match.
        if (line.compare(start, key.size() + 1, key + "=") != 0)
            continue;
        std::string raw = line.substr(start + key.size() + 1);
        std::string value;
        bool quoted = !raw.empty() && raw[0] == '"';
        for (size_t i = quoted ? 1 : 0; i < raw.size(); ++i) {
            if (quoted && raw[i] == '"')
                break;
            // A backslash makes the next character literal. Since it is skipped here, an escaped
            // quote does not end a quoted value.
            if (raw[i] == '\\' && i + 1 < raw.size())
                ++i;
            value += raw[i];
        }
        // With home /home/u, "$HOME/Desk" becomes /home/u/Desk. The test of the sixth character
        // keeps "$HOMER/x" from matching. Other relative values are ignored, and the loop runs on,
        // so the last usable line wins.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
            found = home + value.substr(5);
        else if (!value.empty() && value[0] == '/')
            found = value;
    }
    if (found.empty()) {
        const std::string fromEnv = Env(key.c_str());
        if (!fromEnv.empty() && fromEnv[0] == '/')
            found = fromEnv;
    }
    return found;
}

std::string FolderFor(KnownFolderId folder)
{
    const std::string home = HomeFolder();
    switch (folder) {
    case FOLDERID_ProgramData: {
        const std::string data = Env("XDG_DATA_HOME");
        if (!data.empty() && data[0] == '/')
            return data;
        return home.empty() ? std::string() : home + "/.local/share";
    }
    // The two program folders are reported just when they exist; the folders under the user's home
    // are returned without such a check.
    case FOLDERID_ProgramFilesX86: return IsDirectory("/usr/local/lib") ? "/usr/local/lib" : "";
    case FOLDERID_ProgramFilesX64: return IsDirectory("/usr/lib") ? "/usr/lib" : "";
    case FOLDERID_Desktop:
    case FOLDERID_Downloads: {
        const bool desktop = folder == FOLDERID_Desktop;
        std::string dir = XdgUserDir(desktop ? "DESKTOP" : "DOWNLOAD", home);
        if (!dir.empty())
            return dir;
        return home.empty() ? std::string() : home + (desktop ? "/Desktop" : "/Downloads");
    }
    case FOLDERID_Profile: return home;
    }
    return std::string();
}

} // namespace

std::string GetModulePath()
{
    Dl_info info{};
    link_map* map = nullptr;
    // The address of this very function selects the module, so the answer is the library this code
    // is linked into, not necessarily the host program.
    if (dladdr1(reinterpret_cast<void*>(&GetModulePath), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) {
        std::fprintf(stderr, "GetModuleHandle returned %d\n", 0);
        map = nullptr;
    }
    std::string path = (map != nullptr && map->l_name != nullptr) ? map->l_name : "";
    if (path.empty()) {
        // The main program's link map has no name.
        char buffer[PATH_MAX];
        // readlink adds no terminating zero, so the string is built from the returned length.
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
        if (n <= 0)
            return std::string();
        return std::string(buffer, static_cast<size_t>(n));
    }
    // A library loaded by a relative name is resolved against the current directory of this
    // moment; if that fails, the relative name is returned.
    if (path[0] != '/') {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr)
            path = resolved;
    }
    return path;
}

bool GetKnownFolderPath(KnownFolderId folder, std::string& path)
{
    std::string found = FolderFor(folder);
    if (found.empty())
        return false;
    if (!IsValidUtf8(found)) {
        CLogSink::Get().Write("GetLastError after WideCharToMultiByte returned " + std::to_string(EILSEQ) + "\n");
        return false;
    }
    // The caller's string is first touched here, after the last check that can fail.
    path = WithoutTrailingSeparators(found);
    return true;
}

bool GetSystemFolder(int kind, std::string& path)
{
    // The range check comes before the cast, so FolderFor receives one of the declared kinds.
    if (kind < FOLDERID_ProgramData || kind > FOLDERID_Profile)
        return false;
    return GetKnownFolderPath(static_cast<KnownFolderId>(kind), path);
}

std::string GetDataFolder()
{
    // The override is used as given, without the UTF-8 check that the default passes through.
    std::string folder = Env("TESSOLY_DATA_DIR");
    if (folder.empty()) {
        std::string data;
        if (!GetKnownFolderPath(FOLDERID_ProgramData, data))
            return std::string();
        folder = data + "/Tessoly";
    }
    folder = WithoutTrailingSeparators(folder);
    // The root already ends in its separator; adding one would give "//".
    if (folder != "/")
        folder += "/";
    return folder;
}

std::string GetPathSeparator() { return "/"; }

std::string GetParentFolder(const std::string& path)
{
    std::string trimmed = path;
    while (!trimmed.empty() && IsSeparator(trimmed.back()))
        trimmed.pop_back();
    if (trimmed.empty())
        return std::string();
    // Converting first lets one search for "/" find both kinds: "a\b\c" becomes "a/b/c" and gives
    // "a/b".
    trimmed = ReplaceAll(trimmed, "\\", "/");
    const size_t last = trimmed.rfind('/');
    if (last == std::string::npos)
        return std::string();
    return trimmed.substr(0, last);
}

// Trailing separators are not dropped here, unlike in GetParentFolder: "a/b/" gives an empty name.
std::string GetFileName(const std::string& path)
{
    const size_t last = path.find_last_of("/\\");
    return last == std::string::npos ? path : path.substr(last + 1);
}

std::string RemoveExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return path;
    const size_t last = path.find_last_of("/\\");
    // The dot belongs to a folder name: "a.b/c" stays whole, while "a/x.tar.gz" loses just ".gz".
    if (last != std::string::npos && last > dot)
        return path;
    return path.substr(0, dot);
}

std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to)
{
    std::string result = text;
    // An empty search text matches at every position, so the loop below would not end.
    if (from.empty())
        return result;
    size_t position = 0;
    while ((position = result.find(from, position)) != std::string::npos) {
        result.replace(position, from.size(), to);
        // Stepping past the inserted text keeps the loop finite when it contains the searched
        // text: "a" to "aa" turns "aba" into "aabaa".
        position += to.size();
    }
    return result;
}

char RandomAlphanumericChar()
{
    static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // The remainder gives 0 to 61, the 62 characters without the array's terminating zero.
    return kAlphabet[std::rand() % 62];
}
