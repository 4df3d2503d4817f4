#pragma once
// Button glyphs and the program icon: read from the data folder's "glyphs" folder and
// mensolde.png; drawn here when a file is missing, so no button is ever blank.

#include <QIcon>
#include <QString>

QIcon Glyph(const QString& name);
// A pair of compasses forming the letter M inside a circle.
QIcon MensoldeIcon();
