/*
 * Writes one numbered picture per text on several threads, while the calling thread watches for
 * Python signals. SaveAll checks the pattern and folder, claims the output names in order and
 * starts the workers, which take indexes from a shared counter in TRun. Each index goes to one
 * worker, so the items need no lock. Wait joins the workers before the failures are read, and that
 * join also lets TRun hold plain references.
 */
#include "SaveAll.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "NumberedName.h"
#include "OutputClaims.h"
#include "QuoteName.h"

namespace py = pybind11;

namespace velmar_python {

namespace {

struct TItem {
  std::string Path;
  std::string Failure;  // empty when written
  // Still false after the join when a stop came before a worker reached the item; an empty Failure
  // alone would look like a written file.
  bool Tried = false;
};

struct TRun {
  TRun(const std::vector<std::u16string>& T, const TRequestArgs& A,
       const tavrik_files::TPictureSettings& P, bool O)
      : Texts(T), Args(A), Picture(P), OneFolder(O), Items(T.size()) {}
  const std::vector<std::u16string>& Texts;
  const TRequestArgs& Args;
  const tavrik_files::TPictureSettings& Picture;
  bool OneFolder;
  const tavrik_files::TOutputFolder* Folder = nullptr;  // OneFolder: held open
  std::vector<TItem> Items;
  // The next index to hand out; it ends above the item count, as each worker that runs out has
  // still added one.
  std::atomic<size_t> Next{0};
  std::atomic<bool> Stop{false};
  std::atomic<size_t> Running{0};
  std::mutex Lock;
  std::condition_variable Done;
};

void SaveOne(TRun& Run, size_t Index) {
  TItem& item = Run.Items[Index];
  // Set before the claim is looked at, so a refused claim is reported with its own reason.
  item.Tried = true;
  if (!item.Failure.empty()) return;  // its claim was refused
  TEncoded encoded = Encode(Run.Texts[Index], Run.Args);
  if (encoded.Symbols.empty()) {
    item.Failure = encoded.Refusal;
    return;
  }
  tavrik_files::TWriteFailure failure;
  const auto& grid = encoded.Symbols.front().Grid;
  // With the folder held open, the length of Given() is cut from the front of the path: if that is
  // 4, "out/7.png" becomes "7.png".
  if (Run.Folder != nullptr ? tavrik_files::WritePictureFile(
                                  *Run.Folder, item.Path.substr(Run.Folder->Given().size()), grid,
                                  Run.Picture, failure)
                            : tavrik_files::WritePictureFile(item.Path, grid, Run.Picture, failure))
    return;
  item.Failure = failure.Message(item.Path);
  if (tavrik_files::StopsAll(failure.Reach, Run.OneFolder)) Run.Stop.store(true);
}

void Work(TRun& Run) {
  // Stop is tested before an index is taken, so an item is never taken and then left. With three
  // items, the worker that draws 3 ends its loop.
  for (size_t i; !Run.Stop.load() && (i = Run.Next.fetch_add(1)) < Run.Items.size();)
    SaveOne(Run, i);
  // The count changes under the lock that Wait tests it with, so the last notification can't fall
  // between its test and its sleep.
  const std::lock_guard<std::mutex> lock(Run.Lock);
  Run.Running.fetch_sub(1);
  Run.Done.notify_all();
}

// Waits for the threads, looking for a pending signal every 50 ms; on one,
// stops them, waits, and raises.
void Wait(TRun& Run, std::vector<std::thread>& Threads) {
  bool interrupted = false;
  for (;;) {
    {
      py::gil_scoped_release release;
      std::unique_lock<std::mutex> lock(Run.Lock);
      Run.Done.wait_for(lock, std::chrono::milliseconds(50),
                        [&] { return Run.Running.load() == 0; });
      if (Run.Running.load() == 0 || interrupted) {
        // A worker needs this lock to finish, so joining while holding it would deadlock.
        lock.unlock();
        for (std::thread& t : Threads) t.join();
        break;
      }
    }
    // Needs the GIL, hence outside the block above. The exception stays pending while the next
    // pass joins the workers, and is thrown after the loop.
    if (PyErr_CheckSignals() != 0) {
      interrupted = true;
      Run.Stop.store(true);
    }
  }
  if (interrupted) throw py::error_already_set();
}

}  // namespace

py::list SaveAll(const std::vector<std::u16string>& Texts, const std::string& Pattern,
                 const TRequestArgs& Args, const tavrik_files::TPictureSettings& Picture,
                 void (*Probe)()) {
  if (!tavrik_files::HasNumber(Pattern) || !tavrik_files::BadNumberWidth(Pattern).empty())
    throw py::value_error("the pattern must hold {n} or {n:W} (W from 1 to 9): " +
                          tavrik::QuoteName(Pattern));
  const std::string folder = tavrik_files::TemplateFolder(Pattern);
  // "out/{n}.png" has one folder, "{n}/code.png" one for each text; only the first kind can be
  // checked and held open beforehand.
  TRun run{Texts, Args, Picture, !tavrik_files::HasNumber(folder)};
  if (const int refusal = run.OneFolder ? tavrik_files::FolderRefusal(folder) : 0; refusal != 0) {
    errno = refusal;
    PyErr_SetFromErrnoWithFilename(PyExc_OSError, folder.empty() ? "." : folder.c_str());
    throw py::error_already_set();
  }
  std::vector<std::thread> threads;
  // Declared outside the block because the workers use it through run.Folder until Wait returns.
  std::optional<tavrik_files::TOutputFolder> folderHeld;
  {
    py::gil_scoped_release release;
    Probe();
    folderHeld.emplace(run.OneFolder ? folder : std::string{});
    if (run.OneFolder) run.Folder = &*folderHeld;
    tavrik_files::TOutputClaims claims(Pattern, run.OneFolder, tavrik_files::TFileIdentity{}, "",
                                       "text", run.Folder);
    // Claimed on one thread, in order, so which text gets a contested name doesn't depend on
    // thread timing.
    for (size_t i = 0; i < Texts.size(); ++i) {
      run.Items[i].Path = tavrik_files::NumberedName(Pattern, static_cast<int64_t>(i) + 1);
      run.Items[i].Failure = claims.Claim(static_cast<int64_t>(i) + 1);
    }
    // hardware_concurrency may return 0 when the number is unknown.
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t count = std::max<size_t>(1, std::min(cores, Texts.size()));
    // Set before the first thread starts: a quick worker would otherwise subtract from 0 and wrap
    // the count. Three texts on eight cores give 3; no texts still give 1, whose worker ends at
    // once.
    run.Running.store(count);
    for (size_t t = 0; t < count; ++t) threads.emplace_back([&run] { Work(run); });
  }
  Wait(run, threads);
  py::list failures;
  for (size_t i = 0; i < run.Items.size(); ++i) {
    const TItem& item = run.Items[i];
    if (!item.Tried)
      failures.append(py::make_tuple(
          i + 1, item.Path, "not written: an earlier failure stops every later text alike"));
    else if (!item.Failure.empty())
      failures.append(py::make_tuple(i + 1, item.Path, item.Failure));
  }
  return failures;
}

}  // namespace velmar_python
