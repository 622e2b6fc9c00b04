// Services of the operating system around the game: one running copy per
// user (a lock file taken as the mutex, and a socket by which a second copy
// asks the first to come to the front), the command line, starting ourselves
// again, the install folder, the working folder, the user's data folder, the
// opener of the game's own web pages, and the end of the session
// (termination signals, a window system that went away).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// ---- One running copy per user ----

// Asks a running copy that holds the lock `name` to come to the front: 1
// when one answered (it restores and raises its window), 0 when none runs
// or it takes no requests now; it never waits for the other copy.
int InstanceAskRunningToFront(const char* name);
// Takes the per-user lock `name` (letters, digits, '_' and '-', at most 64):
// 1 when this copy now holds it, or when no lock can be made at all (the
// game then runs as if alone); 0 when another copy holds it or the name is
// not valid. Holding it, this copy also listens for front requests.
int InstanceLockAcquire(const char* name);
// Lets the lock and the listener go; a second call does nothing.
void InstanceLockRelease();
int InstanceLockHeld();
// Serves waiting front requests (raises the main window); the message
// retrieval calls it, so a request is answered within one timer period.
void InstanceServicePoll();
// The folder of the lock and the socket: $XDG_RUNTIME_DIR when it is ours,
// else /tmp (the names then carry the user id).
std::string InstanceRuntimeFolder();

// ---- Command line and restart ----

// Keeps the program's arguments (main's argc and argv).
void CommandLineSet(int argc, const char* const* argv);
// The text after the program name: the arguments joined by single blanks.
const char* CommandLineText();

// Starts a program with exactly this argument vector (argv[0] first, null
// ended) and no shell, with our environment. 1 when started; *pid when given.
int ProcessSpawn(const char* path, const char* const* argv, int* pid);
// Starts our own executable again with the given arguments after its name
// (null ended). 1 when started.
int ProcessRestartSelf(const char* const* args);

// ---- Folders ----

// The folder the game is installed in: $KESTRO_HOME when set to an existing
// folder, else the folder of the executable. Empties the buffer first; 0
// when neither is known or the path does not fit (size counts the end NUL).
int InstallFolderRead(char* buffer, size_t size);
// chdir: 1 or 0.
int WorkingFolderSet(const char* path);
// getcwd into buffer: 1 or 0.
int WorkingFolderGet(char* buffer, size_t size);
// 1 when a file can be made in the folder. It is tried, not asked: access()
// says yes to root on a folder nothing can be written to.
int FolderWritable(const char* path);
// The user's own data folder of a program: $XDG_DATA_HOME/name when that is
// an absolute path, else $HOME/.local/share/name; made (with the folders
// above it) when missing. Empty when there is none or it cannot be made.
std::string UserDataFolder(const char* name);

// ---- The game's web pages ----

// The one host all pages live on.
inline constexpr char kWebHost[] = "www.kestro-arcade.example";

enum class WebPage { Home, Help, MoreGames, ScoreTable };
inline constexpr size_t kScoreReportLetters = 208;

// The https address of a page. ScoreTable takes the encoded report: exactly
// 208 letters and digits; anything else is refused (empty result). The other
// pages take no text (null).
std::string PageAddress(WebPage page, const char* report);
// Opens the page in the user's browser: 1 when the backend opened it, 0 when
// refused or it could not (*why, when given, says which).
int PageOpen(WebPage page, const char* report, std::string* why = nullptr);
// 1 when the backend has a way to open pages at all; 0 with *why otherwise.
int PageOpenerReady(std::string* why = nullptr);

// The desktop's own opener of addresses: xdg-open, found on $PATH (relative
// entries skipped) and given the address as its one argument, without a
// shell, its output discarded. 1 when it reported success, or when it is
// still busy after DesktopOpenWaitMs (then it runs the browser in its own
// place and is left to it); 0 with *why when it is missing, cannot start or
// reports a failure.
inline constexpr uint32_t DesktopOpenWaitMs = 3000;
int DesktopOpen(const char* address, std::string* why);
// 1 when xdg-open is on $PATH; 0 with *why otherwise.
int DesktopOpenerFound(std::string* why);

// ---- The end of the session ----

// WM_ENDSESSION carries wParam 1 and one of these in lParam.
enum class SessionEnd : uint32_t { Asked = 1, WindowLost = 2 };

// From now on SIGTERM, SIGINT and SIGHUP (the desktop logging out, the user
// ending the program, its terminal closed) no longer end the program where
// it stands: the first one is a request to quit in order (SessionEndRequest
// with Asked); a second one ends the program at once, as the signal always
// did.
void SessionSignalsWatch();
// The system asks the program to end, or its window is gone. Safe in a
// signal handler; only the first request counts.
void SessionEndRequest(SessionEnd reason);
// The message retrieval calls this: a requested end reaches the main window
// as WM_ENDSESSION once, as soon as the main window exists.
void SessionEndPoll();

// The connection to the window system is lost for good, in the middle of a
// call to it: nothing more can be shown or asked of it, and the call cannot
// come back. Runs the last words given (the game's save) with why, then ends
// the process with status 0 without returning and without touching
// anything else (no destructor talks to the dead connection).
using SessionLastWords = void (*)(const char* why);
void SessionSetLastWords(SessionLastWords lastWords);
[[noreturn]] void SessionLost(const char* why);

// Forgets the command line, lets the lock go, puts the signals back as they
// were and forgets any end of the session (tests).
void SystemReset();
