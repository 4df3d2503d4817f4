#pragma once
// A second copy of the clean capture, made ahead on another thread, so that wiping the
// drawing image costs no copy of the whole picture (33 MB on a 4K screen): the image and
// the spare swap, and the old image is made clean again while the figures are drawn.

#include <QImage>
#include <future>

class TSpareCopy {
 public:
  TSpareCopy() = default;
  ~TSpareCopy();
  TSpareCopy(const TSpareCopy&) = delete;
  TSpareCopy& operator=(const TSpareCopy&) = delete;

  // `picture` becomes a copy of `clean`; its old pixels are the next spare. No painter may
  // be open on `picture`.
  void Wipe(QImage& picture, const QImage& clean);
  // Waits for the copy under way and drops the spare (a new capture, the overlay hidden).
  void Forget();

 private:
  void Wait();
  QImage spare_;
  QImage source_;  // the capture the spare is being or was copied from, held alive
  qint64 sourceKey_ = 0;  // and its cache key then: changed pixels change it
  std::future<void> copying_;
};
