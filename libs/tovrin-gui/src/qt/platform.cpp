#include "qt/platform.h"

#include "app_state.h"
#include "qt/conversions.h"
#include "qt/window_host.h"
#include "tovrin-gui/window.h"

#include <QApplication>
#include <QAccessible>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QWidget>
#include <QMimeData>
#include <QUrl>
#include <QGuiApplication>
#include <QScreen>

namespace gui {

QtPlatform::QtPlatform() : timer_(std::make_unique<QTimer>()) {
  timer_->setSingleShot(true);
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_.get(), &QTimer::timeout, [this] {
    if (auto state = state_.lock()) state->fire_due_timers();
  });
}

QtPlatform::~QtPlatform() = default;

void QtPlatform::wake() {
  if (wake_pending_->exchange(true)) return;
  QMetaObject::invokeMethod(
      qApp,
      [state = state_, pending = wake_pending_] {
        pending->store(false);
        if (auto s = state.lock()) s->drain_ui_queue();
      },
      Qt::QueuedConnection);
}

void QtPlatform::arm_timer(std::optional<Instant> deadline) {
  if (!deadline) {
    timer_->stop();
    return;
  }
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  timer_->start(static_cast<int>(std::clamp<long long>(wait, 0, 24LL * 3600 * 1000)));
}

std::expected<std::unique_ptr<WindowHost>, Error> QtPlatform::open_window(const WindowOptions& options, Window& window) {
  if (!qApp) return std::unexpected(Error(Error::Kind::WindowRefused, "there is no platform application"));
  return std::make_unique<QtWindowHost>(window, options, draws_on_request());
}

void QtPlatform::quit() {
  if (qApp) QCoreApplication::exit(0);
}

std::string QtPlatform::compositor_name() const {
  const QString name = QGuiApplication::platformName();
  if (name == QLatin1String("xcb")) return "X11";
  return name.toStdString();
}

namespace {
Bounds to_bounds(const QRect& r) {
  return {{static_cast<float>(r.x()), static_cast<float>(r.y())}, {static_cast<float>(r.width()), static_cast<float>(r.height())}};
}
Display to_display(const QScreen* screen, std::uint64_t id) {
  return {id, to_bounds(screen->geometry()), to_bounds(screen->availableGeometry())};
}
}  // namespace

std::vector<Display> QtPlatform::displays() const {
  std::vector<Display> out;
  const auto screens = QGuiApplication::screens();
  for (qsizetype i = 0; i < screens.size(); ++i) out.push_back(to_display(screens[i], static_cast<std::uint64_t>(i + 1)));
  return out;
}

std::optional<Display> QtPlatform::primary_display() const {
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return std::nullopt;
  const auto screens = QGuiApplication::screens();
  return to_display(primary, static_cast<std::uint64_t>(screens.indexOf(const_cast<QScreen*>(primary)) + 1));
}

void QtPlatform::activate(bool) {
  // Bring every shown window forward; the last one raised takes the keyboard.
  QWidget* target = QApplication::activeWindow();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    w->raise();
    if (!target) target = w;
  }
  if (target) target->activateWindow();
}

void QtPlatform::write_to_clipboard(const ClipboardItem& item) {
  auto data = std::make_unique<QMimeData>();
  if (auto t = item.text()) data->setText(QString::fromStdString(*t));
  if (auto image = item.image()) {
    data->setData(QString::fromStdString("image/" + image->format),
                  QByteArray(image->bytes.data(), static_cast<qsizetype>(image->bytes.size())));
  }
  if (auto paths = item.paths()) {
    QList<QUrl> urls;
    for (const auto& p : *paths) urls << QUrl::fromLocalFile(QString::fromStdString(p.string()));
    data->setUrls(urls);
  }
  QGuiApplication::clipboard()->setMimeData(data.release());
}

std::optional<ClipboardItem> QtPlatform::read_from_clipboard() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return std::nullopt;
  ClipboardItem item;
  std::vector<std::filesystem::path> paths = qt::local_paths(data);
  if (!paths.empty()) item.entries.emplace_back(std::move(paths));
  for (const QString& format : data->formats()) {
    if (!format.startsWith(QLatin1String("image/"))) continue;
    const QByteArray bytes = data->data(format);
    item.entries.emplace_back(ClipboardImage{std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                             format.mid(6).toStdString()});
    break;
  }
  if (data->hasText()) item.entries.emplace_back(data->text().toStdString());
  if (item.entries.empty()) return std::nullopt;
  return item;
}

namespace {
QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// A dialog whose answer comes through `finished`; it deletes itself after answering.
QFileDialog* make_dialog(const QString& title) {
  auto* dialog = new QFileDialog(QApplication::activeWindow(), title);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  return dialog;
}
}  // namespace

void QtPlatform::prompt_for_paths(const PathPromptOptions& options, std::move_only_function<void(PathsResult)> done) {
  auto* dialog = make_dialog(QString());
  if (options.directories && !options.files) {
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
  } else {
    dialog->setFileMode(options.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  if (!options.prompt.empty()) dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(options.prompt));
  auto shared = std::make_shared<std::move_only_function<void(PathsResult)>>(std::move(done));
  QObject::connect(dialog, &QFileDialog::finished, [dialog, shared](int result) {
    if (!*shared) return;
    if (result != QDialog::Accepted) {
      (*shared)(std::optional<std::vector<std::filesystem::path>>());
    } else {
      std::vector<std::filesystem::path> paths;
      for (const QString& f : dialog->selectedFiles()) paths.emplace_back(f.toStdString());
      (*shared)(std::optional(std::move(paths)));
    }
    *shared = nullptr;
  });
  dialog->open();
}

void QtPlatform::prompt_for_new_path(const std::filesystem::path& folder, const std::string& suggested_name,
                                     std::move_only_function<void(NewPathResult)> done) {
  auto* dialog = make_dialog(QString());
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setDirectory(qpath(folder));
  dialog->selectFile(QString::fromStdString(suggested_name));
  auto shared = std::make_shared<std::move_only_function<void(NewPathResult)>>(std::move(done));
  QObject::connect(dialog, &QFileDialog::finished, [dialog, shared](int result) {
    if (!*shared) return;
    const QStringList files = dialog->selectedFiles();
    if (result != QDialog::Accepted || files.isEmpty()) {
      (*shared)(std::optional<std::filesystem::path>());
    } else {
      (*shared)(std::optional(std::filesystem::path(files.front().toStdString())));
    }
    *shared = nullptr;
  });
  dialog->open();
}

void QtPlatform::open_url(const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); }
void QtPlatform::open_with_system(const std::filesystem::path& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(qpath(path))); }
void QtPlatform::reveal_path(const std::filesystem::path& path) {
  // No portable way to select a file in the file manager: open the folder that holds it.
  QDesktopServices::openUrl(QUrl::fromLocalFile(qpath(path.parent_path())));
}
void QtPlatform::hide() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible()) w->showMinimized();
  }
}
bool QtPlatform::accessibility_active() const { return QAccessible::isActive(); }

// ---- Application --------------------------------------------------------------------------------------

struct Application::Impl {
  std::unique_ptr<QApplication> qt;
  std::shared_ptr<AppState> state;
  std::move_only_function<void(App&)> reopen;
};

namespace {
int qt_argc = 1;
char qt_arg0[] = "tovrin";
char* qt_argv[] = {qt_arg0, nullptr};
}  // namespace

Application::Application(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Application::Application(Application&&) noexcept = default;
Application::~Application() {
  if (impl_ && impl_->state) impl_->state->shut_down();
}

Application Application::create(AppOptions options) {
  auto impl = std::make_unique<Impl>();
  if (!qApp) impl->qt = std::make_unique<QApplication>(qt_argc, qt_argv);
  if (!options.name.empty()) QCoreApplication::setApplicationName(QString::fromStdString(options.name));
  if (!options.app_id.empty()) QCoreApplication::setOrganizationDomain(QString::fromStdString(options.app_id));
  QApplication::setQuitOnLastWindowClosed(false);   // the layer decides, after close guards ran
  auto platform = std::make_unique<QtPlatform>();
  QtPlatform* raw = platform.get();
  impl->state = std::make_shared<AppState>(std::move(platform), std::move(options));
  raw->set_state(impl->state);
  impl->state->background().set_state(impl->state);
  return Application(std::move(impl));
}

void Application::on_reopen(std::move_only_function<void(App&)> f) { impl_->reopen = std::move(f); }

int Application::run(std::move_only_function<void(App&)> on_started) {
  impl_->state->post(std::move(on_started));
  const int status = QApplication::exec();
  impl_->state->shut_down();
  return status;
}

}  // namespace gui
