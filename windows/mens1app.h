#pragma once
// The program's start-up and shutdown: number conventions, data folder, the windows in
// their creation order, tray, single instance, the message loop.

#include <QString>

// <prefix>/share/mensolde beside the program's bin folder; empty when it does not exist.
QString InstalledDataFolder();
// The working folder stays the data folder when it holds the catalogue; otherwise the
// installed data folder becomes the working folder when it holds one. Answers the folder.
QString ChooseDataFolder();
QString ChooseDataFolder(const QString& installed);

// "." as the decimal separator for the whole process, whatever the locale.
void SetNumberConventions();

// Creates every window once, in creation order, fills App and wires the windows to each
// other. Throws CatalogueFileError when the catalogue cannot be read (nothing is left
// created then).
void CreateWindows();
// Deletes the windows in reverse order and empties App (tests and benchmarks).
void DestroyWindows();

// The whole program: answers the exit code.
int RunMensolde(int argc, char** argv);
