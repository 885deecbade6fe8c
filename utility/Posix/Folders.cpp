/*
 * Answers path and folder questions on POSIX. Special-folder ids are resolved through the XDG
 * environment variables, user-dirs.dirs and the home folder. Temporary names are reserved by
 * creating the file exclusively, and writability is tested by actually creating a file. Wide paths
 * are turned into system text with ToSystemText for each system call and back with FromSystemText.
 * CheckPathsWritable runs CheckPathWritable once per path with one file object and one test name.
 * GetPerUserDataFolder rests on GetSpecialFolderPath, which rests on GetXdgFolder and
 * GetXdgUserFolder.
 */
#include "utility/Posix/Folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "utility/AbstractLog.h"
#include "utility/ErrorReport.h"
#include "utility/LibraryLog.h"
#include "utility/PathName.h"
#include "utility/Posix/BasicFile.h"
#include "utility/Posix/Modules.h"
#include "utility/Posix/Shell.h"
#include "utility/Posix/SystemError.h"
#include "utility/Posix/SystemInfo.h"
#include "utility/Posix/SystemText.h"

#ifndef KVX_INSTALL_PREFIX
#define KVX_INSTALL_PREFIX "/usr/local"
#endif

namespace {

const char kSourceFile[] = ".\\Windows\\BasicAPI";
const wchar_t kSourceFileWide[] = L".\\Windows\\BasicAPI";
constexpr int kLineShortPath = 2113;
constexpr int kLineExistsBesideProgram = 2207;
constexpr int kLineFolderReadOnly = 2236;
constexpr int kLineCheckPathsEmpty = 2281;
constexpr int kLineProgramFilesPath = 2304;
constexpr int kLineRootMissing = 2318;
constexpr int kLineCreateDirectory = 2341;
constexpr int kLineCreateTestFile = 2352;
constexpr int kLineNoAppData = 2398;

// Four hexadecimal digits give 0x10000 (65536) names, so MakeTempFileName can try each name of a
// folder once before it gives up.
constexpr int kTempNameCount = 0x10000;
// The documents item of the desktop, the same folder as CSIDL_PERSONAL.
constexpr int kDocumentsItem = 0x000C;
constexpr DWORD kTestFileFlags = FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL;

// Writes the message at level 1 with this file's source name and the given location number;
// nothing happens when the library has no log.
void LogError(int line, const wchar_t* format, const wchar_t* argument) {
    if (CAbstractLog* log = GetLibraryLog()) log->LogFormat(kSourceFileWide, line, 1, format, argument);
}

// A lone "/" is kept so the root survives: "/a//" becomes "/a" and "///" becomes "/".
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// lstat does not follow a final link, so a dangling symbolic link still counts as existing.
bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// stat follows links, so a link to a folder counts as a folder.
bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// $HOME wins when it is set and non-empty. Otherwise the password entry of the effective user is
// read, with the reentrant call into a 16 KiB buffer. The result is "" when neither gives a
// folder.
std::string HomeFolder() {
    const char* home = getenv("HOME");
    if (home && *home) return home;
    std::vector<char> buffer(16384);
    passwd entry, *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return std::string();
}

// A folder below another; "" below "".
std::string Below(const std::string& folder, const char* name) {
    return folder.empty() ? std::string() : folder + "/" + name;
}

// The first folder of $XDG_DATA_DIRS, the system's data folders (by
// default /usr/local/share).
std::string FirstSystemDataFolder() {
    // Only the part before the first ':' is used: "/usr/share/:/opt/share" gives "/usr/share". An
    // unset variable, an empty first entry or a lone "/" fall back to the default.
    const char* folders = getenv("XDG_DATA_DIRS");
    std::string first = folders ? std::string(folders).substr(0, std::string(folders).find(':')) : std::string();
    // A relative entry is to be ignored.
    return first.size() > 1 && first[0] == '/' ? WithoutTrailingSlashes(first) : "/usr/local/share";
}

// The value of a line "XDG_<key>_DIR=<value>" of user-dirs.dirs: "$HOME/..."
// or an absolute path, in double quotes with backslash escapes (shell
// syntax); "" for a line of another key or any other value.
std::string UserDirsValue(const std::string& line, const std::string& key, const std::string& home) {
    size_t at = line.find_first_not_of(" \t");
    const std::string name = "XDG_" + key + "_DIR=";
    if (at == std::string::npos || line.compare(at, name.size(), name) != 0) return std::string();
    std::string value;
    bool quoted = false;
    // Scans the value after '='. A '"' toggles quoting and is dropped, a backslash takes the next
    // character literally, and outside quotes a blank or '#' ends the value. With home /home/u,
    // XDG_MUSIC_DIR="$HOME/My Music" gives "$HOME/My Music" here and "/home/u/My Music" as the
    // result.
    for (size_t i = at + name.size(); i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && i + 1 < line.size()) {
            value += line[++i];
        } else if (!quoted && (c == ' ' || c == '\t' || c == '#')) {
            break;
        } else {
            value += c;
        }
    }
    // Only "$HOME" alone or followed by '/' is expanded; "$HOMEX" is neither expanded nor
    // absolute, so it gives "".
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
        return home.empty() ? std::string() : WithoutTrailingSlashes(home + value.substr(5));
    return value.size() > 0 && value[0] == '/' ? WithoutTrailingSlashes(value) : std::string();
}

// "/a/b" gives "/a", "/a" gives "/", and a path without '/' gives "".
std::string ParentFolder(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The top-most folder of the path that does not exist yet; "" when the
// whole path exists.
std::string TopMostMissingFolder(const std::string& folder) {
    std::string missing;
    // For /a/b/c where only /a exists, missing becomes /a/b/c, then /a/b, and /a stops the loop.
    // Removing /a/b later therefore undoes every folder the test made. A relative path stops when
    // ParentFolder returns "".
    for (std::string path = folder; !path.empty() && !Exists(path); path = ParentFolder(path)) {
        missing = path;
        // The root is its own parent, so without this break a missing "/" would repeat forever.
        if (path == "/") break;
    }
    return missing;
}

void RemoveTree(const std::string& path) {
    // Skips "", which TopMostMissingFolder gives when nothing had to be created.
    if (!path.empty()) ShellDelete(FromSystemText(path).GetString(), 0);
}

// One writability test of CheckPathsWritable with its file object; 0, -1
// or -2.
int CheckPathWritable(const std::wstring& entry, const CBasicString& programFiles, const std::string& testName,
                      CBasicFile& file) {
    // Both sides of the comparison end with one '/': the entry here, and programFiles in
    // CheckPathsWritable. So "/usr/local" and "/usr/local/" both match the prefix, ignoring case.
    std::string path = WithoutTrailingSlashes(ToSystemText(entry.c_str()));
    CBasicString asFolder = FromSystemText(path == "/" ? path : path + "/");
    if (asFolder.CompareNoCase(programFiles.GetString()) == 0) {
        LogError(kLineProgramFilesPath, L"Unable to create on Program files path(%s).", programFiles.GetString());
        return -2;
    }
    // An entry that starts with two backslashes passes without any test.
    if (entry.compare(0, 2, L"\\\\") == 0) return 0;

    // The root is the text up to and including the first '/': "/" for an absolute path, "data/"
    // for "data/x". A path without '/' gives "", which PathExists reports as missing, so the
    // result is -2.
    size_t firstSlash = path.find('/');
    std::string root = firstSlash == std::string::npos ? std::string() : path.substr(0, firstSlash + 1);
    CBasicString wideRoot = FromSystemText(root);
    if (!PathExists(wideRoot.GetString())) {
        LogError(kLineRootMissing, L"Path (%s) doesn't exist !!!", wideRoot.GetString());
        return -2;
    }

    CBasicString widePath = FromSystemText(path);
    // A last component with an extension is taken as a file name, and its parent folder is tested:
    // "/srv/out/log.txt" tests "/srv/out".
    std::string folder = GetFileExtension(widePath.GetString()).IsEmpty() ? path : ParentFolder(path);
    std::string created = TopMostMissingFolder(folder);
    CBasicString wideFolder = FromSystemText(folder);
    // CreateFolder runs only when part of the folder is missing; on failure, any folders made from
    // created down are removed again.
    if (!created.empty() && !file.CreateFolder(wideFolder.GetString())) {
        RemoveTree(created);
        LogError(kLineCreateDirectory, L"Unable to create directory on path (%s).", wideFolder.GetString());
        return -1;
    }

    // The root gets no second '/', so the test file there is "/<name>" and not "//<name>".
    std::string testFile = WithoutTrailingSlashes(folder) + (folder == "/" ? "" : "/") + testName;
    CBasicString wideTestFile = FromSystemText(testFile);
    // Created as a new file, so the test never truncates a file of the user.
    if (file.Open(wideTestFile.GetString(), GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW, kTestFileFlags) < 0) {
        RemoveTree(created);
        LogError(kLineCreateTestFile, L"Unable to create temporary file on path (%s).", wideTestFile.GetString());
        return -1;
    }
    // The file is closed before it is removed, and the created folders are removed last, which
    // leaves the disk as it was found.
    file.Close();
    RemoveTree(testFile);
    RemoveTree(created);
    return 0;
}

} // namespace

int PathExists(const wchar_t* path) {
    // One trailing '/' is dropped before lstat, except from "/" itself, so "/tmp/" tests "/tmp".
    if (!path || !*path) return 0;
    std::string p = ToSystemText(path);
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    return Exists(p) ? 1 : 0;
}

CBasicString GetSpecialFolderPath(int csidl) {
    std::string folder;
    // Ids not listed here fall to the default and give "". Folders built on an empty home stay "",
    // because Below keeps "" as "".
    switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: folder = GetXdgUserFolder("DESKTOP"); break;
    case CSIDL_PERSONAL:
    case kDocumentsItem: folder = GetXdgUserFolder("DOCUMENTS"); break;
    case CSIDL_MYMUSIC: folder = GetXdgUserFolder("MUSIC"); break;
    case CSIDL_MYVIDEO: folder = GetXdgUserFolder("VIDEOS"); break;
    case CSIDL_MYPICTURES: folder = GetXdgUserFolder("PICTURES"); break;
    case CSIDL_TEMPLATES: folder = GetXdgUserFolder("TEMPLATES"); break;
    case CSIDL_COMMON_DOCUMENTS: folder = GetXdgUserFolder("PUBLICSHARE"); break;
    case CSIDL_PROFILE: folder = WithoutTrailingSlashes(HomeFolder()); break;
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA: folder = GetXdgFolder("XDG_DATA_HOME", ".local/share"); break;
    case CSIDL_INTERNET_CACHE: folder = GetXdgFolder("XDG_CACHE_HOME", ".cache"); break;
    case CSIDL_PROGRAMS:
    case CSIDL_STARTMENU: folder = Below(GetXdgFolder("XDG_DATA_HOME", ".local/share"), "applications"); break;
    case CSIDL_STARTUP: folder = Below(GetXdgFolder("XDG_CONFIG_HOME", ".config"), "autostart"); break;
    case CSIDL_COMMON_PROGRAMS:
    case CSIDL_COMMON_STARTMENU: folder = "/usr/share/applications"; break;
    case CSIDL_COMMON_STARTUP: folder = "/etc/xdg/autostart"; break;
    case CSIDL_COMMON_APPDATA: folder = FirstSystemDataFolder(); break;
    case CSIDL_FONTS: folder = "/usr/share/fonts"; break;
    case CSIDL_WINDOWS: folder = "/usr"; break;
    case CSIDL_SYSTEM: folder = "/usr/lib"; break;
    case CSIDL_PROGRAM_FILES: folder = WithoutTrailingSlashes(KVX_INSTALL_PREFIX); break;
    default: break;
    }
    return FromSystemText(folder);
}

CBasicString GetTempFolder() {
    // TMPDIR="/var/tmp//" gives "/var/tmp/". An unset or empty TMPDIR gives "/tmp/", and "/" stays
    // "/".
    const char* tmp = getenv("TMPDIR");
    std::string folder = WithoutTrailingSlashes(tmp && *tmp ? tmp : "/tmp");
    return FromSystemText(folder == "/" ? folder : folder + "/");
}

int GetShortPath(const wchar_t* longPath, CBasicString& shortPath) {
    if (!longPath || !*longPath || !PathExists(longPath)) {
        // ERROR_FILE_NOT_FOUND is set only for a path that was given but is missing; every failing
        // case raises the assertion report.
        if (longPath && *longPath) SetLastError(ERROR_FILE_NOT_FOUND);
        ReportAssertion(0, kSourceFile, kLineShortPath);
        return 0;
    }
    shortPath = longPath;
    return 1;
}

CBasicString MakeTempFileName(const wchar_t* folder, const wchar_t* extension) {
    std::string dir = WithoutTrailingSlashes(ToSystemText(folder));
    // The folder is checked first, so a missing folder is told apart from a full one by
    // ERROR_PATH_NOT_FOUND.
    if (dir.empty() || !IsFolder(dir)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return CBasicString();
    }
    if (dir != "/") dir += '/';
    std::string suffix = ToSystemText(extension);
    // The dot is always added, so an empty extension leaves the name ending in '.'.
    suffix.insert(suffix.begin(), '.');
    unsigned short start = 0;
    // A random start spreads concurrent callers over the names. When getrandom cannot fill both
    // bytes without blocking, the process id is used instead.
    if (getrandom(&start, sizeof(start), GRND_NONBLOCK) != (ssize_t)sizeof(start)) start = (unsigned short)getpid();
    for (int i = 0; i < kTempNameCount; ++i) {
        char digits[8];
        // The mask wraps the sequence: start 0xFFFE with i = 3 gives 0x0001, so the name is
        // KVX0001.<extension>.
        snprintf(digits, sizeof(digits), "%04X", (unsigned)((start + i) & 0xFFFF));
        std::string name = dir;
        name.append("KVX").append(digits).append(suffix);
        // O_EXCL makes creation atomic, so two callers never get the same name, and O_NOFOLLOW
        // refuses a link placed under the name. The empty file stays behind as the reservation.
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            return FromSystemText(name);
        }
        // Only a taken name moves the loop on to the next one. Any other error ends the search,
        // and its errno becomes the last error. When all 65536 names are taken, that error is
        // EEXIST.
        if (errno != EEXIST) break;
    }
    SetLastErrorFromErrno(errno);
    return CBasicString();
}

int ExistsBesideProgram(const wchar_t* name) {
    if (!name || !*name) {
        ReportAssertion(0, kSourceFile, kLineExistsBesideProgram);
        return 0;
    }
    // GetProgramFolder ends with '/', so the name is appended directly.
    return PathExists((GetProgramFolder() + name).GetString());
}

int IsFolderReadOnly(const wchar_t* folder) {
    if (!folder || !*folder) {
        ReportAssertion(0, kSourceFile, kLineFolderReadOnly);
        return 0;
    }
    // MakeTempFileName already creates a file, so a folder where that fails is reported read-only
    // at once.
    CBasicString name = MakeTempFileName(folder, L"tmp");
    if (name.IsEmpty()) return 1;
    CBasicFile file(nullptr, GetLibraryLog());
    // The reserved file is opened again for writing, then deleted whether or not the open
    // succeeded.
    bool opened = file.Open(name.GetString(), GENERIC_ALL, FILE_SHARE_READ, CREATE_ALWAYS, kTestFileFlags) == 0;
    file.Close();
    file.Delete(name.GetString());
    return opened ? 0 : 1;
}

int CheckPathsWritable(const std::list<std::wstring>& paths) {
    if (paths.empty()) {
        ReportAssertion(0, kSourceFile, kLineCheckPathsEmpty);
        return 0;
    }
    // The installation prefix is brought to exactly one trailing '/' to match how
    // CheckPathWritable forms each entry.
    CBasicString programFiles = GetSpecialFolderPath(CSIDL_PROGRAM_FILES);
    programFiles.TrimRightChar(L'/');
    programFiles += L'/';
    // One fresh GUID-based name serves every path of the call.
    std::string testName = ToSystemText(NewGuidText()) + ".tmp";
    CBasicFile file(nullptr, nullptr);
    for (const std::wstring& path : paths) {
        int result = CheckPathWritable(path, programFiles, testName, file);
        if (result != 0) return result;
    }
    return 0;
}

CBasicString GetPerUserDataFolder(CBasicString folder, CBasicString subFolder) {
    CBasicString result;
    // Only an absolute folder that already exists is taken as given; anything else falls back to
    // the application-data folder.
    if (!folder.IsEmpty() && folder.GetAt(0) == L'/' && PathExists(folder.GetString())) {
        result = folder;
    } else {
        CBasicString appData = GetSpecialFolderPath(CSIDL_APPDATA);
        if (appData.IsEmpty()) {
            ReportAssertion(0, kSourceFile, kLineNoAppData);
            return CBasicString();
        }
        // The program's file title, taken from its module path, keeps the data of different
        // programs apart; subFolder adds one more level.
        result = appData + L"/Morvane/" + GetFileTitleFromPath(GetModulePath(nullptr).GetString());
        if (!subFolder.IsEmpty()) result += L'/' + subFolder;
    }
    // Trailing slashes are brought to exactly one before the folder and its parents are created.
    // The path is returned whatever CreateFolder reports.
    result.TrimRightChar(L'/');
    result += L'/';
    CBasicFile file(nullptr, nullptr);
    file.CreateFolder(result.GetString());
    return result;
}

std::string GetXdgFolder(const char* variable, const char* underHome) {
    const char* value = getenv(variable);
    // A relative value is to be ignored.
    if (value && *value == '/') return WithoutTrailingSlashes(value);
    std::string home = HomeFolder();
    if (home.empty()) return std::string();
    home = WithoutTrailingSlashes(home);
    // A home of "/" gives "/.local/share", not "//.local/share"; HOME="/home/u/" gives
    // "/home/u/.local/share".
    return (home == "/" ? std::string() : home) + "/" + underHome;
}

std::string GetXdgUserFolder(const char* key) {
    struct Default {
        const char* key;
        const char* folder;
    };
    static const Default kDefaults[] = {
        {"DESKTOP", "Desktop"},     {"DOWNLOAD", "Downloads"}, {"TEMPLATES", "Templates"}, {"PUBLICSHARE", "Public"},
        {"DOCUMENTS", "Documents"}, {"MUSIC", "Music"},        {"PICTURES", "Pictures"},   {"VIDEOS", "Videos"}};
    std::string home = HomeFolder();
    if (home.empty()) return std::string();
    home = WithoutTrailingSlashes(home);
    // The last line that sets the key decides, as when the shell reads it.
    std::string folder;
    std::string config = GetXdgFolder("XDG_CONFIG_HOME", ".config");
    // The "e" mode opens the file with close-on-exec. A missing file or an empty config folder
    // just leaves the defaults in force.
    if (FILE* file = config.empty() ? nullptr : fopen((config + "/user-dirs.dirs").c_str(), "re")) {
        char buffer[4096];
        while (fgets(buffer, sizeof(buffer), file)) {
            std::string line(buffer);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            std::string value = UserDirsValue(line, key, home);
            if (!value.empty()) folder = value;
        }
        fclose(file);
    }
    if (!folder.empty()) return folder;
    // The defaults are searched only when the file set no value; a key not in the table gives "".
    for (const Default& d : kDefaults)
        if (strcmp(d.key, key) == 0) return (home == "/" ? std::string() : home) + "/" + d.folder;
    return std::string();
}
