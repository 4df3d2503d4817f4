#pragma once
// Button glyphs and the program icon: read from the data folder's "glyphs" folder (each
// glyph at 16 pixels and, as NAME@2x.png, at 32 for screens that scale by two) and
// mensolde.png; drawn here when a file is missing, so no button is ever blank.

#include <QIcon>
#include <QString>

QIcon Glyph(const QString& name);
// A pair of compasses forming the letter M inside a circle.
QIcon MensoldeIcon();
