#pragma once
// TUhr: the analog clock of the about box. A square face with a frame ring, twelve
// hour marks and three hands, redrawn once a second.

#include <QBrush>
#include <QColor>
#include <QPoint>
#include <QTime>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QPainter;
class QPaintEvent;
class QResizeEvent;
class QTimer;

// Hand angles in radians, clockwise from 12 o'clock. The hour hand moves each minute,
// the minute hand each second, the second hand in steps of 6 degrees; hours 12 to 23 wrap.
struct HandAngles {
  double Hour;
  double Minute;
  double Second;
};
HandAngles HandAnglesAt(int hour, int minute, int second);

// End of a hand of length len at angle; each offset rounded to nearest, halves to even.
QPoint HandEndPoint(const QPoint& centre, double angle, int len);

// The hour positions on a circle of radius rho - 1 about centre, 12 o'clock first and
// clockwise; the thirteenth point is 12 o'clock again. Symmetric about the centre.
std::array<QPoint, 13> MarkPoints(const QPoint& centre, int rho);

class TUhr;

// A hand. Setting a property repaints its clock.
class TZeiger {
 public:
  TZeiger(TUhr* owner, const QColor& color, int thickness);
  virtual ~TZeiger() = default;
  TZeiger(const TZeiger&) = delete;
  TZeiger& operator=(const TZeiger&) = delete;

  QColor Color() const { return color_; }
  void SetColor(const QColor& color);
  int Thickness() const { return thickness_; }
  void SetThickness(int thickness);
  int Len() const { return len_; }
  virtual void SetLen(int len);
  bool Hidden() const { return hidden_; }
  void SetHidden(bool hidden);

  // Where the hand was last placed.
  QPoint LastEnd() const { return lastEnd_; }
  void Place(const QPoint& centre, double angle);
  void Draw(QPainter& painter, const QPoint& centre) const;

 protected:
  void Changed();

  TUhr* owner_;
  QColor color_;
  int thickness_;
  int len_ = 0;
  bool hidden_ = false;
  QPoint lastEnd_;
};

// The hour marks: the pen gives their colour and width, Len their length.
class TSkala : public TZeiger {
 public:
  using TZeiger::TZeiger;

  void SetLen(int len) override;  // also recomputes the mark points
  void Recompute();
  const std::array<QPoint, 13>& OuterPoints() const { return outer_; }
  const std::array<QPoint, 13>& InnerPoints() const { return inner_; }
  void DrawMarks(QPainter& painter) const;

 private:
  std::array<QPoint, 13> outer_{};
  std::array<QPoint, 13> inner_{};
};

class TUhr : public QWidget {
  Q_OBJECT

 public:
  explicit TUhr(QWidget* parent = nullptr);
  ~TUhr() override;

  // The face; its colour also fills the space the hands leave.
  const QBrush& FaceBrush() const { return faceBrush_; }
  void SetFaceBrush(const QBrush& brush);
  // The frame ring's colour.
  QColor Color() const { return frameColor_; }
  void SetColor(const QColor& color);
  int FrameWidth() const { return frameWidth_; }
  void SetFrameWidth(int width);  // negative widths count as 0

  TSkala& Skala() { return *skala_; }
  TZeiger& StdZeiger() { return *stdZeiger_; }
  TZeiger& MinZeiger() { return *minZeiger_; }
  TZeiger& SekZeiger() { return *sekZeiger_; }

  QPoint Centre() const { return centre_; }
  int FaceRadius() const { return radius_; }
  QTimer* Timer() const { return timer_; }

  // Where the time comes from; an empty source is the system clock (local time).
  using TimeSource = std::function<QTime()>;
  void SetTimeSource(TimeSource source);
  QTime CurrentTime() const;

  // One timer interval: the hands move to the current time, then the events fire.
  void Tick();

 signals:
  void OnTimer(TUhr* sender);
  void OnHour(TUhr* sender);
  void OnMinute(TUhr* sender);
  void OnSecond(TUhr* sender);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ComputeGeometry(int side);
  void PlaceHands(const QTime& time);

  QTimer* timer_ = nullptr;
  QBrush faceBrush_;
  QColor frameColor_;
  int frameWidth_ = 0;
  int lastHeight_ = 0;
  QPoint centre_;
  int radius_ = 0;
  std::unique_ptr<TSkala> skala_;
  std::unique_ptr<TZeiger> minZeiger_;
  std::unique_ptr<TZeiger> stdZeiger_;
  std::unique_ptr<TZeiger> sekZeiger_;
  TimeSource timeSource_;
};
