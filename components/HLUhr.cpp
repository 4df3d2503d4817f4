#include "components/HLUhr.h"

#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Rounds to nearest with halves to the even neighbour, as the clock's geometry wants.
int RoundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

QPen HandPen(const QColor& color, int thickness) {
  QPen pen(color, std::max(thickness, 0));
  pen.setCapStyle(Qt::RoundCap);
  return pen;
}

}  // namespace

HandAngles HandAnglesAt(int hour, int minute, int second) {
  const int h = ((hour % 12) + 12) % 12;
  return {(60 * h + minute) * kTwoPi / 720, (60 * minute + second) * kTwoPi / 3600,
          second * kTwoPi / 60};
}

QPoint HandEndPoint(const QPoint& centre, double angle, int len) {
  return {centre.x() + RoundHalfEven(std::sin(angle) * len),
          centre.y() - RoundHalfEven(std::cos(angle) * len)};
}

std::array<QPoint, 13> MarkPoints(const QPoint& centre, int rho) {
  // Sines of 0, 30, 60 and 90 degrees: the offsets repeat by quadrant, so the points are
  // exactly symmetric about the centre.
  static constexpr double kFactor[4] = {0, 0.5, 0.8660254037844, 1};
  int offset[4];
  for (int i = 0; i < 4; ++i) offset[i] = RoundHalfEven((rho - 1) * kFactor[i]);
  std::array<QPoint, 13> points{};
  for (int hour = 0; hour < 13; ++hour) {
    const int k = hour % 12;
    const int quadrant = k / 3;
    const int step = k % 3;
    // Within a quadrant: sine grows from the start axis, cosine shrinks towards the next.
    const int along = offset[step];
    const int across = offset[3 - step];
    int dx = 0;
    int dy = 0;
    switch (quadrant) {
      case 0: dx = along; dy = -across; break;   // 12 to 3
      case 1: dx = across; dy = along; break;    // 3 to 6
      case 2: dx = -along; dy = across; break;   // 6 to 9
      case 3: dx = -across; dy = -along; break;  // 9 to 12
    }
    points[hour] = centre + QPoint(dx, dy);
  }
  return points;
}

TZeiger::TZeiger(TUhr* owner, const QColor& color, int thickness)
    : owner_(owner), color_(color), thickness_(thickness) {}

void TZeiger::Changed() {
  if (owner_) owner_->update();
}

void TZeiger::SetColor(const QColor& color) {
  color_ = color;
  Changed();
}

void TZeiger::SetThickness(int thickness) {
  thickness_ = thickness;
  Changed();
}

void TZeiger::SetLen(int len) {
  len_ = len;
  Changed();
}

void TZeiger::SetHidden(bool hidden) {
  hidden_ = hidden;
  Changed();
}

void TZeiger::Place(const QPoint& centre, double angle) {
  lastEnd_ = HandEndPoint(centre, angle, len_);
}

void TZeiger::Draw(QPainter& painter, const QPoint& centre) const {
  if (hidden_) return;
  painter.setPen(HandPen(color_, thickness_));
  painter.drawLine(lastEnd_, centre);
}

void TSkala::SetLen(int len) {
  len_ = len;
  Recompute();
  Changed();
}

void TSkala::Recompute() {
  const QPoint centre = owner_ ? owner_->Centre() : QPoint();
  const int radius = owner_ ? owner_->FaceRadius() : 0;
  outer_ = MarkPoints(centre, radius);
  inner_ = MarkPoints(centre, radius - len_);
}

void TSkala::DrawMarks(QPainter& painter) const {
  if (hidden_) return;
  painter.setPen(HandPen(color_, thickness_));
  for (int i = 0; i < 12; ++i) painter.drawLine(outer_[i], inner_[i]);
}

TUhr::TUhr(QWidget* parent)
    : QWidget(parent),
      timer_(new QTimer(this)),
      faceBrush_(QColor(128, 128, 128)),  // the classic mid grey
      frameColor_(Qt::black),
      skala_(std::make_unique<TSkala>(this, QColor(Qt::darkBlue), 1)),
      minZeiger_(std::make_unique<TZeiger>(this, QColor(Qt::green), 1)),
      stdZeiger_(std::make_unique<TZeiger>(this, QColor(Qt::green), 2)),
      sekZeiger_(std::make_unique<TZeiger>(this, QColor(Qt::white), 1)) {
  resize(105, 105);
  timer_->setInterval(1000);
  timer_->setTimerType(Qt::PreciseTimer);
  connect(timer_, &QTimer::timeout, this, &TUhr::Tick);
  timer_->start();
}

TUhr::~TUhr() = default;

void TUhr::SetFaceBrush(const QBrush& brush) {
  faceBrush_ = brush;
  update();
}

void TUhr::SetColor(const QColor& color) {
  frameColor_ = color;
  update();
}

void TUhr::SetFrameWidth(int width) {
  frameWidth_ = std::max(width, 0);
  // The face radius depends on the frame: lay the clock out again now, not only when
  // its size changes, or the face would keep its old radius.
  if (lastHeight_ > 0) ComputeGeometry(lastHeight_);
  update();
}

void TUhr::SetTimeSource(TimeSource source) {
  timeSource_ = std::move(source);
  update();
}

QTime TUhr::CurrentTime() const { return timeSource_ ? timeSource_() : QTime::currentTime(); }

void TUhr::ComputeGeometry(int side) {
  const int c = side / 2;
  centre_ = QPoint(c, c);
  radius_ = std::max(c - frameWidth_, 0);
  skala_->SetLen(radius_ / 10);
  sekZeiger_->SetLen(radius_ * 7 / 8);
  minZeiger_->SetLen(sekZeiger_->Len() * 4 / 5);
  stdZeiger_->SetLen(minZeiger_->Len() * 2 / 3);
}

void TUhr::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The clock stays square: a changed height wins, otherwise the changed width.
  const int side = (height() == lastHeight_ && width() != height()) ? width() : height();
  lastHeight_ = side;
  ComputeGeometry(side);
  if (width() != side || height() != side) resize(side, side);
}

void TUhr::PlaceHands(const QTime& time) {
  if (!time.isValid()) return;
  const HandAngles angles = HandAnglesAt(time.hour(), time.minute(), time.second());
  stdZeiger_->Place(centre_, angles.Hour);
  minZeiger_->Place(centre_, angles.Minute);
  sekZeiger_->Place(centre_, angles.Second);
}

// Each tick repaints the whole clock, so a moved or hidden hand needs no erasing.
void TUhr::paintEvent(QPaintEvent*) {
  if (height() != lastHeight_) {
    lastHeight_ = height();
    ComputeGeometry(lastHeight_);
  }
  PlaceHands(CurrentTime());

  QPainter painter(this);
  const QRectF box(centre_.x() - radius_, centre_.y() - radius_, 2 * radius_, 2 * radius_);
  // The frame ring lies inside the face's box, as an inside-frame pen draws it.
  const int ring = std::min(frameWidth_, radius_);
  if (ring > 0) {
    painter.setPen(QPen(frameColor_, ring));
    const double half = ring / 2.0;
    painter.setBrush(faceBrush_);
    painter.drawEllipse(box.adjusted(half, half, -half, -half));
  } else {
    painter.setPen(Qt::NoPen);
    painter.setBrush(faceBrush_);
    painter.drawEllipse(box);
  }
  skala_->DrawMarks(painter);
  stdZeiger_->Draw(painter, centre_);
  minZeiger_->Draw(painter, centre_);
  sekZeiger_->Draw(painter, centre_);
}

void TUhr::Tick() {
  const QTime time = CurrentTime();
  PlaceHands(time);
  update();
  // The hand events come with the tick only: in Qt a paint follows every tick, so
  // firing them on paints as well would fire each twice.
  emit OnSecond(this);
  if (time.second() == 0) emit OnMinute(this);
  if (time.second() == 0 && time.minute() == 0) emit OnHour(this);
  emit OnTimer(this);
}
