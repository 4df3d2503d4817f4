#pragma once
// Every window of the program takes its place as it is shown (where: PlaceOnFirstShow in
// windows/formcommon.h).

class QWidget;

// Called by the windows as they are shown (setVisible), before the window system has made
// them: a place given then is that of the frame, which is not known before.
void PlaceIfDue(QWidget* window);

// A window over Base (QWidget, QDialog) that places itself through PlaceIfDue.
template <class Base>
class TPlacedWindow : public Base {
 public:
  using Base::Base;
  void setVisible(bool visible) override {
    if (visible) PlaceIfDue(this);
    Base::setVisible(visible);
  }
};
