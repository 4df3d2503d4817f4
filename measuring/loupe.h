#pragma once
// The overlay's loupe ("L").

#include <QPoint>
#include <QWidget>

class QPaintEvent;
class TFPixel;

// The pixels around the cursor from the clean capture, each shown as a square of Zoom
// device pixels, with a crosshair on the middle one and its coordinates below. It lies
// beside the cursor, never over it, and takes no mouse events.
class TLoupe : public QWidget {
 public:
  static constexpr int Span = 17;  // image pixels across; odd, so one lies in the middle
  static constexpr int Zoom = 8;

  explicit TLoupe(TFPixel* overlay);

  QPoint Centre() const { return centre_; }
  void Follow(QPoint imagePos);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int StripHeight() const;

  TFPixel* overlay_;
  QPoint centre_;
};
