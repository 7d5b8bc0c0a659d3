// SPDX-License-Identifier: GPL-2.0-or-later
// nibblot2.exe and nibblot2-editor.exe: start the installed game or editor in the player's own
// folder, %APPDATA%\nibblot2, so that the levels made with the editor are the ones the game
// plays and nothing under Program Files is ever written. The files the programs write (the
// level file, the editor's font) are copied there when missing and are the player's from then
// on; every other data file is read from the installed data folder (NIBBLOT2_DATA). The
// arguments go to the program as they are, and its exit code is the launcher's.
// Built once per program, with NIB_LAUNCHER (its own name) and NIB_PROGRAM (the program's file).
#include <shlobj.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

const wchar_t* const WrittenFiles[] = {L"NIBBLOT.VEL", L"dos.fnt"};
// How long a start waits for another one that fills the folder.
constexpr DWORD LockWaitMs = 60000;

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

// The system's own words for `error`, without the line end.
std::wstring describe(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring out = n > 0 ? std::wstring(text, n) : L"error " + std::to_wstring(error);
  LocalFree(text);
  while (!out.empty() && (out.back() == L'\n' || out.back() == L'\r' || out.back() == L'.')) {
    out.pop_back();
  }
  return out;
}

// Says why the start failed and ends it: on standard error when there is one (a console, a
// script), else in a dialog, as after a start from the Start menu, where nobody reads a stream;
// a script that redirected the stream would wait for a click it cannot give.
[[noreturn]] void fail(const std::wstring& why) {
  const std::wstring message = std::wstring(NIB_LAUNCHER) + L": " + why;
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  const std::string line = utf8(message) + "\r\n";
  DWORD written = 0;
  if (err == nullptr || err == INVALID_HANDLE_VALUE ||
      !WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) {
    MessageBoxW(nullptr, message.c_str(), L"Nibblot 2", MB_OK | MB_ICONERROR);
  }
  ExitProcess(1);
}

[[noreturn]] void failWith(const std::wstring& what, DWORD error) {
  fail(what + L": " + describe(error));
}

std::wstring ownFolder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) failWith(L"cannot find the launcher's own folder", GetLastError());
    if (n < buffer.size()) {
      std::wstring path(buffer.data(), n);
      return path.substr(0, path.find_last_of(L"\\/"));
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool isFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::wstring playersFolder() {
  wchar_t* roaming = nullptr;
  const HRESULT result =
      SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &roaming);
  if (FAILED(result)) {
    CoTaskMemFree(roaming);
    failWith(L"cannot find the folder for the player's files (AppData)",
             static_cast<DWORD>(result));
  }
  std::wstring folder = std::wstring(roaming) + L"\\nibblot2";
  CoTaskMemFree(roaming);
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    failWith(L"cannot make the folder " + folder, GetLastError());
  }
  if (!isFolder(folder)) fail(L"cannot make the folder " + folder + L": a file is in its place");
  return folder;
}

// One start fills the folder at a time; the lock file goes when its holder closes it or dies.
HANDLE lockFolder(const std::wstring& folder) {
  const std::wstring name = folder + L"\\.nibblot2-start.lock";
  for (DWORD waited = 0;; waited += 100) {
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    const DWORD error = GetLastError();
    // Another start holds it, or has just let it go and its deletion is under way.
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) {
      failWith(L"cannot lock the folder " + folder, error);
    }
    if (waited >= LockWaitMs) fail(L"another start has kept the folder " + folder + L" busy");
    Sleep(100);
  }
}

// A start killed while it copied left at most a part file; only the lock's holder makes them.
void removeParts(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\.*.part").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring part = folder + L"\\" + found.cFileName;
    SetFileAttributesW(part.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileW(part.c_str())) failWith(L"cannot remove " + part, GetLastError());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// The installed file copied into the folder when the folder lacks it: to a part file, synced,
// then renamed, so that the name only ever holds a whole file; one the player has is kept.
void copyWhenMissing(const std::wstring& data, const std::wstring& folder, const wchar_t* name) {
  const std::wstring target = folder + L"\\" + name;
  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) return;
  const std::wstring source = data + L"\\" + name;
  const std::wstring part = folder + L"\\." + name + L".part";
  if (!CopyFileW(source.c_str(), part.c_str(), FALSE)) {
    failWith(L"cannot copy " + source + L" to " + folder, GetLastError());
  }
  // The player writes the copy, whatever the installed file's attributes.
  SetFileAttributesW(part.c_str(), FILE_ATTRIBUTE_NORMAL);
  HANDLE h = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE || !FlushFileBuffers(h)) {
    const DWORD error = GetLastError();
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    failWith(L"cannot write " + part, error);
  }
  CloseHandle(h);
  if (!MoveFileExW(part.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    failWith(L"cannot put " + target + L" in place", GetLastError());
  }
}

// What follows the launcher's own name on its command line, as it was given: the first
// argument ends as the C run-time's parse ends it (a quoted name at the closing quote).
std::wstring argumentsGiven() {
  const wchar_t* line = GetCommandLineW();
  if (*line == L'"') {
    ++line;
    while (*line != L'\0' && *line != L'"') ++line;
    if (*line == L'"') ++line;
  } else {
    while (*line != L'\0' && *line != L' ' && *line != L'\t') ++line;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

}  // namespace

int main() {
  const std::wstring here = ownFolder();
  // Installed, the data set is in data\ beside the launcher; unpacked from the zip, it lies
  // beside the launcher itself.
  std::wstring data = here + L"\\data";
  if (!isFolder(data) &&
      GetFileAttributesW((here + L"\\NIBBLOT.VEL").c_str()) != INVALID_FILE_ATTRIBUTES) {
    data = here;
  }
  const std::wstring program = here + L"\\" + NIB_PROGRAM;
  if (!isFolder(data)) fail(L"the installed data set is missing: " + data);
  if (GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES) {
    fail(L"the installed program is missing: " + program);
  }
  const std::wstring folder = playersFolder();
  HANDLE lock = lockFolder(folder);
  removeParts(folder);
  for (const wchar_t* name : WrittenFiles) copyWhenMissing(data, folder, name);
  CloseHandle(lock);
  if (!SetEnvironmentVariableW(L"NIBBLOT2_DATA", data.c_str())) {
    failWith(L"cannot name the installed data to the program", GetLastError());
  }

  std::wstring commandLine = L"\"" + program + L"\"";
  const std::wstring arguments = argumentsGiven();
  if (!arguments.empty()) commandLine += L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // The program's output goes where the launcher's would, when the launcher has any (a console,
  // a script's pipe); from the Start menu it has none, and the program keeps its hidden console.
  HANDLE streams[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                      GetStdHandle(STD_ERROR_HANDLE)};
  bool anyStream = false;
  for (HANDLE& stream : streams) {
    if (stream == INVALID_HANDLE_VALUE) stream = nullptr;
    if (stream != nullptr) {
      anyStream = true;
      SetHandleInformation(stream, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
  }
  if (anyStream) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = streams[0];
    startup.hStdOutput = streams[1];
    startup.hStdError = streams[2];
  }
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                      anyStream ? TRUE : FALSE, CREATE_NO_WINDOW, nullptr, folder.c_str(), &startup,
                      &started)) {
    failWith(L"cannot start " + program, GetLastError());
  }
  CloseHandle(started.hThread);
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD code = 1;
  if (!GetExitCodeProcess(started.hProcess, &code)) code = 1;
  CloseHandle(started.hProcess);
  return static_cast<int>(code);
}
