// Services of the operating system around the game: one running copy per
// user (a lock file taken as the mutex, and a socket by which a second copy
// asks the first to come to the front), the command line, starting ourselves
// again, the install folder, the working folder, the user's data folder, and
// the opener of the game's own web pages.
#pragma once
#include <cstddef>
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
// refused or it could not.
int PageOpen(WebPage page, const char* report);

// Forgets the command line and lets the lock go (tests).
void SystemReset();
