// The unit chooser on a catalogue of 10 MB: the time to build it (catalogue read, tree
// made) and the heap it holds beside the catalogue itself, on the offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "core/catalogue.h"
#include "windows/errorreport.h"
#include "windows/mens1app.h"
#include "windows/mens1tree.h"

namespace fs = std::filesystem;

namespace {

void Quiet(MessageKind, const QString&, const QString&) {}

// A catalogue of about 10 MB: categories of 100 units, each unit with all three value
// fields (some 250,000 units, a million entries).
QString TenMegabyteCatalogue(const QTemporaryDir& folder) {
  const fs::path path = folder.filePath(QStringLiteral("mens1.txt")).toStdString();
  std::ofstream out(path, std::ios::binary);
  out << "[Metrisch]\t1\r\nm\t1\r\n";
  for (int i = 0; fs::file_size(path) < 10'000'000 || i % 100 != 0; ++i) {
    if (i % 100 == 0) out << "[Kategorie Nr. " << i / 100 << "]\t" << 1 + i / 100 % 9 << "\r\n";
    out << "Einheit Nr. " << i << " (Fuß)\t0." << 250000 + i << "\t0\t" << 1 + i % 16 << "\r\n";
    if (i % 1000 == 0) out.flush();
  }
  out.close();
  return QString::fromStdString(path.string());
}

// One application and one working folder with the generated catalogue for the whole run.
const QTemporaryDir& Prepare() {
  static QTemporaryDir* folder = nullptr;
  static QApplication* app = nullptr;
  if (app) return *folder;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "bench_tree";
  static char* argv[] = {name, nullptr};
  folder = new QTemporaryDir;
  app = new TApplication(argc, argv);
  SetNumberConventions();
  SetMessageSink(Quiet);
  TenMegabyteCatalogue(*folder);
  QDir::setCurrent(folder->path());
  return *folder;
}

// Small blocks from the arena and large ones mapped on their own.
size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

constexpr double MB = 1024.0 * 1024.0;

void BM_ChooserOf10MBCatalogue(benchmark::State& state) {
  const QTemporaryDir& folder = Prepare();
  const std::string file = folder.filePath(QStringLiteral("mens1.txt")).toStdString();
  const QString pictures = QStringLiteral(MENSOLDE_SOURCE_DIR "/data/mens1tree.bmp");
  size_t catalogueBytes = 0;
  {
    const size_t before = HeapInUse();
    TCatalogue catalogue;
    LoadCatalogue(catalogue, file);
    catalogueBytes = HeapInUse() - before;
    state.counters["entries"] = catalogue.Count();
  }
  size_t chooserBytes = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    auto tree = std::make_unique<TFTree>(nullptr, file, pictures);
    // Shown with the last category open, as a user would scroll there.
    tree->SelectIndex(tree->Catalogue().Count() - 1);
    tree->show();
    QCoreApplication::processEvents();
    chooserBytes = HeapInUse() - before;
    state.PauseTiming();
    tree.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / MB;
  state.counters["catalogue_MB"] = static_cast<double>(catalogueBytes) / MB;
  state.counters["chooser_MB"] = static_cast<double>(chooserBytes - catalogueBytes) / MB;
}
BENCHMARK(BM_ChooserOf10MBCatalogue)->Unit(benchmark::kMillisecond)->Iterations(3);

// The chooser's own part of that: the tree model over a catalogue already read.
void BM_TreeModelOf10MBCatalogue(benchmark::State& state) {
  const QTemporaryDir& folder = Prepare();
  TCatalogue catalogue;
  LoadCatalogue(catalogue, folder.filePath(QStringLiteral("mens1.txt")).toStdString());
  for (auto _ : state) {
    TUnitModel model(catalogue);
    benchmark::DoNotOptimize(model.rowCount());
  }
}
BENCHMARK(BM_TreeModelOf10MBCatalogue)->Unit(benchmark::kMillisecond);

// One keystroke in the search field of the shown chooser: the tree filtered and shown
// anew. Arg 0: a word a few units hold; 1: one that every unit holds.
void BM_SearchKeystrokeIn10MBCatalogue(benchmark::State& state) {
  const QTemporaryDir& folder = Prepare();
  TFTree tree(nullptr, folder.filePath(QStringLiteral("mens1.txt")).toStdString(), QString());
  tree.show();
  QCoreApplication::processEvents();
  const QString typed = state.range(0) == 0 ? QStringLiteral("nr. 12345") : QStringLiteral("fuss");
  tree.EdSuche->setText(typed);  // the catalogue indexed for searching
  QCoreApplication::processEvents();
  bool shorter = true;  // one letter on, one letter off: each setting is a change
  for (auto _ : state) {
    tree.EdSuche->setText(shorter ? typed.chopped(1) : typed);
    QCoreApplication::processEvents();
    shorter = !shorter;
  }
  state.counters["matches"] = static_cast<double>(tree.Model()->rowCount());
}
BENCHMARK(BM_SearchKeystrokeIn10MBCatalogue)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
