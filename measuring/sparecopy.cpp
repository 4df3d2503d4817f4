#include "measuring/sparecopy.h"

#include <QColorSpace>
#include <cstring>
#include <exception>
#include <functional>
#include <new>

namespace {

// Pixels copied byte for byte make an equal image only with the same layout, and a saved
// picture carries the rest.
bool SameKind(const QImage& a, const QImage& b) {
  return !a.isNull() && a.size() == b.size() && a.format() == b.format() && a.bytesPerLine() == b.bytesPerLine() &&
         a.sizeInBytes() == b.sizeInBytes() && a.devicePixelRatio() == b.devicePixelRatio() &&
         a.dotsPerMeterX() == b.dotsPerMeterX() && a.dotsPerMeterY() == b.dotsPerMeterY() &&
         a.colorSpace() == b.colorSpace() && a.text() == b.text();
}

}  // namespace

TSpareCopy::~TSpareCopy() { Wait(); }

void TSpareCopy::Wait() {
  if (copying_.valid()) copying_.get();
}

void TSpareCopy::Forget() {
  Wait();
  spare_ = QImage();
  source_ = QImage();
  sourceKey_ = 0;
}

void TSpareCopy::Wipe(QImage& picture, const QImage& clean) {
  Wait();
  if (sourceKey_ == clean.cacheKey() && SameKind(spare_, clean)) {
    picture.swap(spare_);
  } else if (SameKind(picture, clean)) {
    std::memcpy(picture.bits(), clean.constBits(), static_cast<size_t>(clean.sizeInBytes()));
  } else {
    picture = clean.copy();
  }
  // The next spare: the old pixels made clean, or a first copy.
  source_ = clean;
  sourceKey_ = clean.cacheKey();
  std::function<void()> job;
  if (SameKind(spare_, clean)) {
    uchar* to = spare_.bits();  // detached here, not on the other thread
    if (!to) {  // no memory for the detached copy: the next wipe copies itself
      spare_ = QImage();
      return;
    }
    const uchar* from = source_.constBits();
    const size_t bytes = static_cast<size_t>(source_.sizeInBytes());
    job = [to, from, bytes] { std::memcpy(to, from, bytes); };
  } else {
    spare_ = QImage();
    if (clean.isNull()) return;
    job = [this] {
      try {
        spare_ = source_.copy();  // null where memory is short: the next wipe copies itself
      } catch (const std::bad_alloc&) {
        spare_ = QImage();
      }
    };
  }
  try {
    copying_ = std::async(std::launch::async, job);
  } catch (const std::exception&) {
    job();  // no thread to be had
  }
}
