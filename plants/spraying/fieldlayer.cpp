#include "fieldlayer.h"

#include <QPaintEvent>
#include <QPainter>

FieldLayer::FieldLayer(QWidget* field, const QImage& decoration, const QRegion& band)
    : QWidget(field) {
    setObjectName(QStringLiteral("decorationLayer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    const QRect area = band.boundingRect() & decoration.rect();
    setGeometry(area);
    m_decoration = decoration.copy(area);
    m_band = band.translated(-area.topLeft()) & QRegion(rect());
}

void FieldLayer::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setClipRegion(m_band & e->region());
    p.drawImage(0, 0, m_decoration);
}
