#pragma once
// Where the file dialogs open: the folder last used for that kind of file, else the user's
// documents, else home; never the program's own folder among its pictures.

#include <QString>

class QFileDialog;

enum class TFileKind { Figures, Pictures, Measures };

QString StartFolder(TFileKind kind);
// The chosen file's folder, where it exists, becomes its kind's start folder (kept with the
// settings).
void RememberFolder(TFileKind kind, const QString& chosenFile);
// The dialog in its kind's folder with `name` offered; its list's columns as wide as their
// headings, which the dialog's own widths cut off in German.
void OpenIn(QFileDialog* dialog, TFileKind kind, const QString& name);
