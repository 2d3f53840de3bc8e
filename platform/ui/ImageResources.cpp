/*
 * Finds pictures under ":/images" by bare name and turns them into pixmaps, icons or the face of a
 * widget. The lookups go through PathOf, so ImageExists and the loaders agree on which file a name
 * means. ImagePixmap and ImageIcon throw for an unknown name; LoadImageResource turns that into an
 * error box, while LoadFormIconResource lets it reach its caller.
 */
#include "ImageResources.h"

#include "PosDialogs.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>

#include <stdexcept>

namespace {

QString PathOf(const std::string& name) {
  const QString wanted = QString::fromStdString(name);
  // The exact spelling is tried first, .svg before .png, so the vector picture wins when both
  // exist.
  for (const char* ext : {".svg", ".png"}) {
    const QString exact = ":/images/" + wanted + ext;
    if (QFile::exists(exact)) return exact;
  }
  const QStringList files = QDir(":/images").entryList(QDir::Files);
  // The fallback drops the last extension before comparing, so "Menu.Big.png" answers to
  // "menu.big".
  for (const QString& file : files)
    if (file.section('.', 0, -2).compare(wanted, Qt::CaseInsensitive) == 0) return ":/images/" + file;
  return {};
}

}  // namespace

bool ImageExists(const std::string& name) { return !PathOf(name).isEmpty(); }

QPixmap ImagePixmap(const std::string& name, QSize size) {
  const QString path = PathOf(name);
  if (path.isEmpty()) throw EResNotFound("Resource " + name + " not found");
  if (path.endsWith(".svg")) {
    QSvgRenderer renderer(path);
    // A default QSize is (-1, -1) and so not valid, which selects the picture's own size.
    const QSize target = size.isValid() ? size : renderer.defaultSize();
    QPixmap pixmap(target);
    // A new pixmap holds undefined pixels; the fill gives the drawing a transparent ground.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
  }
  QPixmap pixmap(path);
  // The proportions are kept, so the result can be smaller than asked: 200 x 100 fitted into 96 x
  // 96 gives 96 x 48.
  return size.isValid() ? pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation) : pixmap;
}

QIcon ImageIcon(const std::string& name) {
  const QString path = PathOf(name);
  if (path.isEmpty()) throw EResNotFound("Resource " + name + " not found");
  return QIcon(path);
}

void LoadImageResource(QWidget* control, const std::string& name) {
  try {
    if (auto* label = qobject_cast<QLabel*>(control)) {
      // A fixed size also sets the minimum size, so fixed labels get a fitted picture. One zero
      // dimension is enough to fall back to the natural size.
      const QSize size = label->minimumSize().isEmpty() ? QSize() : label->minimumSize();
      label->setPixmap(ImagePixmap(name, size));
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      button->setIcon(ImageIcon(name));
    } else {
      throw std::invalid_argument(std::string("Unsupported control type for loading resource: ") +
                                  (control ? control->metaObject()->className() : "nil"));
    }
  } catch (const std::exception& e) {
    PosMessageDlg(std::string("Error loading resource: ") + e.what(), mtError, mbOK, 0);
  }
}

void LoadFormIconResource(QWidget* form, const std::string& name) {
  if (!form || !form->isWindow())
    throw std::invalid_argument(std::string("Unsupported control type for loading icon: ") +
                                (form ? form->metaObject()->className() : "nil"));
  form->setWindowIcon(ImageIcon(name));
}
