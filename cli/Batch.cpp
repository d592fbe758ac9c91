#include "Batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Input.h"
#include "NumberedName.h"
#include "OutputClaims.h"
#include "PictureFiles.h"
#include "QuoteName.h"
#include "SameFile.h"
#include "Symbol.h"
#include "VelmarQRCode.h"

namespace tavrik_cli {

using namespace tavrik_files;

namespace {

// Lines are read and written in chunks, so memory stays bounded however long
// the batch is; a chunk is large enough to keep every core busy.
constexpr size_t kChunkLines = 2048;
// Below this many lines per core a thread costs more than it saves.
constexpr size_t kLinesPerThread = 32;

struct TLine {
  int64_t Number = 0;
  std::string Text;
  bool Oversized = false;
  bool Tried = false;  // taken by a thread before the batch stopped
  bool Failed = false;
  bool Written = false;
  bool Stops = false;      // failed for a cause every later line meets too
  std::string LeftBehind;  // a temporary file its folder no longer lets go
  std::string Messages;    // whole lines, for stderr
  std::string Clash;       // why its output is not its own (see TOutputClaims)
};

class TLineReader {
 public:
  explicit TLineReader(int Fd) : FFd(Fd), FBuffer(64 * 1024) {}

  // The next line without its LF or CRLF (nor, on the first line, a UTF-8
  // byte order mark, as Windows editors write one); false at the end of the
  // input, after an oversized line, or on a read error (then Error says
  // why). A line over the bound is returned Oversized as soon as it passes
  // the bound: nothing after it can be trusted to start a line, so reading
  // stops there (Stopped()), and an endless line ends too.
  bool Next(TLine& Line, std::string& Error) {
    Line.Text.clear();
    Line.Oversized = false;
    if (FStopped) return false;
    bool any = false;
    for (;;) {
      if (FBegin == FEnd && !Fill(Error)) {
        if (!Error.empty() || !any) return false;
        break;  // a last line without a newline
      }
      any = true;
      const char* begin = FBuffer.data() + FBegin;
      const char* end = FBuffer.data() + FEnd;
      const char* newline = static_cast<const char*>(std::memchr(begin, '\n', end - begin));
      const char* stop = newline != nullptr ? newline : end;
      if (!Take(Line, begin, stop)) {
        Line.Oversized = true;
        Line.Text.clear();
        Line.Text.shrink_to_fit();
        FStopped = true;
        ++FLines;
        return true;
      }
      FBegin = static_cast<size_t>(stop - FBuffer.data()) + (newline != nullptr ? 1 : 0);
      if (newline != nullptr) break;
    }
    if (FLines == 0 && Line.Text.compare(0, 3, kByteOrderMark) == 0) Line.Text.erase(0, 3);
    if (!Line.Text.empty() && Line.Text.back() == '\r') Line.Text.pop_back();
    ++FLines;
    return true;
  }

  // Bytes of the input behind the lines returned so far.
  uint64_t Consumed() const { return FBytesRead - (FEnd - FBegin); }
  // Whether the input has been read to its end.
  bool Ended() const { return FEnded; }
  bool Stopped() const { return FStopped; }

 private:
  // Appends to Line up to one byte past what a line may hold: one byte of
  // slack for the '\r' of a CRLF, and three for the first line's byte order
  // mark. False when the line is past that.
  bool Take(TLine& Line, const char* Begin, const char* End) {
    const auto bound = [this, &Line] {
      const bool mark = FLines == 0 && Line.Text.compare(0, 3, kByteOrderMark) == 0;
      return kMaxInputBytes + 1 + (mark ? 3 : 0);
    };
    const size_t room = bound() + 1 - Line.Text.size();
    Line.Text.append(Begin, std::min(static_cast<size_t>(End - Begin), room));
    return Line.Text.size() <= bound();
  }

  bool Fill(std::string& Error) {
    FBegin = FEnd = 0;
    // A terminal gives more after its end (Ctrl-D); the batch is over then.
    if (FEnded) return false;
    for (;;) {
      const ssize_t n = read(FFd, FBuffer.data(), FBuffer.size());
      if (n > 0) {
        FEnd = static_cast<size_t>(n);
        FBytesRead += static_cast<uint64_t>(n);
        return true;
      }
      if (n == 0) {
        FEnded = true;
        return false;
      }
      if (errno != EINTR) {
        Error = std::strerror(errno);
        return false;
      }
    }
  }

  int FFd;
  std::vector<char> FBuffer;
  size_t FBegin = 0;
  size_t FEnd = 0;
  uint64_t FBytesRead = 0;
  int64_t FLines = 0;
  bool FEnded = false;
  bool FStopped = false;
};

void Report(TLine& Line, const std::string& Message, bool Fails) {
  Line.Messages += "tavrik-encode: line " + std::to_string(Line.Number) + ": " + Message + "\n";
  Line.Failed = Line.Failed || Fails;
}

// What every thread of a batch shares.
struct TBatch {
  const TBatchSettings& Settings;
  // When the output folder's name holds no {n}, a folder that refuses one
  // file refuses them all.
  bool OneFolder;
  // That folder, walked once and held open (OneFolder only).
  const TOutputFolder* Folder = nullptr;
  // Set at the first failure every later line would meet too.
  std::atomic<bool> Stop{false};
};

void EncodeLine(TBatch& Batch, TLine& Line) {
  Line.Tried = true;
  if (Line.Oversized) {
    Report(Line,
           "longer than " + std::to_string(kMaxInputBytes) +
               " bytes, more than any QR Code symbol holds; the batch stops here, as what "
               "follows cannot be trusted to start a line",
           true);
    return;
  }
  if (!Line.Clash.empty()) {
    Report(Line, Line.Clash, true);
    return;
  }
  std::u16string text;
  if (!StrictFromUTF8(Line.Text, text)) {
    Report(Line, "the text is not valid UTF-8", true);
    return;
  }
  const TBatchSettings& settings = Batch.Settings;
  const TEncodeResult encoded = EncodeText(text, settings.Symbol);
  for (const std::string& warning : encoded.Warnings) Report(Line, "warning: " + warning, false);
  if (encoded.Failure != TEncodeFailure::None) {
    Report(Line, encoded.Reason, true);
    return;
  }
  const std::string path = NumberedName(settings.OutputTemplate, Line.Number);
  TWriteFailure failure;
  const bool written =
      Batch.Folder != nullptr
          ? WritePictureFile(*Batch.Folder, path.substr(Batch.Folder->Given().size()),
                             encoded.Symbols.front(), settings.Picture, failure)
          : WritePictureFile(path, encoded.Symbols.front(), settings.Picture, failure);
  if (written) {
    Line.Written = true;
    return;
  }
  Report(Line, failure.Message(path), true);
  Line.LeftBehind = failure.LeftBehind;
  if (StopsAll(failure.Reach, Batch.OneFolder)) {
    Line.Stops = true;
    Batch.Stop.store(true);
  }
}

// A bar on stderr once the batch has run for a second, only on a terminal.
class TProgress {
 public:
  TProgress(int Input) : FEnabled(isatty(STDERR_FILENO) == 1) {
    struct stat st {};
    if (fstat(Input, &st) == 0 && S_ISREG(st.st_mode))
      FTotalBytes = static_cast<uint64_t>(st.st_size);
  }
  TProgress(const TProgress&) = delete;
  TProgress& operator=(const TProgress&) = delete;
  ~TProgress() { Clear(); }

  void Show(int64_t Lines, uint64_t Bytes) {
    if (!FEnabled) return;
    const auto now = Clock::now();
    if (now - FStart < std::chrono::seconds(1) || now - FLast < std::chrono::milliseconds(100))
      return;
    FLast = now;
    char line[160];
    if (FTotalBytes > 0) {
      const double part =
          std::min(1.0, static_cast<double>(Bytes) / static_cast<double>(FTotalBytes));
      const int filled = static_cast<int>(part * kWidth);
      std::snprintf(line, sizeof line, "\rtavrik-encode: [%.*s%*s] %3d%% %lld lines", filled,
                    "##############################", kWidth - filled, "",
                    static_cast<int>(part * 100), static_cast<long long>(Lines));
    } else {
      std::snprintf(line, sizeof line, "\rtavrik-encode: %lld lines",
                    static_cast<long long>(Lines));
    }
    FShown = std::fputs(line, stderr) >= 0;
    std::fflush(stderr);
  }

  // Wipes the bar, so that messages start at the left edge.
  void Clear() {
    if (!FShown) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    FShown = false;
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr int kWidth = 30;
  bool FEnabled;
  bool FShown = false;
  uint64_t FTotalBytes = 0;
  Clock::time_point FStart = Clock::now();
  Clock::time_point FLast{};
};

// Encodes a chunk on every core; this thread works too and keeps the bar.
// The bar moves by the share of the chunk's bytes that is done. Once the
// batch stops, no thread takes another line.
void EncodeChunk(TBatch& Batch, TLine* Lines, size_t Count, TProgress& Progress,
                 int64_t LinesBefore, uint64_t BytesBefore, uint64_t BytesAfter) {
  std::atomic<size_t> next{0};
  std::atomic<int64_t> done{0};
  const auto take = [&](size_t& i) {
    return !Batch.Stop.load() && (i = next.fetch_add(1)) < Count;
  };
  auto work = [&] {
    for (size_t i; take(i);) {
      EncodeLine(Batch, Lines[i]);
      done.fetch_add(1);
    }
  };
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t threads = std::min(cores, (Count + kLinesPerThread - 1) / kLinesPerThread);
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  for (size_t i; take(i);) {
    EncodeLine(Batch, Lines[i]);
    done.fetch_add(1);
    const int64_t finished = done.load();
    Progress.Show(
        LinesBefore + finished,
        BytesBefore + (BytesAfter - BytesBefore) * static_cast<uint64_t>(finished) / Count);
  }
  for (auto& helper : helpers) helper.join();
}

// "line 7", "lines 7-9": a run of line numbers.
std::string LineRun(int64_t First, int64_t Last) {
  return First == Last ? "line " + std::to_string(First)
                       : "lines " + std::to_string(First) + "-" + std::to_string(Last);
}

// The lines not written from the first that stopped the batch on: runs of
// lines tried and failed, then every line not tried. Unread lines exist
// unless the input has ended.
std::string NotWritten(const TLine* Lines, size_t Count, int64_t From, bool MoreToRead) {
  std::vector<std::string> parts;
  int64_t runStart = -1;
  int64_t untried = -1;
  for (size_t i = 0; i < Count; ++i) {
    const TLine& line = Lines[i];
    if (line.Number < From) continue;
    if (!line.Tried) {
      untried = line.Number;
      break;
    }
    if (!line.Written && runStart < 0) runStart = line.Number;
    if (line.Written && runStart >= 0) {
      parts.push_back(LineRun(runStart, line.Number - 1));
      runStart = -1;
    }
  }
  const int64_t last = Count > 0 ? Lines[Count - 1].Number : From;
  if (untried < 0 && MoreToRead) untried = last + 1;
  if (runStart >= 0) {
    if (untried >= 0) {
      untried = runStart;  // the run goes on into the lines not tried
    } else {
      parts.push_back(LineRun(runStart, last));
    }
  }
  if (untried >= 0) parts.push_back("every line from " + std::to_string(untried) + " on");
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i)
    out += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return out;
}

// The batch file as messages name it.
std::string InputName(const std::string& Name) {
  return Name == "-" ? "standard input" : tavrik::QuoteName(Name);
}

// A folder that is missing or may not be written to would fail every
// line alike: said once, before any line. Folder is as the output template
// writes it, empty for the current folder.
bool CanWriteInto(const std::string& Folder) {
  const int problem = FolderRefusal(Folder);
  if (problem == 0) return true;
  std::fprintf(stderr, "tavrik-encode: cannot write into %s: %s\n",
               Folder.empty() ? "the current folder" : tavrik::QuoteName(Folder).c_str(),
               std::strerror(problem));
  return false;
}

// What the chunks add up to.
struct TTally {
  int64_t Lines = 0;  // read so far, the last line's number
  int64_t Written = 0;
  bool AnyFailed = false;
};

// Reads the next chunk into Lines, numbered on from Tally.Lines. More turns
// false at the end of the input or on a read error (Error says why).
size_t ReadChunk(TLineReader& Reader, TOutputClaims& Claims, std::vector<TLine>& Lines,
                 TTally& Tally, bool& More, std::string& Error) {
  size_t count = 0;
  while (count < Lines.size() && (More = Reader.Next(Lines[count], Error))) {
    TLine& line = Lines[count];
    line.Number = ++Tally.Lines;
    line.Tried = line.Failed = line.Written = line.Stops = false;
    line.LeftBehind.clear();
    line.Messages.clear();
    // In line order, before any thread writes: an earlier line's claim
    // must be known when a later one is judged.
    line.Clash = line.Oversized ? "" : Claims.Claim(line.Number);
    ++count;
  }
  return count;
}

// Reports an encoded chunk's lines in order and counts them into Tally.
// The closing line when the batch stops on this chunk, otherwise empty;
// MoreToRead: lines are left unread.
std::string ReportChunk(const TLine* Lines, size_t Count, TProgress& Progress, TTally& Tally,
                        bool MoreToRead) {
  bool cleared = false;
  int64_t firstStop = 0;
  std::string leftBehind;  // by the lines that go unreported
  for (size_t i = 0; i < Count; ++i) {
    const TLine& line = Lines[i];
    Tally.AnyFailed = Tally.AnyFailed || line.Failed;
    Tally.Written += line.Written ? 1 : 0;
    // Of the lines that failed for the cause that stops the batch, the
    // first speaks for all.
    const bool repeat = line.Stops && firstStop != 0;
    if (line.Stops && firstStop == 0) firstStop = line.Number;
    if (repeat && !line.LeftBehind.empty())
      leftBehind += (leftBehind.empty() ? "" : ", ") + tavrik::QuoteName(line.LeftBehind);
    if (line.Messages.empty() || repeat) continue;
    if (!cleared) Progress.Clear();
    cleared = true;
    std::fputs(line.Messages.c_str(), stderr);
  }
  if (firstStop == 0) return "";
  Progress.Clear();
  std::string stopped = "tavrik-encode: stopped, as every later line would fail alike: " +
                        std::to_string(Tally.Written) + (Tally.Written == 1 ? " line" : " lines") +
                        " written; not written: " + NotWritten(Lines, Count, firstStop, MoreToRead);
  if (!leftBehind.empty()) stopped += "; the folder no longer lets " + leftBehind + " be removed";
  return stopped;
}

}  // namespace

int RunBatch(const TBatchSettings& Settings) {
  const std::string folder = TemplateFolder(Settings.OutputTemplate);
  TBatch batch{Settings, !HasNumber(folder)};
  if (batch.OneFolder && !CanWriteInto(folder)) return 2;
  const TOutputFolder outputFolder(batch.OneFolder ? folder : std::string{});
  if (batch.OneFolder) batch.Folder = &outputFolder;
  const std::string& name = Settings.Input;
  const bool standardInput = name == "-";
  const int fd = standardInput ? STDIN_FILENO : open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "tavrik-encode: cannot read %s: %s\n", InputName(name).c_str(),
                 std::strerror(errno));
    return 2;
  }
  TLineReader reader(fd);
  TProgress progress(fd);
  TFileIdentity input = standardInput ? TFileIdentity{} : IdentifyOutput(name);
  if (!input.Known) input = IdentifyOpenFile(fd);
  const std::string inputName = standardInput ? "the batch file, read from standard input"
                                              : "the batch file " + tavrik::QuoteName(name);
  TOutputClaims claims(Settings.OutputTemplate, batch.OneFolder, input, inputName, "line",
                       batch.Folder);
  std::vector<TLine> lines(kChunkLines);
  TTally tally;
  std::string error;
  std::string stopped;  // the closing line of a stopped batch
  for (bool more = true; more && stopped.empty() && !reader.Stopped();) {
    const uint64_t before = reader.Consumed();
    const size_t count = ReadChunk(reader, claims, lines, tally, more, error);
    EncodeChunk(batch, lines.data(), count, progress, tally.Lines - static_cast<int64_t>(count),
                before, reader.Consumed());
    stopped = ReportChunk(lines.data(), count, progress, tally, !reader.Ended() && error.empty());
  }
  if (!standardInput) close(fd);
  if (!stopped.empty()) {
    std::fprintf(stderr, "%s\n", stopped.c_str());
    return 1;
  }
  if (!error.empty()) {
    progress.Clear();
    std::fprintf(stderr, "tavrik-encode: cannot read %s after line %lld: %s\n",
                 InputName(name).c_str(), static_cast<long long>(tally.Lines), error.c_str());
    return 2;
  }
  return tally.AnyFailed ? 1 : 0;
}

}  // namespace tavrik_cli
