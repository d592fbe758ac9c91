#include "DisplayCheck.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "QuoteName.h"

namespace tavrik {

namespace {

std::string Env(const char* Name) {
  const char* value = std::getenv(Name);
  return value != nullptr ? value : "";
}

// The value after Name (-name or --name, as Qt accepts both), if given.
std::string Argument(const std::vector<std::string>& Args, const std::string& Name) {
  for (size_t i = 0; i + 1 < Args.size(); ++i)
    if (Args[i] == "-" + Name || Args[i] == "--" + Name) return Args[i + 1];
  return "";
}

std::vector<std::string> Split(const std::string& Text, char Separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= Text.size()) {
    size_t end = Text.find(Separator, start);
    if (end == std::string::npos) end = Text.size();
    if (end > start) parts.push_back(Text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string Lower(std::string Text) {
  std::transform(Text.begin(), Text.end(), Text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return Text;
}

// The platforms Qt can load, by the keys their plugins declare, from where
// Qt looks for them: the platform plugin path (-platformpluginpath or
// QT_QPA_PLATFORM_PLUGIN_PATH) itself, and "platforms" under each folder of
// QT_PLUGIN_PATH, under Qt's plugin folder and under the program's folder.
// Only the plugins' metadata is read; nothing is loaded.
std::vector<std::string> PlatformPlugins(const std::string& PlatformPluginPath) {
  std::vector<QString> folders;
  if (!PlatformPluginPath.empty()) folders.push_back(QString::fromStdString(PlatformPluginPath));
  for (const std::string& folder : Split(Env("QT_PLUGIN_PATH"), ':'))
    folders.push_back(QString::fromStdString(folder) + QStringLiteral("/platforms"));
  folders.push_back(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    const std::string program(self, static_cast<size_t>(n));
    folders.push_back(QString::fromStdString(program.substr(0, program.find_last_of('/'))) +
                      QStringLiteral("/platforms"));
  }
  const QString platformInterface =
      QStringLiteral("org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface");
  std::vector<std::string> keys;
  for (const QString& folder : folders) {
    const QDir dir(folder);
    for (const QString& file : dir.entryList(QDir::Files)) {
      const QJsonObject meta = QPluginLoader(dir.filePath(file)).metaData();
      if (!meta.value(QStringLiteral("IID")).toString().startsWith(platformInterface)) continue;
      const QJsonArray names =
          meta.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
      for (const auto& name : names) keys.push_back(Lower(name.toString().toStdString()));
    }
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

// How long a display may take to answer, as tavrik-encode --clipboard waits.
constexpr int kAnswerSeconds = 5;

// Runs Check on a thread of its own and waits for it at most kAnswerSeconds:
// a display that takes the connection and never answers would otherwise
// hold the program before it has a window. A check still waiting then is
// left to the end of the process.
bool WithinTimeLimit(std::function<bool(std::string&)> Check, const std::string& Silent,
                     std::string& Why) {
  struct TOutcome {
    std::mutex Lock;
    std::condition_variable Done;
    bool Finished = false;
    bool Reached = false;
    std::string Why;
  };
  const auto outcome = std::make_shared<TOutcome>();
  std::thread([outcome, Check = std::move(Check)] {
    std::string why;
    const bool reached = Check(why);
    const std::lock_guard<std::mutex> lock(outcome->Lock);
    outcome->Finished = true;
    outcome->Reached = reached;
    outcome->Why = why;
    outcome->Done.notify_one();
  }).detach();
  std::unique_lock<std::mutex> lock(outcome->Lock);
  if (!outcome->Done.wait_for(lock, std::chrono::seconds(kAnswerSeconds),
                              [&outcome] { return outcome->Finished; })) {
    Why = Silent + " did not answer within " + std::to_string(kAnswerSeconds) + " seconds";
    return false;
  }
  Why = outcome->Why;
  return outcome->Reached;
}

bool CanReachX11(const std::string& Display, std::string& Why) {
  if (Display.empty()) {
    Why = "DISPLAY is not set";
    return false;
  }
  const std::string shown = "the X display " + tavrik::QuoteName(Display);
  // xcb_connect waits for the server's greeting.
  return WithinTimeLimit(
      [Display, shown](std::string& Why) {
        xcb_connection_t* connection = xcb_connect(Display.c_str(), nullptr);
        const bool reached = xcb_connection_has_error(connection) == 0;
        xcb_disconnect(connection);
        if (!reached) Why = shown + " does not answer";
        return reached;
      },
      shown, Why);
}

bool CanReachWayland(std::string& Why) {
  if (!Env("WAYLAND_SOCKET").empty()) return true;  // a connection handed over
  std::string name = Env("WAYLAND_DISPLAY");
  if (name.empty()) name = "wayland-0";
  std::string path = name;
  if (name.front() != '/') {
    const std::string runtime = Env("XDG_RUNTIME_DIR");
    if (runtime.empty()) {
      Why = "the Wayland display " + tavrik::QuoteName(name) +
            " cannot be found: XDG_RUNTIME_DIR is not set";
      return false;
    }
    path = runtime + "/" + name;
  }
  const std::string shown = "the Wayland display " + tavrik::QuoteName(name);
  // A compositor answers a round trip at once; a socket left behind refuses
  // the connection.
  return WithinTimeLimit(
      [path, shown](std::string& Why) {
        Why = shown + " has no compositor at " + tavrik::QuoteName(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) return false;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
          close(fd);
          return false;
        }
        wl_display* display = wl_display_connect_to_fd(fd);  // owns fd from here
        if (display == nullptr) {
          close(fd);
          return false;
        }
        const bool reached = wl_display_roundtrip(display) >= 0;
        wl_display_disconnect(display);
        if (!reached) Why = shown + " does not answer";
        return reached;
      },
      shown, Why);
}

}  // namespace

bool CanReachDisplay(const std::vector<std::string>& Args, std::string& Why) {
  std::string platforms = Argument(Args, "platform");
  std::string source = "-platform";
  if (platforms.empty()) {
    platforms = Env("QT_QPA_PLATFORM");
    source = "QT_QPA_PLATFORM";
  }
  std::string display = Argument(Args, "display");
  if (display.empty()) display = Env("DISPLAY");
  if (platforms.empty()) {
    if (display.empty() && Env("WAYLAND_DISPLAY").empty()) {
      Why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
      return false;
    }
    platforms = Env("WAYLAND_DISPLAY").empty() ? "xcb" : "wayland;xcb";
    source.clear();
  }
  std::string pluginPath = Argument(Args, "platformpluginpath");
  if (pluginPath.empty()) pluginPath = Env("QT_QPA_PLATFORM_PLUGIN_PATH");

  // Qt tries the platforms of a list separated by ';' in turn; each is
  // "name" or "name:option:...", named in any case.
  std::vector<std::string> plugins;
  bool named = false;
  bool unknown = false;
  std::string reasons;
  for (const std::string& entry : Split(platforms, ';')) {
    const std::vector<std::string> parts = Split(entry, ':');
    if (parts.empty()) continue;
    named = true;
    const std::string name = Lower(parts.front());
    if (plugins.empty()) plugins = PlatformPlugins(pluginPath);
    std::string why;
    if (!std::binary_search(plugins.begin(), plugins.end(), name)) {
      why = source.empty() ? "this Qt has no platform " + tavrik::QuoteName(name)
                           : source + " names " + tavrik::QuoteName(name) +
                                 ", a platform this Qt does not have";
      unknown = true;
    } else if (name == "xcb") {
      if (CanReachX11(display, why)) return true;
    } else if (name.rfind("wayland", 0) == 0) {
      if (CanReachWayland(why)) return true;
    } else {
      return true;  // a platform without a display server, Qt's to judge
    }
    if (!why.empty()) reasons += (reasons.empty() ? "" : "; ") + why;
  }
  if (!named) {
    Why = "no platform named in " + source;
    return false;
  }
  if (unknown) {
    reasons += "; it has";
    for (size_t i = 0; i < plugins.size(); ++i) reasons += (i == 0 ? " " : ", ") + plugins[i];
    if (plugins.empty()) reasons += " none";
  }
  Why = reasons;
  return false;
}

}  // namespace tavrik
