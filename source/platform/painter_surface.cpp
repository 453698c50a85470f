#include "platform/painter_surface.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHashSeed>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPolygonF>
#include <QStringDecoder>
#include <QSvgGenerator>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace halveron::platform {

// A fitted font with its metrics, measured once when the font is first chosen. The ascent is
// needed for each string because Qt places text by its baseline.
struct PainterSurface::FontChoice {
  QFont font;
  double cell_height = 0;
  double ascent = 0;
};

namespace {

constexpr double kDashPeriod = 10.0;  // pixels of one dash and the gap after it

QColor to_qcolor(Rgb colour) {
  // Red sits in the lowest byte and blue in the third, so 0x0000FF is pure red.
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

// Texts are 8-bit; a unit name may carry the micro sign as one Latin-1 byte or as UTF-8.
QString to_qstring(std::string_view text) {
  QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString decoded = utf8(bytes);
  // A lone byte B5 is malformed UTF-8, so the whole text is read again as Latin-1; the pair C2 B5
  // decodes without error and is kept.
  if (!utf8.hasError()) return decoded;
  return QString::fromLatin1(bytes);
}

// A fixed-pitch font of the face whose cell (ascent plus descent) is `height` pixels;
// fontconfig stands in a metric twin when the face itself is not installed.
QFont fitted_font(std::string_view face, int height, bool bold) {
  QFont font(to_qstring(face));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setBold(bold);
  font.setPixelSize(std::max(1, height));
  double cell = QFontMetricsF(font).ascent() + QFontMetricsF(font).descent();
  if (cell > 0) {
    // Qt sizes a font by its em, not its cell, so the first try is rescaled in proportion. With
    // height 17 and a measured cell of 20, 289 / 20 + 0.5 is 14.95, which truncates to 14 pixels.
    int pixel = static_cast<int>(height * height / cell + 0.5);
    font.setPixelSize(std::max(1, pixel));
  }
  return font;
}

}  // namespace

PainterSurface::PainterSurface(QPainter& painter, int width, int height)
    : painter_(painter), width_(width), height_(height) {
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  painter_.setClipRect(QRectF(0, 0, width_, height_));
  // The first pen and brush must be loaded here, because set_rgb_colour and set_line_style return
  // early when the value equals the one already held.
  apply_colour();
}

// Defined here because the font map owns FontChoice objects, and the header only declares that
// type.
PainterSurface::~PainterSurface() = default;

double PainterSurface::font_cell_height() const { return font_ != nullptr ? font_->cell_height : 0.0; }

double PainterSurface::text_width(std::string_view text) const {
  if (font_ == nullptr) return DrawingSurface::text_width(text);
  return QFontMetricsF(font_->font).horizontalAdvance(to_qstring(text));
}

void PainterSurface::clear() { painter_.fillRect(QRectF(0, 0, width_, height_), Qt::white); }

void PainterSurface::set_window(double u_left, double v_bottom, double u_right, double v_top) {
  // The world spans the pixel centres 0..width-1 and 0..height-1.
  u_left_ = u_left;
  v_top_ = v_top;
  double du = u_right - u_left;
  double dv = v_top - v_bottom;
  // Width 101 and a window from 0 to 50 give 100 / 50 = 2 pixels a unit, so u = 50 lands on pixel
  // 100, the last one. An empty span gets scale 0, which puts all points on pixel 0 instead of
  // dividing by zero.
  sx_ = du != 0 ? (width_ - 1) / du : 0.0;
  sy_ = dv != 0 ? (height_ - 1) / dv : 0.0;
}

void PainterSurface::apply_colour() {
  QColor c = to_qcolor(colour_);
  QPen pen(c);
  pen.setWidth(1);
  pen.setCosmetic(true);
  // Qt counts dash lengths in pen widths; with a pen of width 1 this is 6 pixels drawn and 4 left
  // blank.
  if (style_ == LineStyle::dashed) pen.setDashPattern({kDashPeriod * 0.6, kDashPeriod * 0.4});
  painter_.setPen(pen);
  painter_.setBrush(c);
}

void PainterSurface::set_palette_colour(int index) { set_rgb_colour(palette_colour(index)); }

void PainterSurface::set_rgb_colour(Rgb colour) {
  if (colour == colour_) return;
  colour_ = colour;
  apply_colour();
}

void PainterSurface::move_to(double u, double v) {
  cur_x_ = x(u);
  cur_y_ = y(v);
}

void PainterSurface::line_to(double u, double v) {
  double nx = x(u), ny = y(v);
  if (style_ == LineStyle::dashed) {
    // A curve comes as many short segments: the dashes run on along them instead of
    // starting afresh at each one, which would look solid.
    QPen pen = painter_.pen();
    // After 23 dashed pixels the offset is 3, so this segment begins 3 pixels into a dash. Neither
    // move_to nor a change of style resets the travelled length.
    pen.setDashOffset(std::fmod(dash_travel_, kDashPeriod));
    painter_.setPen(pen);
    dash_travel_ += std::hypot(nx - cur_x_, ny - cur_y_);
  }
  painter_.drawLine(QPointF(cur_x_, cur_y_), QPointF(nx, ny));
  cur_x_ = nx;
  cur_y_ = ny;
}

void PainterSurface::rectangle(double u1, double v1, double u2, double v2) {
  QRectF r(QPointF(x(u1), y(v1)), QPointF(x(u2), y(v2)));
  painter_.save();
  // The brush normally holds the current colour, so it is switched off to leave only the outline;
  // restore() brings it back for the filled shapes.
  painter_.setBrush(Qt::NoBrush);
  painter_.drawRect(r.normalized());
  painter_.restore();
}

void PainterSurface::filled_ellipse(double u1, double v1, double u2, double v2) {
  // World v grows upwards and pixel y downwards, so the corners may arrive in either order;
  // normalized() makes width and height positive.
  QRectF r(QPointF(x(u1), y(v1)), QPointF(x(u2), y(v2)));
  painter_.drawEllipse(r.normalized());
}

void PainterSurface::set_line_style(LineStyle style) {
  if (style == style_) return;
  style_ = style;
  apply_colour();
}

void PainterSurface::filled_polygon(std::span<const WorldPoint> points) {
  QPolygonF polygon;
  polygon.reserve(static_cast<qsizetype>(points.size()));
  for (const WorldPoint& p : points) polygon << QPointF(x(p.u), y(p.v));
  painter_.save();
  // Without a pen the fill has no outline of its own, so a dashed line style cannot show along its
  // edge.
  painter_.setPen(Qt::NoPen);
  painter_.drawPolygon(polygon);
  painter_.restore();
}

void PainterSurface::set_font(std::string_view face, int height, bool bold) {
  // Face, height and weight together identify a fitted font, for example "Courier New/17n".
  // Entries are never removed while the surface lives, so font_ can point at one.
  std::string key = std::string(face) + '/' + std::to_string(height) + (bold ? "b" : "n");
  auto it = fonts_.find(key);
  if (it == fonts_.end()) {
    auto choice = std::make_unique<FontChoice>();
    choice->font = fitted_font(face, height, bold);
    QFontMetricsF metrics(choice->font);
    choice->ascent = metrics.ascent();
    choice->cell_height = metrics.ascent() + metrics.descent();
    it = fonts_.emplace(key, std::move(choice)).first;
  }
  font_ = it->second.get();
  painter_.setFont(font_->font);
}

void PainterSurface::draw_text(std::string_view text) {
  if (font_ == nullptr) set_font("Courier New", 17, false);
  QString s = to_qstring(text);
  // Only 900, a quarter turn, is drawn rotated, reading upwards; any other angle comes out
  // horizontal. In both cases the current point is the top left corner of the text as it reads,
  // and drawing does not move it.
  if (rotation_ == 900) {
    painter_.save();
    painter_.translate(cur_x_, cur_y_);
    painter_.rotate(-90.0);
    painter_.drawText(QPointF(0, font_->ascent), s);
    painter_.restore();
  } else {
    painter_.drawText(QPointF(cur_x_, cur_y_ + font_->ascent), s);
  }
}

ImageFormat image_format_for(std::string_view path) {
  std::size_t dot = path.find_last_of('.');
  std::size_t slash = path.find_last_of('/');
  // A dot before the last slash belongs to a directory: "out.d/plot" has no extension and is
  // unknown.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return ImageFormat::unknown;
  }
  std::string ext(path.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "png") return ImageFormat::png;
  if (ext == "bmp") return ImageFormat::bmp;
  if (ext == "pdf") return ImageFormat::pdf;
  if (ext == "svg") return ImageFormat::svg;
  return ImageFormat::unknown;
}

// QGuiApplication keeps references to argc and argv, so they must live as long as it does and be
// declared before it.
struct GuiSession::Impl {
  int argc = 1;
  char name[9] = "halveron";
  char* argv[2] = {name, nullptr};
  QGuiApplication app{argc, argv};
};

namespace {
QtMessageHandler previous_handler = nullptr;

// Without a desktop session (no XDG_RUNTIME_DIR) Qt warns on every start that it picks a
// folder of its own; drawing a file needs none, so the warning is noise on a normal run.
void quiet_handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QStringLiteral("QStandardPaths: "))) return;
  if (previous_handler != nullptr) {
    previous_handler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}
}  // namespace

GuiSession::GuiSession() {
  if (QGuiApplication::instance() != nullptr) return;
  static const bool quiet = [] {
    previous_handler = qInstallMessageHandler(quiet_handler);
    return true;
  }();
  (void)quiet;
  bool has_display = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
  if (!has_display && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // Qt's hashes are seeded anew in every process, and the PDF writer embeds its fonts in the
  // order of one: without a fixed seed, the same graph made twice could differ in its bytes.
  QHashSeed::setDeterministicGlobalSeed();
  impl_ = new Impl;
}

GuiSession::~GuiSession() { delete impl_; }

namespace {

bool draw_image(const std::string& path, int width, int height, const char* format,
                const std::function<void(DrawingSurface&)>& draw) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The inner scope ends the painter before the image is saved.
    QPainter painter(&image);
    PainterSurface surface(painter, width, height);
    draw(surface);
  }
  return image.save(QString::fromStdString(path), format);
}

// The PDF writer stamps the second it wrote the file; that stamp alone would make two drawings
// of the same graph differ (and a replay never equal). It is blanked in place, the same number
// of bytes, so the cross-reference offsets stay right; the file's own time still says when.
bool drop_creation_date(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadWrite)) return false;
  QByteArray bytes = file.readAll();
  const qsizetype at = bytes.indexOf("/CreationDate (");
  if (at < 0) return true;
  const qsizetype end = bytes.indexOf(')', at);
  if (end < 0) return true;
  for (qsizetype i = at; i <= end; ++i) bytes[i] = ' ';
  return file.seek(0) && file.write(bytes) == bytes.size();
}

bool draw_pdf(const std::string& path, int width, int height, const std::function<void(DrawingSurface&)>& draw) {
  QPdfWriter pdf(QString::fromStdString(path));
  constexpr int kDpi = 96;
  pdf.setResolution(kDpi);
  pdf.setPageSize(QPageSize(QSizeF(width * 72.0 / kDpi, height * 72.0 / kDpi), QPageSize::Point));
  pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter painter;
  if (!painter.begin(&pdf)) return false;
  painter.scale(static_cast<double>(pdf.width()) / width, static_cast<double>(pdf.height()) / height);
  {
    PainterSurface surface(painter, width, height);
    draw(surface);
  }
  return painter.end() && drop_creation_date(path);
}

bool draw_svg(const std::string& path, int width, int height, const std::function<void(DrawingSurface&)>& draw) {
  QSvgGenerator svg;
  svg.setFileName(QString::fromStdString(path));
  svg.setSize(QSize(width, height));
  svg.setViewBox(QRect(0, 0, width, height));
  svg.setResolution(96);
  QPainter painter;
  if (!painter.begin(&svg)) return false;
  {
    PainterSurface surface(painter, width, height);
    draw(surface);
  }
  // mkstemp has already created the file, so its existence proves nothing; an empty file counts as
  // a failure.
  return painter.end() && QFileInfo(QString::fromStdString(path)).size() > 0;
}

}  // namespace

bool draw_to_file(const std::string& path, int width, int height,
                  const std::function<void(DrawingSurface&)>& draw, std::string& error) {
  ImageFormat format = image_format_for(path);
  if (format == ImageFormat::unknown) {
    error = "unknown image format of '" + path + "' (use .png, .bmp, .pdf or .svg)";
    return false;
  }
  // The window scale uses width - 1 and height - 1, so a size of 1 would collapse the picture to a
  // line or a point.
  if (width < 2 || height < 2) {
    error = "image size too small";
    return false;
  }
  // Drawn into a scratch file of our own beside the target and renamed over it only when
  // complete, so a failed or interrupted drawing never leaves a half-written or lost image.
  const std::filesystem::path target(path);
  std::string name = ".";
  // For "out/plot.png" the pattern is "out/.plot.png.XXXXXX". Staying in the target's directory
  // keeps the rename within one file system, and mkstemp overwrites the X characters in place.
  name.append(target.filename().string()).append(".XXXXXX");
  std::string scratch = (target.parent_path() / name).string();
  const int fd = ::mkstemp(scratch.data());
  if (fd < 0) {
    error = "cannot write '" + path + "'";
    return false;
  }
  // The mask can only be read by setting it, so it is set to 0 and put back at once. A mask of 022
  // gives the file mode 0644.
  const mode_t mask = ::umask(0);  // the finished image gets the usual permissions, not mkstemp's 0600
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  GuiSession gui;
  bool ok = false;
  switch (format) {
    // The scratch name does not end in an image extension, so the format is passed explicitly.
    case ImageFormat::png: ok = draw_image(scratch, width, height, "PNG", draw); break;
    case ImageFormat::bmp: ok = draw_image(scratch, width, height, "BMP", draw); break;
    case ImageFormat::pdf: ok = draw_pdf(scratch, width, height, draw); break;
    case ImageFormat::svg: ok = draw_svg(scratch, width, height, draw); break;
    case ImageFormat::unknown: break;
  }
  std::error_code ec;
  if (ok) std::filesystem::rename(scratch, target, ec);
  if (!ok || ec) {
    std::filesystem::remove(scratch, ec);
    error = "cannot write '" + path + "'";
    return false;
  }
  return true;
}

}  // namespace halveron::platform
