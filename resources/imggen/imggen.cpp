// imggen: draws the suite's PNG images into the folder given as argv[1].
// Letters and digits come from a built-in stroke font, so no system
// fonts are needed. Output is deterministic.

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QStringList>
#include <QTransform>
#include <QtMath>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Stroke font: each glyph is a set of polylines on a grid 8 units wide,
// 12 units from cap line to baseline (lowercase x-height at y = 5,
// descender down to y = 15). Polylines are separated by '|'.
struct Glyph {
  char ch;
  const char *strokes;
};

const Glyph kFont[] = {
    {'b', "0 0 0 12 | 0 7 2 5 6 5 8 7 8 10 6 12 2 12 0 10"},
    {'y', "0 5 0 9 2 11 6 11 8 9 | 8 5 8 13 6 15 2 15"},
    {'t', "3 0 3 10 5 12 7 12 | 0 5 7 5"},
    {'e', "0 8 8 8 8 7 6 5 2 5 0 7 0 10 2 12 7 12"},
    {'0', "2 0 6 0 8 2 8 10 6 12 2 12 0 10 0 2 2 0 | 2 9 6 3"},
    {'1', "1 2 4 0 4 12 | 1 12 7 12"},
    {'B', "0 0 0 12 6 12 8 10 8 8 6 6 0 6 | 0 0 5 0 7 2 7 4 5 6"},
    {'C', "8 2 6 0 2 0 0 2 0 10 2 12 6 12 8 10"},
    {'D', "0 0 0 12 4 12 7 10 8 8 8 4 7 2 4 0 0 0"},
    {'E', "8 0 0 0 0 12 8 12 | 0 6 6 6"},
    {'F', "8 0 0 0 0 12 | 0 6 6 6"},
    {'L', "0 0 0 12 8 12"},
    {'M', "0 12 0 0 4 7 8 0 8 12"},
    {'P', "0 12 0 0 6 0 8 2 8 4 6 6 0 6"},
    {'R', "0 12 0 0 6 0 8 2 8 4 6 6 0 6 | 4 6 8 12"},
    {'T', "0 0 8 0 | 4 0 4 12"},
};

const Glyph *findGlyph(char ch) {
  for (const Glyph &g : kFont)
    if (g.ch == ch) return &g;
  return nullptr;
}

// Centre lines of a text string, to be drawn with a pen. (x, y) is the
// top-left corner of the first glyph; unit scales the font grid; glyphs
// advance by 11 units.
QPainterPath textPath(const char *text, qreal x, qreal y, qreal unit) {
  QPainterPath path;
  for (const char *p = text; *p; ++p, x += 11 * unit) {
    const Glyph *g = findGlyph(*p);
    if (!g) continue;
    for (const QString &stroke : QString::fromLatin1(g->strokes).split('|')) {
      const QStringList n = stroke.split(' ', Qt::SkipEmptyParts);
      for (int i = 0; i + 1 < n.size(); i += 2) {
        const QPointF pt(x + n[i].toInt() * unit, y + n[i + 1].toInt() * unit);
        if (i == 0)
          path.moveTo(pt);
        else
          path.lineTo(pt);
      }
    }
  }
  return path;
}

qreal textWidth(const char *text, qreal unit) { return (11 * qreal(std::strlen(text)) - 3) * unit; }

QPen roundPen(const QColor &colour, qreal width) {
  return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QImage newImage(int w, int h, QImage::Format format = QImage::Format_ARGB32_Premultiplied) {
  QImage img(w, h, format);
  img.fill(format == QImage::Format_RGB32 ? QColor(Qt::white) : QColor(Qt::transparent));
  return img;
}

void antialias(QPainter &p) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// Blue octagon with every pair of corners joined by green lines and a
// yellow letter at the lower right; glow adds a wide translucent stroke
// beneath each line.
QImage octagonIcon(char letter, bool glow) {
  QImage img = newImage(256, 256);
  QPainter p(&img);
  antialias(p);

  const QPointF centre(120, 120);
  const qreal radius = 108;
  QPolygonF corners;
  for (int i = 0; i < 8; ++i) {
    const qreal a = qDegreesToRadians(22.5 + 45.0 * i);
    corners << centre + QPointF(radius * qCos(a), radius * qSin(a));
  }

  p.setPen(roundPen(QColor(20, 40, 120), 6));
  p.setBrush(QColor(40, 90, 210));
  p.drawPolygon(corners);

  auto drawLines = [&](const QPen &pen) {
    p.setPen(pen);
    for (int i = 0; i < 8; ++i)
      for (int j = i + 1; j < 8; ++j) p.drawLine(corners[i], corners[j]);
  };
  if (glow) drawLines(QPen(QColor(80, 255, 80, 90), 14, Qt::SolidLine, Qt::RoundCap));
  drawLines(QPen(QColor(60, 240, 60), 4, Qt::SolidLine, Qt::RoundCap));

  const char text[2] = {letter, 0};
  const qreal unit = 7.5;
  const QPainterPath glyph = textPath(text, 180, 150, unit);
  p.setBrush(Qt::NoBrush);
  p.setPen(roundPen(QColor(40, 30, 0), 2 * unit + 7));
  p.drawPath(glyph);
  p.setPen(roundPen(QColor(255, 220, 0), 2 * unit));
  p.drawPath(glyph);
  return img;
}

enum class Direction { Right, Down };

// Solid green (0,155,0) triangle on a transparent background.
QImage triangle(Direction dir) {
  const QColor green(0, 155, 0);
  QImage img = newImage(256, 256);
  {
    QPainter p(&img);
    antialias(p);
    QPolygonF tri;
    tri << QPointF(40, 20) << QPointF(236, 128) << QPointF(40, 236);
    if (dir == Direction::Down) tri = QTransform(0, 1, 1, 0, 0, 0).map(tri);  // swap x and y
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    p.drawPolygon(tri);
  }
  // Keep the colour exact on antialiased edge pixels: only alpha varies.
  img = img.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const int a = qAlpha(line[x]);
      line[x] = a ? qRgba(green.red(), green.green(), green.blue(), a) : 0;
    }
  }
  return img;
}

// 5x7 opaque background tile: #F3F3F3 with a seamless diagonal of #EEEEEE.
QImage windowBack() {
  QImage img = newImage(5, 7, QImage::Format_RGB32);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 5; ++x)
      img.setPixel(x, y, (7 * x - 5 * y + 35) % 35 < 7 ? 0xFFEEEEEE : 0xFFF3F3F3);
  return img;
}

// Blue open folder with a white sheet of paper sticking out.
QImage fileOpen() {
  QImage img = newImage(32, 32);
  QPainter p(&img);
  antialias(p);
  const QColor outline(20, 50, 130);

  QPolygonF back;
  back << QPointF(2.5, 6.5) << QPointF(11.5, 6.5) << QPointF(13.5, 8.5) << QPointF(27.5, 8.5)
       << QPointF(27.5, 27.5) << QPointF(2.5, 27.5);
  p.setPen(QPen(outline, 1));
  p.setBrush(QColor(50, 100, 200));
  p.drawPolygon(back);

  p.setPen(QPen(QColor(120, 120, 120), 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(7.5, 2.5, 16, 20));
  p.setPen(QPen(QColor(170, 170, 170), 1));
  for (int y = 6; y <= 15; y += 3) p.drawLine(QPointF(10, y + 0.5), QPointF(21, y + 0.5));

  QPolygonF front;
  front << QPointF(6.5, 13.5) << QPointF(30.5, 13.5) << QPointF(26.5, 27.5) << QPointF(1.5, 27.5);
  p.setPen(QPen(outline, 1));
  p.setBrush(QColor(90, 150, 240));
  p.drawPolygon(front);
  return img;
}

// Light grey square with fixed-seed grey speckle and a thin border.
QImage speckledSquare() {
  QImage img = newImage(128, 128, QImage::Format_RGB32);
  uint32_t seed = 12345;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int v = 214 + int((seed >> 24) % 25) - 12;
      img.setPixel(x, y, qRgb(v, v, v));
    }
  QPainter p(&img);
  p.setPen(QColor(150, 150, 150));
  p.drawRect(0, 0, 127, 127);
  return img;
}

// Small arrow pointing down with its tip at (x, bottom).
void downArrow(QPainter &p, qreal x, qreal top, qreal bottom, const QColor &colour) {
  QPolygonF arrow;
  const qreal head = 12;
  arrow << QPointF(x - 3, top) << QPointF(x + 3, top) << QPointF(x + 3, bottom - head)
        << QPointF(x + 9, bottom - head) << QPointF(x, bottom) << QPointF(x - 9, bottom - head)
        << QPointF(x - 3, bottom - head);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPolygon(arrow);
}

// Speckled square with one text on top, three down arrows, another text below.
QImage conversionImage(const char *topText, const char *bottomText) {
  QImage img = speckledSquare();
  QPainter p(&img);
  antialias(p);
  const qreal unit = 2.4;
  p.setPen(roundPen(QColor(0, 100, 0), 1.5 * unit));
  p.setBrush(Qt::NoBrush);
  p.drawPath(textPath(topText, (128 - textWidth(topText, unit)) / 2, 8, unit));
  p.drawPath(textPath(bottomText, (128 - textWidth(bottomText, unit)) / 2, 86, unit));

  const QColor blue(30, 80, 200), grey(110, 110, 110);
  downArrow(p, 34, 50, 80, blue);
  downArrow(p, 64, 50, 80, grey);
  downArrow(p, 94, 50, 80, blue);
  return img;
}

bool save(const QImage &img, const QDir &dir, const QString &name) {
  const QString path = dir.filePath(name);
  if (img.save(path, "PNG")) return true;
  std::fprintf(stderr, "imggen: cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: imggen OUTPUT_DIR\n");
    return 2;
  }
  QDir dir(QString::fromLocal8Bit(argv[1]));
  if (!dir.mkpath(".")) {
    std::fprintf(stderr, "imggen: cannot create %s\n", argv[1]);
    return 1;
  }

  bool ok = true;
  ok &= save(fileOpen(), dir, "fileopen.png");
  ok &= save(triangle(Direction::Right), dir, "down.png");
  ok &= save(triangle(Direction::Down), dir, "down_bits.png");
  ok &= save(windowBack(), dir, "window_back.png");

  struct Icon {
    const char *program;
    char letter;
    bool glow;
  };
  const Icon icons[] = {
      {"qxMirror", 'M', false},    {"qxLevel", 'L', false},   {"qxDeinterleave", 'D', false},
      {"qxLowpass", 'P', false},   {"qxRateConv", 'R', true}, // qxTapFilter shows qxLowpass's
      {"qxFreqShift", 'F', false}, {"qxCombine", 'C', false}, {"qxChunker", 'C', false},
      {"qxExtract", 'E', false},   {"qxBitOrder", 'B', false},
  };
  for (const Icon &icon : icons)
    ok &= save(octagonIcon(icon.letter, icon.glow), dir,
               QStringLiteral("icon_%1.png").arg(QLatin1String(icon.program)));

  ok &= save(conversionImage("byte", "0101"), dir, "xpandimg_x128.png");
  ok &= save(conversionImage("0101", "byte"), dir, "cmpctimg.png");
  return ok ? 0 : 1;
}
