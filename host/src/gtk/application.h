#pragma once
// The program's start: the desktop application with its windows. No GTK type appears here, so
// the entry point stays apart from the toolkit.

namespace plotmarch {

// Opens one window, or one window per file given, in the running instance if there is one.
// Returns the process's exit status.
int runApplication(int argc, char** argv);

}  // namespace plotmarch
