/*
 * Gives the program's windows their shared look and decides where each of them opens. TForm
 * stretches a stored picture over its whole rect and sends free-area left presses and right clicks
 * to the main window's menus through App.FMain. Placement runs in two steps: PlaceOnFirstShow only
 * marks a window, and PlaceIfDue then runs Place at most once for it. Place picks a stored, a
 * beside-the-converter or a centred frame through FitOnScreens and PlaceBeside, and leaves a
 * FrameWatch behind to refit the window once its real border is known. The other helpers convert
 * positions to and from screen pixels and build or colour controls.
 */
#include "windows/formcommon.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <tuple>

#include "windows/appwindows.h"
#include "windows/mens1main.h"

TForm::TForm(QWidget* parent, Qt::WindowFlags flags) : TPlacedWindow(parent, flags) {}

void TForm::SetBackground(const QPixmap& picture) {
  background_ = picture;
  update();
}

void TForm::InstallKeyPreview() {
  // Only children whose top-level window is this form get the filter, so widgets of separate
  // windows it owns keep their own key handling. Children created after the call are not covered,
  // so it must run once the controls exist.
  for (QWidget* child : findChildren<QWidget*>())
    if (child->window() == this) child->installEventFilter(this);
}

void TForm::paintEvent(QPaintEvent*) {
  // Without a picture nothing is drawn, and the widget's normal background shows.
  if (background_.isNull()) return;
  QPainter painter(this);
  painter.drawPixmap(rect(), background_);
}

// A top-level form anchors the menu at its frame's top left; a form embedded in another window
// anchors it at its own top left, mapped to global coordinates.
void TForm::mousePressEvent(QMouseEvent* event) {
  // Presses that labels and pages leave unhandled arrive here too: only the free area counts.
  if (event->button() == Qt::LeftButton && !childAt(event->position().toPoint()))
    PopupMainMenu(isWindow() ? frameGeometry().topLeft() : mapToGlobal(QPoint(0, 0)));
}

// Right clicks that children leave unhandled arrive here too and open the help menu at the click's
// global position.
void TForm::contextMenuEvent(QContextMenuEvent* event) { PopupHelpMenu(event->globalPos()); }

// Both menu helpers ignore clicks made before start-up has created the main window.
void PopupMainMenu(const QPoint& globalPos) {
  if (App.FMain) App.FMain->PopupMain(globalPos);
}

void PopupHelpMenu(const QPoint& globalPos) {
  if (App.FMain) App.FMain->PopupHelp(globalPos);
}

// --- Where windows open -------------------------------------------------------------------

namespace {

// Dynamic properties hold each window's placement state: Placed once Place has run, StoredPlace
// when the settings gave a position, Placeable when placing at first showing was asked for.
const char* const PlacedProperty = "mensoldePlaced";
const char* const StoredProperty = "mensoldeStoredPlace";
const char* const PlaceableProperty = "mensoldePlaceable";

// Available geometry leaves out task bars and docks, so fitted windows stay clear of them.
std::vector<QRect> AvailableScreens() {
  std::vector<QRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->availableGeometry());
  return screens;
}

// The area is computed as long long because width times height of large rectangles can exceed the
// int range.
long long Overlap(const QRect& a, const QRect& b) {
  const QRect common = a.intersected(b);
  return common.isEmpty() ? 0 : 1LL * common.width() * common.height();
}

// How far apart two rectangles lie (0 when they touch or overlap).
int Distance(const QRect& a, const QRect& b) {
  // QRect::right() is left plus width minus one, hence the extra one: a rect ending at 99 and one
  // starting at 100 touch, giving 0; one starting at 110 gives 10.
  const int dx = std::max({0, b.left() - a.right() - 1, a.left() - b.right() - 1});
  const int dy = std::max({0, b.top() - a.bottom() - 1, a.top() - b.bottom() - 1});
  return dx + dy;
}

// A point in a gap between screens or off all of them falls to the screen nearest by Distance.
const QScreen* ScreenNear(const QPoint& logical) {
  if (const QScreen* screen = QGuiApplication::screenAt(logical)) return screen;
  const QScreen* best = QGuiApplication::primaryScreen();
  int bestDistance = -1;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const int distance = Distance(screen->geometry(), QRect(logical, QSize(1, 1)));
    if (bestDistance < 0 || distance < bestDistance) {
      bestDistance = distance;
      best = screen;
    }
  }
  return best;
}

// The border the window manager adds: known once the window has been on the screen; before,
// that of another window of the program serves as the likely one.
QMargins FrameMargins(const QWidget* window) {
  // Shared by all calls: a window not framed yet borrows the margins last measured, even from a
  // window that has since closed.
  static QMargins known;
  auto margins = [](const QWidget* w) {
    const QRect frame = w->frameGeometry(), inner = w->geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
  };
  if (window->windowFlags() & Qt::FramelessWindowHint) return {};
  // A framed window measures its own border and updates the shared margins.
  if (window->frameGeometry() != window->geometry()) return known = margins(window);
  for (const QWidget* w : QApplication::topLevelWidgets())
    if (w != window && w->isVisible() && w->frameGeometry() != w->geometry()) return known = margins(w);
  return known;
}

// The frames of the program's other open windows.
std::vector<QRect> OpenFrames(const QWidget* except, const QWidget* anchor) {
  std::vector<QRect> frames;
  for (const QWidget* w : QApplication::topLevelWidgets()) {
    // Popups, tool tips and the desktop widget are skipped, so an open menu or the desktop does
    // not block places.
    if (w == except || w == anchor || !w->isVisible()) continue;
    const Qt::WindowType type = w->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
    frames.push_back(w->frameGeometry());
  }
  return frames;
}

// The frame that Place allows for is a guess until the window manager has framed the window
// (and early on, with no framed window to learn from, a short one). Once the real frame shows,
// a frame that reaches off its screen is fitted onto it again.
class FrameWatch : public QObject {
 public:
  // Parented to the window, so it goes with it at the latest; it deletes itself at the first check
  // that finds the window framed or older than Watched.
  explicit FrameWatch(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
    age_.start();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    // The check is deferred to the event loop, so it reads the geometry after the move, resize or
    // show has finished; returning false leaves the event to the window.
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show)
      QTimer::singleShot(0, this, [this] { Check(); });
    return false;
  }

 private:
  void Check() {
    constexpr qint64 Watched = 3000;  // ms; a frame comes within a moment of the showing
    if (age_.elapsed() > Watched) return deleteLater();
    // A hidden window is not checked now; the watch waits for its next event.
    if (!window_->isVisible()) return;
    const QRect frame = window_->frameGeometry();
    if (frame == window_->geometry()) return;  // not framed yet
    const QRect fitted = FitOnScreens(frame, AvailableScreens());
    if (fitted != frame) {
      // The inner size shrinks by as much as the frame had to: a frame 900 high fitted to 800
      // shrinks a window 870 high to 770.
      window_->resize(window_->size() - (frame.size() - fitted.size()));
      window_->move(fitted.topLeft());
    }
    deleteLater();
  }

  QWidget* window_;
  QElapsedTimer age_;
};

void Place(QWidget* window) {
  // Marked first, so PlaceIfDue never places the same window twice.
  window->setProperty(PlacedProperty, true);
  const QMargins margins = FrameMargins(window);
  // pos(): the frame's place, as the store gave it.
  QRect frame(window->pos(), window->size().grownBy(margins));
  const std::vector<QRect> screens = AvailableScreens();
  const QWidget* main = App.FMain;
  if (window->property(StoredProperty).toBool()) {
    frame = FitOnScreens(frame, screens);
  } else if (main && main != window && main->isVisible()) {
    const QRect anchor = main->frameGeometry();
    const QScreen* screen = ScreenNear(anchor.center());
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // No window opens larger than the converter's screen.
    frame.setSize(frame.size().boundedTo(area.size()));
    frame.moveTopLeft(PlaceBeside(frame.size(), anchor, OpenFrames(window, main), area));
  } else {
    const QScreen* screen = ScreenNear(QCursor::pos());
    // With no screen known the window keeps its position and size.
    if (!screen) return;
    frame.moveCenter(screen->availableGeometry().center());
    frame = FitOnScreens(frame, {screen->availableGeometry()});
  }
  // The border is taken back off, because resize sets the inner size while move, before the window
  // is made, sets the frame's place.
  const QSize inner = frame.marginsRemoved(margins).size();
  if (inner != window->size()) window->resize(inner);
  // Before the window is made, this is the frame's place.
  window->move(frame.topLeft());
  // The margins may have been a guess, so framed windows are checked again once shown.
  if (!(window->windowFlags() & Qt::FramelessWindowHint)) new FrameWatch(window);
}

}  // namespace

void PlaceOnFirstShow(QWidget* window) { window->setProperty(PlaceableProperty, true); }

void PlaceIfDue(QWidget* window) {
  // Places at most once, and only windows marked by PlaceOnFirstShow.
  if (window->property(PlaceableProperty).toBool() && !window->property(PlacedProperty).toBool()) Place(window);
}

void MarkStoredPlace(QWidget* window) { window->setProperty(StoredProperty, true); }

bool HasPlace(const QWidget* window) {
  // Created: shown at least once.
  return window->testAttribute(Qt::WA_WState_Created) || window->property(StoredProperty).toBool();
}

QRect FitOnScreens(const QRect& frame, const std::vector<QRect>& screens) {
  if (screens.empty()) return frame;
  const QRect* best = &screens.front();
  long long bestOverlap = -1;
  int bestDistance = 0;
  for (const QRect& screen : screens) {
    const long long overlap = Overlap(frame, screen);
    const int distance = Distance(frame, screen);
    // Equal positive overlaps keep the earlier screen; distance decides only among screens the
    // frame does not touch at all.
    if (overlap > bestOverlap || (overlap == 0 && bestOverlap == 0 && distance < bestDistance)) {
      best = &screen;
      bestOverlap = overlap;
      bestDistance = distance;
    }
  }
  // Shrinking first keeps each clamp range valid. Example: an 800×600 frame at (1700,100) on
  // screen 0..1919 × 0..1079 keeps its size and is clamped to left 1120, giving (1120,100).
  const QSize size = frame.size().boundedTo(best->size());
  const int left = std::clamp(frame.left(), best->left(), best->right() + 1 - size.width());
  const int top = std::clamp(frame.top(), best->top(), best->bottom() + 1 - size.height());
  return QRect(QPoint(left, top), size);
}

QPoint PlaceBeside(const QSize& size, const QRect& anchor, const std::vector<QRect>& taken, const QRect& screen) {
  constexpr int Gap = 8;
  const int w = size.width(), h = size.height();
  // Every rectangle offers six corners: right and below, left and above, then right aligned to the
  // bottom and below aligned to the right. Each is fitted onto the screen, so a pushed-back
  // candidate may overlap again.
  std::vector<QRect> around{anchor};
  around.insert(around.end(), taken.begin(), taken.end());
  // Right of, below, left of and above the converter first, then of the windows beside it.
  std::vector<QRect> candidates;
  for (const QRect& r : around) {
    for (const QPoint corner : {QPoint(r.right() + 1 + Gap, r.top()), QPoint(r.left(), r.bottom() + 1 + Gap),
                                QPoint(r.left() - Gap - w, r.top()), QPoint(r.left(), r.top() - Gap - h),
                                QPoint(r.right() + 1 + Gap, r.bottom() + 1 - h),
                                QPoint(r.right() + 1 - w, r.bottom() + 1 + Gap)})
      candidates.push_back(FitOnScreens(QRect(corner, size), {screen}));
  }
  // A screen too small to show both: its corners may cover the converter least.
  for (const QPoint corner : {screen.topLeft(), screen.topRight(), screen.bottomLeft(), screen.bottomRight()})
    candidates.push_back(FitOnScreens(QRect(corner, size), {screen}));
  // Clear of the converter first, then of the other windows, then nearest.
  const QRect* best = nullptr;
  long long bestCover = 0, bestOverlap = 0;
  int bestDistance = 0;
  for (const QRect& c : candidates) {
    const long long cover = Overlap(c, anchor);
    long long overlap = 0;
    for (const QRect& t : taken) overlap += Overlap(c, t);
    const int distance = Distance(c, anchor);
    // The comparison is lexicographic and strict, so among equals the earlier candidate wins,
    // first of all right of the converter. Anchor (100,100) 400×300 and size 300×200 give first
    // (508,100), with cover 0 and distance 8.
    if (!best || std::tie(cover, overlap, distance) < std::tie(bestCover, bestOverlap, bestDistance)) {
      best = &c;
      bestCover = cover;
      bestOverlap = overlap;
      bestDistance = distance;
    }
  }
  // best is never null: the anchor alone adds six candidates.
  return best->topLeft();
}

QPoint ToScreenPixels(const QPoint& logical) {
  const QScreen* screen = ScreenNear(logical);
  if (!screen) return logical;
  const QPoint origin = screen->geometry().topLeft();
  // Only the offset from the screen's logical origin is scaled: on a screen at (1920,0) with ratio
  // 2, (2020,50) becomes (2120,100).
  const QPointF scaled = QPointF(logical - origin) * screen->devicePixelRatio();
  return origin + scaled.toPoint();
}

QPoint FromScreenPixels(const QPoint& pixels) {
  const QScreen* best = QGuiApplication::primaryScreen();
  int bestDistance = -1;
  for (const QScreen* screen : QGuiApplication::screens()) {
    // A screen's native extent keeps its logical origin and scales its size, matching what
    // ToScreenPixels writes; (2120,100) goes back to (2020,50).
    const QRect native(screen->geometry().topLeft(), screen->geometry().size() * screen->devicePixelRatio());
    const int distance = Distance(native, QRect(pixels, QSize(1, 1)));
    if (bestDistance < 0 || distance < bestDistance) {
      bestDistance = distance;
      best = screen;
    }
  }
  if (!best) return pixels;
  const QPoint origin = best->geometry().topLeft();
  return origin + (QPointF(pixels - origin) / best->devicePixelRatio()).toPoint();
}

// A null window is ignored; showNormal restores a minimized window before it is raised and
// activated.
void ShowWindow(QWidget* window) {
  if (!window) return;
  if (window->isMinimized()) window->showNormal();
  window->show();
  window->raise();
  window->activateWindow();
}

void ReturnToMainWindow(QWidget* dialog) {
  dialog->hide();
  // A hidden main window is left alone.
  if (App.FMain && App.FMain->isVisible()) App.FMain->activateWindow();
}

TEditHL* MakeTypedField(const QString& name, TEditTypes type, const QRect& place, const QString& hint,
                        QWidget* parent) {
  auto* field = new TEditHL(parent);
  field->setObjectName(name);
  field->setGeometry(place);
  field->SetEditType(type);
  // The parent owns the field, as for any child widget.
  field->SetDigits(2);
  field->SetFormatDate(QStringLiteral("dd.MM.yy"));
  field->SetFormatTime(QStringLiteral("hh:mm"));
  field->SetTimeSeconds(false);
  field->setToolTip(hint);
  return field;
}

QFrame* MakeBevel(const QRect& place, QWidget* parent) {
  auto* bevel = new QFrame(parent);
  bevel->setGeometry(place);
  bevel->setFrameShape(QFrame::Panel);
  bevel->setFrameShadow(QFrame::Sunken);
  return bevel;
}

void SetTextColour(QWidget* w, const QColor& text) {
  QPalette p = w->palette();
  // The three roles cover labels, fields and buttons, so one call serves every kind of control.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) p.setColor(role, text);
  w->setPalette(p);
}

void SetBackColour(QWidget* w, const QColor& back) {
  QPalette p = w->palette();
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) p.setColor(role, back);
  w->setPalette(p);
  // Without auto-fill, plain widgets such as labels would not paint the Window role.
  w->setAutoFillBackground(true);
}

void SetNavyBold(QWidget* button) {
  QFont bold = button->font();
  bold.setBold(true);
  button->setFont(bold);
  QPalette navy = button->palette();
  // Only ButtonText changes; the other roles keep their colours.
  navy.setColor(QPalette::ButtonText, QColor(0, 0, 128));
  button->setPalette(navy);
}
