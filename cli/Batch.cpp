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
#include "Pictures.h"
#include "QuoteName.h"
#include "Symbol.h"
#include "VelmarQRCode.h"

namespace tavrik_cli {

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
  bool Failed = false;
  std::string Messages;  // whole lines, for stderr
};

class TLineReader {
 public:
  explicit TLineReader(int Fd) : FFd(Fd), FBuffer(64 * 1024) {}

  // The next line without its LF or CRLF; false at the end of the input or
  // on a read error (then Error says why).
  bool Next(TLine& Line, std::string& Error) {
    Line.Text.clear();
    Line.Oversized = false;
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
      Take(Line, begin, stop);
      FBegin = static_cast<size_t>(stop - FBuffer.data()) + (newline != nullptr ? 1 : 0);
      if (newline != nullptr) break;
    }
    if (!Line.Text.empty() && Line.Text.back() == '\r') Line.Text.pop_back();
    return true;
  }

  // Bytes of the input behind the lines returned so far.
  uint64_t Consumed() const { return FBytesRead - (FEnd - FBegin); }

 private:
  void Take(TLine& Line, const char* Begin, const char* End) {
    if (Line.Oversized) return;
    const auto n = static_cast<size_t>(End - Begin);
    // One byte of slack for the '\r' of a CRLF.
    if (Line.Text.size() + n > kMaxInputBytes + 1) {
      Line.Oversized = true;
      Line.Text.clear();
      Line.Text.shrink_to_fit();
      return;
    }
    Line.Text.append(Begin, n);
  }

  bool Fill(std::string& Error) {
    FBegin = FEnd = 0;
    for (;;) {
      const ssize_t n = read(FFd, FBuffer.data(), FBuffer.size());
      if (n > 0) {
        FEnd = static_cast<size_t>(n);
        FBytesRead += static_cast<uint64_t>(n);
        return true;
      }
      if (n == 0) return false;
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
};

void Report(TLine& Line, const std::string& Message, bool Fails) {
  Line.Messages += "tavrik-encode: line " + std::to_string(Line.Number) + ": " + Message + "\n";
  Line.Failed = Line.Failed || Fails;
}

void EncodeLine(const TOptions& Options, TLine& Line) {
  if (Line.Oversized) {
    Report(Line,
           "longer than " + std::to_string(kMaxInputBytes) +
               " bytes, more than any QR Code symbol holds",
           true);
    return;
  }
  const std::u16string text = velmar::FromUTF8(Line.Text);
  const std::vector<uint8_t> again = velmar::ToUTF8(text);
  if (!std::equal(again.begin(), again.end(), Line.Text.begin(), Line.Text.end(),
                  [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); })) {
    Report(Line, "the text is not valid UTF-8", true);
    return;
  }
  const TEncodeResult encoded =
      EncodeText(text, Options.Encoding, Options.Level, Options.QuietZone);
  for (const std::string& warning : encoded.Warnings) Report(Line, "warning: " + warning, false);
  if (!encoded.Symbol) {
    Report(Line, encoded.TooLong, true);
    return;
  }
  const std::string path = BatchFileName(Options.OutputFile, Line.Number);
  std::string error;
  if (!WritePictureFile(path, *encoded.Symbol, Options, error))
    Report(Line, "cannot write " + QuoteName(path) + ": " + error, true);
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
// The bar moves by the share of the chunk's bytes that is done.
void EncodeChunk(const TOptions& Options, TLine* Lines, size_t Count, TProgress& Progress,
                 int64_t LinesBefore, uint64_t BytesBefore, uint64_t BytesAfter) {
  std::atomic<size_t> next{0};
  std::atomic<int64_t> done{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < Count;) {
      EncodeLine(Options, Lines[i]);
      done.fetch_add(1);
    }
  };
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t threads = std::min(cores, (Count + kLinesPerThread - 1) / kLinesPerThread);
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  for (size_t i; (i = next.fetch_add(1)) < Count;) {
    EncodeLine(Options, Lines[i]);
    done.fetch_add(1);
    const int64_t finished = done.load();
    Progress.Show(
        LinesBefore + finished,
        BytesBefore + (BytesAfter - BytesBefore) * static_cast<uint64_t>(finished) / Count);
  }
  for (auto& helper : helpers) helper.join();
}

}  // namespace

int RunBatch(const TOptions& Options) {
  // A missing folder would fail every line alike: say it once.
  const size_t slash = Options.OutputFile.find_last_of('/');
  if (slash != std::string::npos) {
    const std::string folder = Options.OutputFile.substr(0, slash + 1);
    struct stat st {};
    const int problem = stat(folder.c_str(), &st) != 0 ? errno : !S_ISDIR(st.st_mode) ? ENOTDIR : 0;
    if (!HasLineNumber(folder) && problem != 0) {
      std::fprintf(stderr, "tavrik-encode: cannot write into '%s': %s\n", folder.c_str(),
                   std::strerror(problem));
      return 2;
    }
  }
  const std::string& name = *Options.BatchFile;
  const bool standardInput = name == "-";
  const int fd = standardInput ? STDIN_FILENO : open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "tavrik-encode: cannot read '%s': %s\n", name.c_str(),
                 std::strerror(errno));
    return 2;
  }
  TLineReader reader(fd);
  TProgress progress(fd);
  std::vector<TLine> lines(kChunkLines);
  int64_t number = 0;
  bool anyFailed = false;
  std::string error;
  for (bool more = true; more;) {
    const uint64_t before = reader.Consumed();
    size_t count = 0;
    while (count < lines.size() && (more = reader.Next(lines[count], error))) {
      lines[count].Number = ++number;
      lines[count].Failed = false;
      lines[count].Messages.clear();
      ++count;
    }
    EncodeChunk(Options, lines.data(), count, progress, number - static_cast<int64_t>(count),
                before, reader.Consumed());
    bool cleared = false;
    for (size_t i = 0; i < count; ++i) {
      const TLine& line = lines[i];
      anyFailed = anyFailed || line.Failed;
      if (line.Messages.empty()) continue;
      if (!cleared) progress.Clear();
      cleared = true;
      std::fputs(line.Messages.c_str(), stderr);
    }
  }
  if (!standardInput) close(fd);
  if (!error.empty()) {
    progress.Clear();
    std::fprintf(stderr, "tavrik-encode: cannot read '%s' after line %lld: %s\n", name.c_str(),
                 static_cast<long long>(number), error.c_str());
    return 2;
  }
  return anyFailed ? 1 : 0;
}

}  // namespace tavrik_cli
